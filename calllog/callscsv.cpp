#include "calllog/callscsv.h"

#include "calllog/costssummary.h"
#include "calllog/pendingcalls.h"
#include "foundations/program.h"
#include "foundations/textfiles.h"
#include "rates/ratesfile.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <optional>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace CallsCsv {

QByteArray header(bool currencies)
{
    // Where a call is in another currency than pounds, the cost is each
    // call's own and a last column names its currency.
    return currencies ? "Date,Start time,Cost,End date,End time,Length,Seconds,Minutes charged,Bytes received,"
                        "Bytes sent,Started by,Ended by,Currency\r\n"
                      : "Date,Start time,Cost (GBP),End date,End time,Length,Seconds,Minutes charged,Bytes received,"
                        "Bytes sent,Started by,Ended by\r\n";
}

namespace {

// The header's first columns, which every CSV Tolvane wrote begins with.
constexpr char FirstColumns[] = "Date,Start time,Cost";

QByteArray field(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.contains(',') || bytes.contains('"'))
        bytes = '"' + bytes.replace("\"", "\"\"") + '"';
    return bytes;
}

QByteArray number(const std::optional<qint64> &value)
{
    return value ? QByteArray::number(*value) : QByteArray();
}

} // namespace

QByteArray row(const CallLog::Call &call, const std::optional<CallDetails> &details, bool currencies)
{
    // The date and time in fixed forms, written straight as digits (a log
    // of a million calls is exported in a moment); the cost to the penny, as
    // the log has it, without the pound sign.
    char when[32];
    const int time = call.startTime;
    const int length = std::snprintf(when, sizeof when, "%04d-%02d-%02d,%02d:%02d:%02d,", call.date.year(),
                                     call.date.month(), call.date.day(), time / 3600, time / 60 % 60, time % 60);
    const QString cost = call.currency.isPounds() ? call.cost.twoDecimalForm().remove(u'£')
                                                  : Currency{QString(), call.currency.decimals}.shown(call.cost);
    QByteArray line = QByteArray(when, length) + cost.toLatin1();
    if (!details) {
        line += ",,,,,,,,,";
    } else {
        const QByteArray end = details->end.isoText();
        line += ',' + end.first(10) + ',' + end.sliced(11, 8) + ',' + details->lengthText().toLatin1() + ','
                + QByteArray::number(details->seconds) + ',' + QByteArray::number(details->minutesCharged) + ','
                + number(details->bytesReceived) + ',' + number(details->bytesSent) + ',' + field(details->startedBy)
                + ',' + field(details->endedBy);
    }
    if (currencies)
        line += ',' + field(call.currency.symbol);
    return line + "\r\n";
}

QByteArray format(const QList<CallLog::Call> &calls, CallDetailsOfLog *details)
{
    const bool currencies =
        std::any_of(calls.begin(), calls.end(), [](const CallLog::Call &call) { return !call.currency.isPounds(); });
    QByteArray csv = header(currencies);
    csv.reserve(csv.size() + calls.size() * 48);
    for (const CallLog::Call &call : calls)
        csv += row(call, details ? details->take(call) : std::nullopt, currencies);
    return csv;
}

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CallsCsv", text);
}

} // namespace

OfLog ofLog(const QDir &logFolder)
{
    const LoggedCalls logged = readLoggedCalls(logFolder);
    OfLog result;
    if (logged.tooLarge > 0) {
        result.error = CallLog::cannotBeRead(logFolder, logged.tooLarge);
        return result;
    }
    if (!logged.ok) {
        result.error =
            tr("There is no log '%1' to export, or it cannot be read.").arg(logFolder.filePath(CallLog::FileName));
        return result;
    }
    result.ok = true;
    CallDetailsOfLog details(logFolder);
    result.csv = format(logged.calls, &details);
    result.calls = logged.calls.size();
    result.unreadable = logged.unreadable;
    return result;
}

namespace {

struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity &) const = default;
};

std::optional<Identity> identityOf(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

// The names of the files Tolvane keeps in its folder; a temporary file of
// a save of one of them, or one set aside as unreadable, is Tolvane's too,
// and nothing else is ("Calls.log.csv" is the user's).
const QStringList &ownNames()
{
    static const QStringList names{CallLog::FileName,  CallDetails::FileName, PendingCalls::FileName,
                                   Settings::FileName, RatesFile::FileName,   Program::LockFileName};
    return names;
}

std::optional<QString> ownNameOf(const QString &entry)
{
    for (const QString &name : ownNames()) {
        const QRegularExpression own(
            QStringLiteral("^(%1)?%2(\\.unreadable(-[0-9]+)?|\\.[A-Za-z0-9]{6})?$")
                .arg(QRegularExpression::escape(TextFiles::TemporaryPrefix), QRegularExpression::escape(name)),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = own.match(entry);
        // A six-character ending is a temporary's only behind the prefix.
        if (match.hasMatch()
            && (match.capturedLength(1) > 0 || !match.captured(2).startsWith(u'.')
                || match.captured(2).startsWith(QLatin1String(".unreadable"), Qt::CaseInsensitive)))
            return name;
    }
    return std::nullopt;
}

// Why a file at `path` is not one an export may replace unasked: an
// executable, or a file that does not begin with the CSV's header.
QString notACsvOfTolvanes(const QString &path)
{
    // Only a regular file is replaced at all (a FIFO there is never opened).
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
        return tr("'%1' is a program; the CSV is not written over it (--force replaces it).").arg(path);
    // Its first columns: a CSV from before the later columns came is Tolvane's too.
    const QByteArray wanted(FirstColumns);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(wanted.size()) != wanted)
        return tr("'%1' is not a CSV that Tolvane wrote; the CSV is not written over it (--force replaces it).")
            .arg(path);
    return {};
}

} // namespace

QString refusedTarget(const QDir &logFolder, const QString &path)
{
    // The program itself, whatever name leads to it.
    const std::optional<Identity> target = identityOf(path);
    const QString program = QCoreApplication::applicationFilePath();
    if (target && (target == identityOf(program) || target == identityOf(QStringLiteral("/proc/self/exe"))))
        return tr("'%1' is the Tolvane program itself; the CSV is not written over it.").arg(path);
    // A file Tolvane keeps, in its folder or beside the program, under any name.
    QList<QDir> folders{logFolder};
    if (!program.isEmpty())
        folders.append(QFileInfo(program).dir());
    const std::optional<Identity> parent = identityOf(QFileInfo(path).absolutePath());
    for (const QDir &folder : std::as_const(folders)) {
        if (parent && parent == identityOf(folder.absolutePath())) {
            if (const std::optional<QString> own = ownNameOf(QFileInfo(path).fileName()))
                return tr("'%1' is Tolvane's own file '%2'; the CSV is not written over it.").arg(path, *own);
        }
        if (!target)
            continue;
        for (const QString &entry : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System)) {
            const std::optional<QString> own = ownNameOf(entry);
            if (own && identityOf(folder.filePath(entry)) == target)
                return tr("'%1' is Tolvane's own file '%2'; the CSV is not written over it.").arg(path, *own);
        }
    }
    return {};
}

OfLog exportLog(const QDir &logFolder, const QString &path, Replace replace, Disk &disk)
{
    QString refused = refusedTarget(logFolder, path);
    if (refused.isEmpty() && replace == Replace::OnlyCsv)
        refused = notACsvOfTolvanes(path);
    if (!refused.isEmpty()) {
        OfLog result;
        result.error = refused;
        return result;
    }
    OfLog result = ofLog(logFolder);
    if (!result.ok)
        return result;
    const TextFiles::WriteResult written = TextFiles::replaceFile(path, result.csv, disk);
    if (!written.ok) {
        result.ok = false;
        // "No such file or directory" alone does not say which is missing.
        const QFileInfo folder(QFileInfo(path).absolutePath());
        result.error = !folder.exists() ? tr("'%1' could not be written: the folder '%2' is not there.")
                                              .arg(path, QDir::toNativeSeparators(folder.absoluteFilePath()))
                                        : tr("'%1' could not be written: %2").arg(path, written.error);
    }
    return result;
}

} // namespace CallsCsv
