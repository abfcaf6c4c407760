#include "calllog/calllog.h"

#include "calllog/calldetails.h"

#include <QCoreApplication>
#include <QLocale>

#include "foundations/clockvalues.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <limits>

namespace CallLog {

QString recordText(QDate date, int startTime, Money cost, const Currency &currency)
{
    // Fixed formats write ASCII digits whatever the user's locale.
    const QTime time = QTime(0, 0).addSecs(ClockValues::wrapped(startTime));
    return date.toString(u"dd/MM/yyyy") + QLatin1String(Separator) + time.toString(u"HH:mm:ss")
           + QLatin1String(Separator) + (currency.isPounds() ? cost.twoDecimalForm() : currency.shown(cost));
}

Money asLogged(Money exact, const Currency &currency)
{
    return currency.rounded(exact);
}

QByteArray record(QDate date, int startTime, Money cost, const Currency &currency)
{
    return TextFiles::toWindows1252(u'"' + recordText(date, startTime, cost, currency) + u'"') + TextFiles::LineEnd;
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether a byte can be part of a currency's symbol in the log: anything
// but a digit, a blank, a sign, a point, a comma or a quote.
bool inSymbol(char c)
{
    return !isDigit(c) && c != ' ' && c != '\t' && c != '-' && c != '.' && c != ',' && c != '"';
}

} // namespace

std::optional<Call> parseRecord(QByteArrayView text)
{
    // dd/mm/yyyy, separator, hh:mm:ss, separator, [-]£pounds.pp (or another
    // currency's symbol and its decimals); read by hand, for a log of a
    // million lines is read in a blink.
    constexpr qsizetype separator = qsizetype(sizeof(Separator) - 1);
    constexpr qsizetype timeAt = 10 + separator;
    constexpr qsizetype costAt = timeAt + 8 + separator;
    if (text.size() < costAt + 2 || text[2] != '/' || text[5] != '/' || text[timeAt + 2] != ':'
        || text[timeAt + 5] != ':' || std::memcmp(text.data() + 10, Separator, separator) != 0
        || std::memcmp(text.data() + timeAt + 8, Separator, separator) != 0)
        return {};
    const QDate date = ClockValues::dateOf(TextFiles::digitsAt<4>(text, 6), TextFiles::digitsAt<2>(text, 3),
                                           TextFiles::digitsAt<2>(text, 0));
    const int hours = TextFiles::digitsAt<2>(text, timeAt), minutes = TextFiles::digitsAt<2>(text, timeAt + 3),
              seconds = TextFiles::digitsAt<2>(text, timeAt + 6);
    if (!date.isValid() || hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return {};
    QByteArrayView cost = text.sliced(costAt);
    const bool negative = cost.startsWith('-');
    if (negative)
        cost = cost.sliced(1);
    // The currency's symbol in the file's code page (the pound sign for
    // pounds), then digits and, for pounds, a point and exactly two digits;
    // another currency has the decimals it is written with, up to four.
    static const QByteArray pound = TextFiles::toWindows1252(u"£");
    Currency currency;
    if (!cost.startsWith(pound)) {
        qsizetype length = 0;
        while (length < cost.size() && inSymbol(cost[length]))
            ++length;
        if (length == 0 || length > 8)
            return {};
        currency.symbol = TextFiles::fromWindows1252(cost.first(length));
        cost = cost.sliced(length);
        const qsizetype point = cost.indexOf('.');
        currency.decimals = point < 0 ? 0 : int(cost.size() - point - 1);
        if (currency.decimals > 4 || (point >= 0 && currency.decimals == 0))
            return {};
    } else {
        cost = cost.sliced(pound.size());
    }
    const qsizetype point = cost.size() - currency.decimals - (currency.decimals > 0 ? 1 : 0);
    if (point < 1 || (currency.decimals > 0 && cost[point] != '.'))
        return {};
    qint64 whole = 0;
    for (qsizetype i = 0; i < point; ++i) {
        if (!isDigit(cost[i]))
            return {};
        if (i < 12)
            whole = whole * 10 + (cost[i] - '0');
    }
    qint64 fraction = 0;
    for (qsizetype i = point + 1; i < cost.size(); ++i) {
        if (!isDigit(cost[i]))
            return {};
        fraction = fraction * 10 + (cost[i] - '0');
    }
    for (int places = currency.decimals; places < 4; ++places)
        fraction *= 10;
    Money value = Money::fromTenThousandths(whole * Money::Scale + fraction);
    if (point > 12) {
        // Too many to count as above: read as any amount, which refuses
        // what it cannot hold.
        const Money::Parsed amount = Money::fromFileField(cost);
        if (amount.reading != Money::Reading::Number)
            return {};
        value = amount.value;
    }
    if (negative)
        value = Money::fromTenThousandths(-value.tenThousandths());
    return Call{date, hours * 3600 + minutes * 60 + seconds, value, currency};
}

TextFiles::WriteResult append(const QDir &appFolder, const QList<Call> &calls, Disk &disk)
{
    // Append to the log that is there whatever its letter case; only a
    // folder without one gets a new "Calls.log".
    QByteArray bytes;
    for (const Call &call : calls)
        bytes += record(call);
    return TextFiles::appendLines(TextFiles::pathFor(appFolder, FileName), bytes, disk);
}

namespace {

// Whether the user's trash is there or can be made. Qt 6.4 falls back on it
// when the log's own disk has none, and where it cannot make it either,
// it "trashes" the log into a folder "files" under the current folder.
bool homeTrashUsable()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return false;
    const QFileInfo trash(data + QStringLiteral("/Trash"));
    if (trash.exists())
        return trash.isDir() && trash.isWritable();
    return QDir().mkpath(data) && QFileInfo(data).isWritable();
}

// The record of each call beside the log, where there is one: it goes
// where the log goes.
QString detailsBeside(const QDir &appFolder)
{
    const QString path = TextFiles::findEntry(appFolder, CallDetails::FileName);
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

} // namespace

bool trashUsable()
{
    return homeTrashUsable();
}

Removal moveToTrash(const QDir &appFolder)
{
    const QString path = TextFiles::findEntry(appFolder, FileName);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return Removal::NoLog;
    if (!homeTrashUsable() || !QFile::moveToTrash(path))
        return Removal::NoTrash;
    if (const QString details = detailsBeside(appFolder); !details.isEmpty())
        QFile::moveToTrash(details);
    return Removal::Trashed;
}

bool deleteForGood(const QDir &appFolder)
{
    const QString path = TextFiles::findEntry(appFolder, FileName);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !QFile::remove(path))
        return false;
    if (const QString details = detailsBeside(appFolder); !details.isEmpty())
        QFile::remove(details);
    return true;
}

Records Records::split(QByteArray bytes, bool complete)
{
    Records records;
    records.m_bytes = std::move(bytes);
    // Reserving for records as Stop writes them saves regrowing the index on large logs.
    const size_t expected = size_t(records.m_bytes.size() / RecordBytes + 1);
    records.m_start.reserve(expected);
    records.m_length.reserve(expected);
    splitRecords(records.m_bytes, complete, [&](qint64 start, qint64 length) {
        records.m_start.push_back(start);
        records.m_length.push_back(length);
    });
    return records;
}

bool Records::startsLine(qsizetype i) const
{
    if (i == 0)
        return true;
    const QByteArrayView between =
        QByteArrayView(m_bytes).sliced(m_start[i - 1] + m_length[i - 1], m_start[i] - m_start[i - 1] - m_length[i - 1]);
    return between.contains('\n') || between.contains('\r');
}

QString Records::text(qsizetype i) const
{
    return TextFiles::fromWindows1252(bytes(i));
}

QString Records::joined() const
{
    QString all;
    for (qsizetype i = 0; i < count(); ++i)
        all += text(i) + QLatin1String(TextFiles::LineEnd);
    return all;
}

ReadResult read(const QDir &appFolder, qint64 tailBytes)
{
    QFile file;
    if (!TextFiles::openExisting(appFolder, FileName, file))
        return {};
    const qint64 size = file.size();
    qint64 from = 0;
    if (tailBytes >= 0 && size > tailBytes) {
        // The tail starts after the first line end in it, on a whole record.
        from = size - tailBytes - 1;
        if (!file.seek(from))
            return {false, {}, 0, size};
    } else if (size > MostBytesShown) {
        return {false, {}, size, size};
    }
    // Read straight into one buffer of the file's size. Only this program's
    // meter writes the log, so it does not grow while it is read.
    QByteArray bytes(std::max<qint64>(size - from, 0), Qt::Uninitialized);
    qint64 filled = 0;
    bool ok = true;
    while (filled < bytes.size()) {
        const qint64 got = file.read(bytes.data() + filled, bytes.size() - filled);
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    if (from > 0) {
        const qsizetype lineEnd = bytes.indexOf('\n');
        bytes.remove(0, lineEnd < 0 ? bytes.size() : lineEnd + 1);
    }
    return {ok, Records::split(std::move(bytes), ok), 0, size};
}

QString linesLeftOut(qsizetype count)
{
    return count == 1 ? QCoreApplication::translate("CallLog", "1 line of the log is not a call and is left out.")
                      : QCoreApplication::translate("CallLog", "%1 lines of the log are not calls and are left out.")
                            .arg(count);
}

QString cannotBeRead(const QDir &folder, qint64 tooLarge)
{
    const QString path = TextFiles::shownPath(TextFiles::pathFor(folder, FileName));
    if (tooLarge > 0)
        return QCoreApplication::translate("CallLog", "the log '%1' is too large to read (%2).")
            .arg(path, QLocale().formattedDataSize(tooLarge, 1));
    if (TextFiles::belongsToAnotherUser(path))
        return QCoreApplication::translate("CallLog",
                                           "the log '%1' belongs to another user, so Tolvane does not read it.")
            .arg(path);
    return QCoreApplication::translate("CallLog", "the log '%1' cannot be read.").arg(path);
}

WholeLog::WholeLog(const QDir &appFolder)
{
    if (!TextFiles::openExisting(appFolder, FileName, m_file))
        return;
    const qint64 size = m_file.size();
    if (size > MostBytesShown) {
        m_tooLarge = size;
        return;
    }
    if (const uchar *mapped = size > 0 ? m_file.map(0, size) : nullptr) {
        m_bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), size);
        m_ok = true;
        return;
    }
    // Where it cannot be mapped, a copy; a read that fails leaves what was read.
    m_bytes = m_file.read(size);
    m_ok = m_bytes.size() == size && m_file.error() == QFileDevice::NoError;
}

} // namespace CallLog
