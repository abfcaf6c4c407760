#include "app/commandline/callslist.h"

#include "calllog/calldetails.h"
#include "calllog/calllog.h"
#include "foundations/clockvalues.h"
#include "foundations/textfiles.h"

#include <QFileInfo>
#include <QIODevice>

#include <cstdio>
#include <limits>
#include <string>
#include <unordered_map>

namespace {

// Digits written straight into the text: a long log is listed in a moment.
void addNumber(std::string &out, qint64 value, int width = 1)
{
    char digits[24];
    char *at = digits + sizeof digits;
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--at = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0 || digits + sizeof digits - at < width);
    if (value < 0)
        *--at = '-';
    out.append(at, size_t(digits + sizeof digits - at));
}

void addMoment(std::string &out, const CallMoment &moment)
{
    char text[CallMoment::IsoLength];
    moment.writeIsoText(text);
    out.append(text, sizeof text);
}

// An exact amount in pounds, as exactPounds() writes it: "0.065", "2".
void addExact(std::string &out, Money amount)
{
    const qint64 count = amount.tenThousandths();
    const quint64 magnitude = count < 0 ? 0 - quint64(count) : quint64(count);
    if (count < 0)
        out += '-';
    addNumber(out, qint64(magnitude / Money::Scale));
    if (unsigned fraction = unsigned(magnitude % Money::Scale); fraction != 0) {
        char digits[5] = {'.', char('0' + fraction / 1000), char('0' + fraction / 100 % 10),
                          char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
        size_t length = sizeof digits;
        while (digits[length - 1] == '0')
            --length;
        out.append(digits, length);
    }
}

// A JSON string: the few words and names here are escaped as JSON asks.
void addJsonString(std::string &out, const QString &text)
{
    out += '"';
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == u'"' || unit == u'\\') {
            out += '\\';
            out += char(unit);
        } else if (unit < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(unit));
            out += escaped;
        } else if (unit < 0x80) {
            out += char(unit);
        } else {
            // Beyond ASCII: the rest goes as UTF-8, escaped where it must be.
            const QByteArray rest = text.sliced(&c - text.constData()).toUtf8();
            for (const char byte : rest) {
                if (byte == '"' || byte == '\\')
                    out += '\\';
                if (uchar(byte) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(uchar(byte)));
                    out += escaped;
                } else {
                    out += byte;
                }
            }
            break;
        }
    }
    out += '"';
}

void addJsonField(std::string &out, const char *key, const QString &text)
{
    out += ",\"";
    out += key;
    out += "\":";
    if (text.isEmpty())
        out += "null";
    else
        addJsonString(out, text);
}

void addJsonField(std::string &out, const char *key, std::optional<qint64> number)
{
    out += ",\"";
    out += key;
    out += "\":";
    if (number)
        addNumber(out, *number);
    else
        out += "null";
}

void addDate(std::string &out, QDate date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    addNumber(out, day, 2);
    out += '/';
    addNumber(out, month, 2);
    out += '/';
    addNumber(out, year, 4);
}

void addClock(std::string &out, qint64 seconds, int hoursWidth = 2)
{
    addNumber(out, seconds / 3600, hoursWidth);
    out += ':';
    addNumber(out, seconds / 60 % 60, 2);
    out += ':';
    addNumber(out, seconds % 60, 2);
}

// An amount to the penny, as the window shows it: "£0.13".
void addShown(std::string &out, Money cost)
{
    const qint64 pennies = cost.pennies();
    out += pennies < 0 ? "-\xc2\xa3" : "\xc2\xa3";
    const qint64 magnitude = pennies < 0 ? -pennies : pennies;
    addNumber(out, magnitude / 100);
    out += '.';
    addNumber(out, magnitude % 100, 2);
}

// A count of bytes as a person reads it, in units of 1024: "98 KB", "1.5 MB".
void addSize(std::string &out, qint64 bytes)
{
    static const char *const units[] = {" bytes", " KB", " MB", " GB", " TB"};
    int unit = 0;
    qint64 scale = 1;
    while (unit < 4 && bytes / scale >= 1024) {
        scale *= 1024;
        ++unit;
    }
    // Rounded to the nearest, with one decimal from a megabyte up.
    if (unit < 2) {
        addNumber(out, (bytes + scale / 2) / scale);
    } else {
        const qint64 tenths = qint64((__int128(bytes) * 10 + scale / 2) / scale);
        addNumber(out, tenths / 10);
        out += '.';
        addNumber(out, tenths % 10);
    }
    out += units[unit];
}

// The moment a call with no record started: its logged date and time where
// the clock is now. The offset is looked up once a day, and once a call
// only on a day the clocks change, so that a long old log is listed in a
// moment.
class LoggedStarts
{
public:
    CallMoment of(QDate date, int timeOfDay)
    {
        auto [known, added] = m_dayOffsets.try_emplace(date.toJulianDay(), 0);
        if (added) {
            const int first = QDateTime(date, QTime(0, 0)).offsetFromUtc();
            const int last = QDateTime(date, QTime(23, 59, 59)).offsetFromUtc();
            known->second = first == last ? first : Varies;
        }
        if (known->second != Varies)
            return {date, timeOfDay, known->second};
        return CallMoment::of(QDateTime(date, QTime::fromMSecsSinceStartOfDay(timeOfDay * 1000)));
    }

private:
    static constexpr int Varies = std::numeric_limits<int>::min();
    std::unordered_map<qint64, int> m_dayOffsets;
};

} // namespace

CallsList writeCallsList(const QDir &folder, bool json, QIODevice &out)
{
    CallsList result;
    const CallLog::ReadResult log = CallLog::read(folder, -1, CallLog::Reading::Mapped);
    if (log.tooLarge > 0 || (!log.ok && QFileInfo::exists(TextFiles::pathFor(folder, CallLog::FileName)))) {
        result.error = CallLog::cannotBeRead(folder);
        result.status = 1;
        return result;
    }
    CallDetailsOfLog details(folder);
    LoggedStarts loggedStarts;
    std::string text;
    constexpr size_t Flushed = 1 << 20;
    text.reserve(Flushed + 4096);
    bool first = true;
    if (json)
        text += '[';
    auto flush = [&] {
        if (out.write(text.data(), qint64(text.size())) != qint64(text.size()))
            result.status = 1;
        text.clear(); // its room kept for the next
    };
    for (qsizetype i = 0; i < log.records.count() && result.status == 0; ++i) {
        const std::optional<CallLog::Call> call = CallLog::parseRecord(log.records.bytes(i));
        if (!call)
            continue;
        const std::optional<CallDetails> whole = details.take(*call);
        const CallMoment start = whole ? whole->start : loggedStarts.of(call->date, call->startTime);
        const Money cost = whole ? whole->cost : call->cost;
        if (json) {
            text += first ? "{\"date\":\"" : ",{\"date\":\"";
            first = false;
            char startText[CallMoment::IsoLength];
            start.writeIsoText(startText);
            text.append(startText, 10);
            text += "\",\"start\":\"";
            text.append(startText, sizeof startText);
            if (whole) {
                text += "\",\"end\":\"";
                addMoment(text, whole->end);
                text += '"';
            } else {
                text += "\",\"end\":null";
            }
            addJsonField(text, "seconds", whole ? std::optional(whole->seconds) : std::nullopt);
            addJsonField(text, "minutes_charged", whole ? std::optional<qint64>(whole->minutesCharged) : std::nullopt);
            text += ",\"cost\":\"";
            addExact(text, cost);
            text += "\",\"cost_shown\":\"";
            addShown(text, cost);
            text += '"';
            addJsonField(text, "started_by", whole ? whole->startedBy : QString());
            addJsonField(text, "ended_by", whole ? whole->endedBy : QString());
            addJsonField(text, "interface", whole ? whole->interfaceName : QString());
            addJsonField(text, "bytes_received", whole ? whole->bytesReceived : std::nullopt);
            addJsonField(text, "bytes_sent", whole ? whole->bytesSent : std::nullopt);
            text += '}';
        } else {
            addDate(text, call->date);
            text += ' ';
            addClock(text, start.timeOfDay);
            if (whole) {
                text += "\u2013";
                addClock(text, whole->end.timeOfDay);
                text += "  ";
                addClock(text, whole->seconds, 1);
                text += "  ";
                addNumber(text, whole->minutesCharged);
                text += " min";
            } else {
                text += "  length not known";
            }
            text += "  ";
            addShown(text, cost);
            if (whole && !whole->interfaceName.isEmpty()) {
                text += "  ";
                text += whole->interfaceName.toStdString();
            }
            if (whole && whole->bytesReceived && whole->bytesSent) {
                text += "  ";
                addSize(text, *whole->bytesReceived);
                text += " in, ";
                addSize(text, *whole->bytesSent);
                text += " out";
            }
            text += '\n';
        }
        if (text.size() >= Flushed)
            flush();
    }
    if (json)
        text += "]\n";
    flush();
    if (result.status != 0)
        result.error = out.errorString();
    return result;
}
