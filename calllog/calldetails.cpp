#include "calllog/calldetails.h"

#include "foundations/clockvalues.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include <sys/stat.h>

namespace {

constexpr qint64 MostBytesRead = qint64(1) << 30;

// The shortest line that can be a record: a start, an end, and a length,
// minutes and cost of a digit each.
constexpr qsizetype ShortestLine = qsizetype(sizeof "start=2026-12-09T10:00:34+00:00 end=2026-12-09T10:00:34+00:00 "
                                                    "seconds=0 minutes=0 cost=0")
                                   - 1;

// Where the value at `at` ends: at the next blank, or at the line's end.
inline const char *valueEnd(const char *at, const char *end)
{
    const void *const blank = std::memchr(at, ' ', size_t(end - at));
    return blank ? static_cast<const char *>(blank) : end;
}

// Whether the text at `at` starts with `name` (of 4 to 16 bytes), compared
// in place in two overlapping words.
inline bool startsWith(const char *at, const char *end, std::string_view name)
{
    const size_t size = name.size();
    if (size_t(end - at) < size)
        return false;
    auto same = [&](auto word) {
        decltype(word) a, b, c, d;
        std::memcpy(&a, at, sizeof a);
        std::memcpy(&b, name.data(), sizeof b);
        std::memcpy(&c, at + size - sizeof c, sizeof c);
        std::memcpy(&d, name.data() + size - sizeof d, sizeof d);
        return a == b && c == d;
    };
    return size >= 8 ? same(quint64()) : same(quint32());
}

// A whole number of up to 18 digits at `at`, running to the next blank or
// the line's end, or -1 where it is not one; `at` is moved to where the
// value ends.
qint64 wholeNumber(const char *&at, const char *end)
{
    const char *digit = at;
    const char *const last = at + std::min<std::ptrdiff_t>(end - at, 18);
    qint64 value = 0;
    for (; digit < last && *digit >= '0' && *digit <= '9'; ++digit)
        value = value * 10 + (*digit - '0');
    const bool whole = digit > at && (digit == end || *digit == ' ');
    at = whole ? digit : valueEnd(digit, end);
    return whole ? value : -1;
}

// Whether `text` is the literal `name`, compared as fixed bytes.
template<size_t N>
inline bool sameText(QByteArrayView text, const char (&name)[N])
{
    return text.size() == qsizetype(N - 1) && std::memcmp(text.data(), name, N - 1) == 0;
}

// The few words that say how a call started and ended are shared, not
// made afresh for each line of a long file. Only these are taken from the
// file: anything else under the name (a formula a spreadsheet would run
// from the export, codes a terminal would obey) is not known.
QString word(QByteArrayView value)
{
    if (sameText(value, "hand"))
        return QStringLiteral("hand");
    if (sameText(value, "connection"))
        return QStringLiteral("connection");
    if (sameText(value, "program-end"))
        return QStringLiteral("program-end");
    if (sameText(value, "recovered"))
        return QStringLiteral("recovered");
    if (sameText(value, "d-bus"))
        return QStringLiteral("d-bus");
    if (sameText(value, "overflow"))
        return QStringLiteral("overflow");
    return {};
}

// Calls over the same interface share its name, made once rather than on
// each line of a long file.
QString interfaceNamed(QByteArrayView value)
{
    thread_local QByteArray lastBytes;
    thread_local QString last;
    if (value != QByteArrayView(lastBytes)) {
        lastBytes = value.toByteArray();
        last = QString::fromUtf8(value);
    }
    return last;
}

// An amount as the record writes it ("0.13", "1.2345"), read straight;
// any other form is read as the rates file's fields are.
std::optional<Money> amount(QByteArrayView text)
{
    qint64 count = 0;
    qsizetype i = 0;
    for (; i < text.size() && i < 15 && text[i] >= '0' && text[i] <= '9'; ++i)
        count = count * 10 + (text[i] - '0');
    if (i > 0 && i < 15 && (i == text.size() || text[i] == '.')) {
        count *= Money::Scale;
        qsizetype decimals = 0;
        if (i < text.size())
            ++i;
        for (qint64 scale = Money::Scale / 10; i < text.size() && decimals < 4 && text[i] >= '0' && text[i] <= '9';
             ++i, ++decimals, scale /= 10)
            count += (text[i] - '0') * scale;
        if (i == text.size() && (decimals > 0 || text.back() != '.'))
            return Money::fromTenThousandths(count);
    }
    const Money::Parsed parsed = Money::fromFileField(text);
    return parsed.reading == Money::Reading::Number ? std::optional(parsed.value) : std::nullopt;
}

enum class Field {
    Start,
    End,
    Seconds,
    Minutes,
    Cost,
    StartedBy,
    EndedBy,
    Interface,
    Received,
    Sent,
    Tariff,
    Currency
};
struct FieldName
{
    std::string_view name; // with its '='
    Field field;
};
// In the order line() writes them.
constexpr FieldName Fields[] = {{"start=", Field::Start},       {"end=", Field::End},
                                {"seconds=", Field::Seconds},   {"minutes=", Field::Minutes},
                                {"cost=", Field::Cost},         {"started_by=", Field::StartedBy},
                                {"ended_by=", Field::EndedBy},  {"interface=", Field::Interface},
                                {"received=", Field::Received}, {"sent=", Field::Sent},
                                {"tariff=", Field::Tariff},     {"currency=", Field::Currency}};
static_assert(std::all_of(std::begin(Fields), std::end(Fields),
                          [](const FieldName &known) { return known.name.size() >= 4 && known.name.size() <= 16; }));

} // namespace

CallMoment CallMoment::of(const QDateTime &moment)
{
    const int offset = moment.offsetFromUtc();
    const QDateTime there = moment.toOffsetFromUtc(offset);
    return {there.date(), there.time().msecsSinceStartOfDay() / 1000, offset};
}

QDateTime CallMoment::toDateTime() const
{
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(timeOfDay * 1000), Qt::OffsetFromUTC, offset);
}

void CallMoment::writeIsoText(char *to) const
{
    // Digits written straight: a long file is listed in a moment.
    auto put = [to](int at, int value, int width) {
        for (int i = at + width - 1; i >= at; --i, value /= 10)
            to[i] = char('0' + value % 10);
    };
    const int minutes = std::abs(offset) / 60;
    const auto [year, month, day] = ClockValues::partsOf(date);
    put(0, year, 4);
    to[4] = '-';
    put(5, month, 2);
    to[7] = '-';
    put(8, day, 2);
    to[10] = 'T';
    put(11, timeOfDay / 3600, 2);
    to[13] = ':';
    put(14, timeOfDay / 60 % 60, 2);
    to[16] = ':';
    put(17, timeOfDay % 60, 2);
    to[19] = offset < 0 ? '-' : '+';
    put(20, minutes / 60, 2);
    to[22] = ':';
    put(23, minutes % 60, 2);
}

QByteArray CallMoment::isoText() const
{
    char text[IsoLength];
    writeIsoText(text);
    return QByteArray(text, IsoLength);
}

std::optional<CallMoment> CallMoment::fromIsoText(QByteArrayView text)
{
    // 2026-12-09T10:00:34+00:00
    if (text.size() != 25 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':'
        || (text[19] != '+' && text[19] != '-') || text[22] != ':')
        return std::nullopt;
    // A call's start and end, and the calls before and after it, are most
    // often on the same day: the day last read is read once.
    thread_local char lastDay[10] = {};
    thread_local QDate lastDate;
    if (std::memcmp(text.data(), lastDay, sizeof lastDay) != 0) {
        lastDate = ClockValues::dateOf(TextFiles::digitsAt<4>(text, 0), TextFiles::digitsAt<2>(text, 5),
                                       TextFiles::digitsAt<2>(text, 8));
        std::memcpy(lastDay, text.data(), sizeof lastDay);
    }
    const QDate date = lastDate;
    const int hour = TextFiles::digitsAt<2>(text, 11), minute = TextFiles::digitsAt<2>(text, 14),
              second = TextFiles::digitsAt<2>(text, 17);
    const int offsetHours = TextFiles::digitsAt<2>(text, 20), offsetMinutes = TextFiles::digitsAt<2>(text, 23);
    if (!date.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59
        || offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59)
        return std::nullopt;
    const int offset = (offsetHours * 60 + offsetMinutes) * 60;
    return CallMoment{date, (hour * 60 + minute) * 60 + second, text[19] == '-' ? -offset : offset};
}

QString CallDetails::lengthText() const
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QByteArray CallDetails::line() const
{
    QByteArray text = "start=" + start.isoText() + " end=" + end.isoText() + " seconds=" + QByteArray::number(seconds)
                      + " minutes=" + QByteArray::number(minutesCharged) + " cost=" + exactPounds(cost).toLatin1();
    if (!startedBy.isEmpty())
        text += " started_by=" + startedBy.toUtf8();
    if (!endedBy.isEmpty())
        text += " ended_by=" + endedBy.toUtf8();
    if (!interfaceName.isEmpty())
        text += " interface=" + interfaceName.toUtf8();
    if (bytesReceived)
        text += " received=" + QByteArray::number(*bytesReceived);
    if (bytesSent)
        text += " sent=" + QByteArray::number(*bytesSent);
    if (!tariff.isEmpty())
        text += " tariff=" + tariff.toUtf8().toPercentEncoding();
    if (!currency.isPounds())
        text += " currency=" + currency.recordText();
    return text + TextFiles::LineEnd;
}

std::optional<CallDetails> CallDetails::fromLine(QByteArrayView line)
{
    // Read into the result itself: a long file is read without a copy of each line's details.
    std::optional<CallDetails> read(std::in_place);
    CallDetails &call = *read;
    bool hasStart = false, hasEnd = false, hasSeconds = false, hasMinutes = false, hasCost = false;
    line = line.trimmed();
    // One pass over the characters: "key=value" fields, one blank apart.
    const char *at = line.data();
    const char *const end = at + line.size();
    const FieldName *expected = std::begin(Fields);
    while (at < end) {
        // Fields come in the order they are written: the one expected next
        // is tried first, and any other found by its name.
        const FieldName *field = expected;
        if (field == std::end(Fields) || !startsWith(at, end, field->name)) {
            const char *keyEnd = at;
            while (keyEnd < end && *keyEnd != '=' && *keyEnd != ' ')
                ++keyEnd;
            if (keyEnd == end || *keyEnd != '=' || keyEnd == at) {
                read.reset();
                return read;
            }
            const std::string_view key(at, size_t(keyEnd + 1 - at));
            field = std::find_if(std::begin(Fields), std::end(Fields),
                                 [&key](const FieldName &known) { return known.name == key; });
            if (field == std::end(Fields)) {
                // Not one of ours: passed over.
                at = valueEnd(keyEnd, end);
                at += at < end;
                continue;
            }
        }
        at += field->name.size();
        expected = field + 1;
        switch (field->field) {
        case Field::Start:
        case Field::End: {
            // A moment is 25 characters long, and read as far as the next blank.
            const char *const from = at;
            at = end - at >= CallMoment::IsoLength
                         && (end - at == CallMoment::IsoLength || at[CallMoment::IsoLength] == ' ')
                     ? at + CallMoment::IsoLength
                     : valueEnd(at, end);
            const std::optional<CallMoment> moment = CallMoment::fromIsoText(QByteArrayView(from, at));
            (field->field == Field::Start ? hasStart : hasEnd) = moment.has_value();
            (field->field == Field::Start ? call.start : call.end) = moment.value_or(CallMoment());
            break;
        }
        case Field::Seconds:
            call.seconds = wholeNumber(at, end);
            hasSeconds = call.seconds >= 0;
            break;
        case Field::Minutes: {
            const qint64 minutes = wholeNumber(at, end);
            hasMinutes = minutes >= 0 && minutes <= std::numeric_limits<int>::max();
            call.minutesCharged = hasMinutes ? int(minutes) : 0;
            break;
        }
        case Field::Received:
        case Field::Sent: {
            const qint64 count = wholeNumber(at, end);
            (field->field == Field::Received ? call.bytesReceived : call.bytesSent) =
                count >= 0 ? std::optional(count) : std::nullopt;
            break;
        }
        case Field::Tariff: {
            const QByteArrayView value(at, valueEnd(at, end));
            at = value.end();
            call.tariff = QString::fromUtf8(QByteArray::fromPercentEncoding(value.toByteArray()));
            break;
        }
        case Field::Currency: {
            // The symbol percent-encoded, a slash and the decimals: "%E2%82%AC/2".
            const QByteArrayView value(at, valueEnd(at, end));
            at = value.end();
            if (const std::optional<Currency> currency = Currency::fromRecordText(value))
                call.currency = *currency;
            break;
        }
        case Field::Cost:
        case Field::StartedBy:
        case Field::EndedBy:
        case Field::Interface: {
            const QByteArrayView value(at, valueEnd(at, end));
            at = value.end();
            if (field->field == Field::Cost) {
                const std::optional<Money> cost = amount(value);
                hasCost = cost.has_value();
                call.cost = cost.value_or(Money());
            } else if (field->field == Field::Interface) {
                call.interfaceName = interfaceNamed(value);
            } else {
                (field->field == Field::StartedBy ? call.startedBy : call.endedBy) = word(value);
            }
            break;
        }
        }
        // The blank before the next field.
        at += at < end;
    }
    if (!hasStart || !hasEnd || !hasSeconds || !hasMinutes || !hasCost)
        read.reset();
    return read;
}

TextFiles::WriteResult CallDetails::append(const QDir &folder, const QList<CallDetails> &calls, Disk &disk)
{
    const QString path = TextFiles::pathFor(folder, FileName);
    // A second name for the file may be the log's: nothing is written into it.
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1)
        return {false, QCoreApplication::translate("CallDetails", "'%1' is a link to a file that has another name, "
                                                                  "and is left as it is")
                           .arg(FileName)};
    QByteArray bytes;
    for (const CallDetails &call : calls)
        bytes += call.line();
    return TextFiles::appendLines(path, bytes, disk);
}

CallDetailsOfLog::CallDetailsOfLog(const QDir &folder)
{
    if (!TextFiles::openExisting(folder, CallDetails::FileName, m_file))
        return;
    if (m_file.size() > MostBytesRead) {
        m_tooLarge = m_file.size();
        m_tooLargePath = TextFiles::pathFor(folder, CallDetails::FileName);
        m_file.close();
        return;
    }
    // Mapped where it can be, so that a long file is read without a copy.
    const uchar *mapped = m_file.size() > 0 ? m_file.map(0, m_file.size()) : nullptr;
    if (!mapped)
        m_copy = m_file.read(MostBytesRead);
    QByteArrayView bytes = mapped ? QByteArrayView(mapped, m_file.size()) : QByteArrayView(m_copy);
    // Only lines long enough to be a record are kept: a file of newlines
    // takes no more memory than one of a few records.
    m_lines.reserve(bytes.size() / 100);
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView line = end < 0 ? bytes : bytes.first(end);
        if (line.size() >= ShortestLine)
            m_lines.append(line);
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
    }
    m_taken.resize(m_lines.size(), false);
}

CallDetailsOfLog::~CallDetailsOfLog() = default;

QString CallDetailsOfLog::tooLarge() const
{
    if (m_tooLarge == 0)
        return {};
    return QCoreApplication::translate("CallDetails", "'%1', the whole record of each call, is too large to read "
                                                      "(%2): the length of each call is not known.")
        .arg(m_tooLargePath, QLocale().formattedDataSize(m_tooLarge, 1));
}

CallDetailsOfLog::Key CallDetailsOfLog::keyOf(const CallDetails &details)
{
    return {details.start.date.toJulianDay(), details.start.timeOfDay,
            details.currency.isPounds() ? details.cost.pennies() : details.currency.rounded(details.cost).pennies()};
}

void CallDetailsOfLog::index()
{
    m_indexed = true;
    m_next.resize(m_lines.size(), -1);
    // From the last, so that the file's first record of a call goes with its first line.
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
        if (m_taken[i])
            continue;
        const std::optional<CallDetails> details = CallDetails::fromLine(m_lines[i]);
        if (!details)
            continue;
        qsizetype &first = m_byCall[keyOf(*details)];
        m_next[i] = first - 1;
        first = i + 1;
    }
}

std::optional<CallDetails> CallDetailsOfLog::take(const CallRecord &call)
{
    const Key key{call.date.toJulianDay(), call.startTime, call.cost.pennies()};
    // The next record in order, read once, passing over lines that are not
    // records and those taken already.
    while (m_inOrder < m_lines.size()) {
        if (m_taken[m_inOrder]) {
            m_inOrderRead.reset();
        } else {
            if (!m_inOrderRead)
                m_inOrderRead = CallDetails::fromLine(m_lines[m_inOrder]);
            if (m_inOrderRead)
                break;
        }
        ++m_inOrder;
    }
    if (m_inOrderRead && keyOf(*m_inOrderRead) == key) {
        m_taken[m_inOrder++] = true;
        return std::exchange(m_inOrderRead, std::nullopt);
    }
    // Out of order (a log edited by hand, a record written twice): by the index.
    if (!m_indexed && m_inOrder < m_lines.size())
        index();
    const auto found = m_byCall.find(key);
    while (found != m_byCall.end() && *found != 0) {
        const qsizetype index = *found - 1;
        *found = m_next[index] + 1;
        if (!m_taken[index]) {
            m_taken[index] = true;
            return CallDetails::fromLine(m_lines[index]);
        }
    }
    return std::nullopt;
}
