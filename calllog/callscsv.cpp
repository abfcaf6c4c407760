#include "calllog/callscsv.h"

#include "calllog/costsettings.h"
#include "calllog/costssummary.h"
#include "calllog/pendingcalls.h"
#include "rates/ratesfile.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdio>

namespace CallsCsv {

QByteArray header()
{
    return "Date,Start time,Cost (GBP)\r\n";
}

QByteArray row(const CallLog::Call &call)
{
    // The date and time in fixed forms, written straight as digits (a log
    // of a million calls is exported in a moment); the cost to the penny, as
    // the log has it, without the pound sign.
    char when[32];
    const int time = call.startTime;
    const int length = std::snprintf(when, sizeof when, "%04d-%02d-%02d,%02d:%02d:%02d,", call.date.year(),
                                     call.date.month(), call.date.day(), time / 3600, time / 60 % 60, time % 60);
    QString cost = call.cost.twoDecimalForm();
    cost.remove(u'£');
    return QByteArray(when, length) + cost.toLatin1() + "\r\n";
}

QByteArray format(const QList<CallLog::Call> &calls)
{
    QByteArray csv = header();
    csv.reserve(csv.size() + calls.size() * 32);
    for (const CallLog::Call &call : calls)
        csv += row(call);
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
        result.error = tr("The log '%1' is too large to read (%2).")
                           .arg(logFolder.filePath(CallLog::FileName), QLocale().formattedDataSize(logged.tooLarge, 1));
        return result;
    }
    if (!logged.ok) {
        result.error =
            tr("There is no log '%1' to export, or it cannot be read.").arg(logFolder.filePath(CallLog::FileName));
        return result;
    }
    result.ok = true;
    result.csv = format(logged.calls);
    result.calls = logged.calls.size();
    result.unreadable = logged.unreadable;
    return result;
}

OfLog exportLog(const QDir &logFolder, const QString &path)
{
    for (const QString &own :
         {CallLog::FileName, PendingCalls::FileName, CostSettings::FileName, RatesFile::FileName}) {
        const QString ownPath = TextFiles::findEntry(logFolder, own);
        if (!ownPath.isEmpty() && TextFiles::sameFile(path, ownPath)) {
            OfLog refused;
            refused.error = tr("'%1' is Tolvane's own file '%2'; the CSV is not written over it.").arg(path, own);
            return refused;
        }
    }
    OfLog result = ofLog(logFolder);
    if (!result.ok)
        return result;
    const TextFiles::WriteResult written = TextFiles::replaceFile(path, result.csv);
    if (!written.ok) {
        result.ok = false;
        result.error = tr("'%1' could not be written: %2").arg(path, written.error);
    }
    return result;
}

} // namespace CallsCsv
