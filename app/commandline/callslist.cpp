#include "app/commandline/callslist.h"

#include "calllog/calldetails.h"
#include "calllog/calllog.h"
#include "calllog/recosting.h"
#include "foundations/clockvalues.h"
#include "foundations/terminal.h"
#include "foundations/textfiles.h"

#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

namespace {

// The list is written into a buffer a piece at a time and handed to the
// device a megabyte at a time, so that a long log is listed in a moment.
class ListWriter
{
public:
    explicit ListWriter(QIODevice &out) : m_out(out), m_buffer(new char[m_capacity]), m_at(m_buffer.get()) {}

    // Makes room for `count` more bytes, handing over what is written where
    // the buffer is full. False where the device has refused it.
    bool room(size_t count)
    {
        if (size_t(m_buffer.get() + m_capacity - m_at) < count) {
            if (!flush())
                return false;
            if (count > m_capacity) {
                m_capacity = count;
                m_buffer.reset(new char[m_capacity]);
                m_at = m_buffer.get();
            }
        }
        return true;
    }
    bool flush()
    {
        const qint64 size = m_at - m_buffer.get();
        m_at = m_buffer.get();
        return m_out.write(m_buffer.get(), size) == size;
    }

    void put(char c) { *m_at++ = c; }
    template<size_t N>
    void put(const char (&text)[N])
    {
        std::memcpy(m_at, text, N - 1);
        m_at += N - 1;
    }
    void put(const char *text, size_t size)
    {
        std::memcpy(m_at, text, size);
        m_at += size;
    }

    // Digits written straight, with zeros in front up to `width`.
    void number(qint64 value, int width = 1)
    {
        quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
        if (value < 0)
            put('-');
        int count = 1;
        for (quint64 rest = magnitude; rest >= 10; rest /= 10)
            ++count;
        // Through a pointer of its own: one into the buffer is read afresh
        // after each byte written.
        char *const from = m_at;
        char *at = from + std::max(count, width);
        m_at = at;
        while (at > from) {
            *--at = char('0' + magnitude % 10);
            magnitude /= 10;
        }
    }

    void moment(const CallMoment &moment)
    {
        moment.writeIsoText(m_at);
        m_at += CallMoment::IsoLength;
    }

    // 09/12/2026
    void date(QDate date)
    {
        const auto [year, month, day] = ClockValues::partsOf(date);
        number(day, 2);
        put('/');
        number(month, 2);
        put('/');
        number(year, 4);
    }

    // 10:00:34, or a length: 0:02:15
    void clock(qint64 seconds, int hoursWidth = 2)
    {
        number(seconds / 3600, hoursWidth);
        put(':');
        number(seconds / 60 % 60, 2);
        put(':');
        number(seconds % 60, 2);
    }

    // An exact amount in pounds, as exactPounds() writes it: "0.065", "2".
    void exact(Money amount)
    {
        const qint64 count = amount.tenThousandths();
        const quint64 magnitude = count < 0 ? 0 - quint64(count) : quint64(count);
        if (count < 0)
            put('-');
        number(qint64(magnitude / Money::Scale));
        if (unsigned fraction = unsigned(magnitude % Money::Scale); fraction != 0) {
            char digits[5] = {'.', char('0' + fraction / 1000), char('0' + fraction / 100 % 10),
                              char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
            size_t length = sizeof digits;
            while (digits[length - 1] == '0')
                --length;
            put(digits, length);
        }
    }

    // An amount to the penny, as the window shows it: "£0.13"; in another
    // currency, to its decimals with its symbol: "€0.13", "¥120".
    void shown(Money cost, const Currency &currency)
    {
        if (!currency.isPounds()) {
            const QByteArray text = currency.shown(cost).toUtf8();
            return put(text.constData(), size_t(text.size()));
        }
        const qint64 pennies = cost.pennies();
        if (pennies < 0)
            put('-');
        put("\xc2\xa3");
        const qint64 magnitude = pennies < 0 ? -pennies : pennies;
        number(magnitude / 100);
        put('.');
        number(magnitude % 100, 2);
    }

    // A count of bytes as a person reads it, in units of 1024: "98 KB", "1.5 MB".
    void size(qint64 bytes)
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
            number((bytes + scale / 2) / scale);
        } else {
            const qint64 tenths = qint64((__int128(bytes) * 10 + scale / 2) / scale);
            number(tenths / 10);
            put('.');
            number(tenths % 10);
        }
        put(units[unit], std::strlen(units[unit]));
    }

    // A name as UTF-8, escaped as a JSON string asks where `json` is set:
    // at most 6 bytes for each of its characters.
    void name(const QString &text, bool json)
    {
        char *at = m_at;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t unit = text[i].unicode();
            if (unit >= 0x80 || (json && (unit < 0x20 || unit == u'"' || unit == u'\\'))) {
                // The rest as UTF-8, each byte escaped where it must be.
                m_at = at;
                for (const char byte : text.sliced(i).toUtf8())
                    nameByte(byte, json);
                return;
            }
            *at++ = char(unit);
        }
        m_at = at;
    }
    void nameByte(char byte, bool json)
    {
        if (json && (byte == '"' || byte == '\\')) {
            put('\\');
        } else if (json && uchar(byte) < 0x20) {
            static const char hex[] = "0123456789abcdef";
            put("\\u00");
            put(hex[byte >> 4]);
            put(hex[byte & 15]);
            return;
        }
        put(byte);
    }

    // ,"key":"word" or ,"key":null
    template<size_t N>
    void jsonField(const char (&key)[N], const QString &text)
    {
        put(",\"");
        put(key);
        put("\":");
        if (text.isEmpty()) {
            put("null");
        } else {
            put('"');
            name(text, true);
            put('"');
        }
    }
    template<size_t N>
    void jsonField(const char (&key)[N], std::optional<qint64> number)
    {
        put(",\"");
        put(key);
        put("\":");
        if (number)
            this->number(*number);
        else
            put("null");
    }

private:
    QIODevice &m_out;
    size_t m_capacity = 1 << 20;
    std::unique_ptr<char[]> m_buffer;
    char *m_at;
};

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

CallsList writeCallsList(const QDir &folder, bool json, QIODevice &out, Recosting *other)
{
    CallsList result;
    const CallLog::WholeLog log(folder);
    if (log.tooLarge() > 0 || (!log.ok() && QFileInfo::exists(TextFiles::pathFor(folder, CallLog::FileName)))) {
        result.error = CallLog::cannotBeRead(folder, log.tooLarge());
        result.status = 1;
        return result;
    }
    CallDetailsOfLog details(folder);
    result.recordsTooLarge = details.tooLarge();
    LoggedStarts loggedStarts;
    ListWriter text(out);
    bool ok = text.room(1);
    bool first = true;
    if (json)
        text.put('[');
    bool lineCounted = false;
    log.forEachRecord([&](QByteArrayView record, bool startsLine) {
        if (!ok)
            return;
        if (startsLine)
            lineCounted = false;
        const std::optional<CallLog::Call> call = CallLog::parseRecord(record);
        if (!call) {
            // Counted by lines, as the summary counts them.
            if (!std::exchange(lineCounted, true))
                ++result.leftOut;
            return;
        }
        const std::optional<CallDetails> whole = details.take(*call);
        const CallMoment start = whole ? whole->start : loggedStarts.of(call->date, call->startTime);
        const Money cost = whole ? whole->cost : call->cost;
        // Room for the longest line but for the names in it.
        const qsizetype names =
            (whole
                 ? whole->startedBy.size() + whole->endedBy.size() + whole->interfaceName.size() + whole->tariff.size()
                 : 0)
            + (other ? other->tariff().currency.symbol.size() * 2 : 0) + call->currency.symbol.size() * 2;
        const std::optional<CallCost> otherCost = other ? other->costOf(whole) : std::nullopt;
        const auto putOther = [&](bool exact) {
            const Currency &currency = other->tariff().currency;
            const QByteArray amount = (exact ? Currency{QString(), currency.decimals}.exact(otherCost->total)
                                             : currency.shown(otherCost->total))
                                          .toUtf8();
            text.put(amount.constData(), size_t(amount.size()));
        };
        if (!(ok = text.room(400 + 6 * size_t(names))))
            return;
        if (json) {
            if (!std::exchange(first, false))
                text.put(',');
            text.put("{\"date\":\"");
            char startText[CallMoment::IsoLength];
            start.writeIsoText(startText);
            text.put(startText, 10);
            text.put("\",\"start\":\"");
            text.put(startText, sizeof startText);
            if (whole) {
                text.put("\",\"end\":\"");
                text.moment(whole->end);
                text.put('"');
            } else {
                text.put("\",\"end\":null");
            }
            text.jsonField("seconds", whole ? std::optional(whole->seconds) : std::nullopt);
            text.jsonField("minutes_charged", whole ? std::optional<qint64>(whole->minutesCharged) : std::nullopt);
            text.put(",\"cost\":\"");
            text.exact(cost);
            text.put("\",\"cost_shown\":\"");
            text.shown(cost, call->currency);
            text.put('"');
            if (!call->currency.isPounds())
                text.jsonField("currency", call->currency.symbol);
            text.jsonField("started_by", whole ? whole->startedBy : QString());
            text.jsonField("ended_by", whole ? whole->endedBy : QString());
            text.jsonField("interface", whole ? whole->interfaceName : QString());
            text.jsonField("bytes_received", whole ? whole->bytesReceived : std::nullopt);
            text.jsonField("bytes_sent", whole ? whole->bytesSent : std::nullopt);
            text.jsonField("tariff", whole ? whole->tariff : QString());
            if (other && otherCost) {
                text.put(",\"cost_on_tariff\":\"");
                putOther(true);
                text.put("\",\"cost_on_tariff_shown\":\"");
                putOther(false);
                text.put('"');
            } else if (other) {
                text.put(",\"cost_on_tariff\":null,\"cost_on_tariff_shown\":null");
            }
            text.put('}');
        } else {
            text.date(call->date);
            text.put(' ');
            text.clock(start.timeOfDay);
            if (whole) {
                text.put("\u2013");
                // A call across midnight ends on a day of its own.
                if (whole->end.date != call->date) {
                    text.date(whole->end.date);
                    text.put(' ');
                }
                text.clock(whole->end.timeOfDay);
                text.put("  ");
                text.clock(whole->seconds, 1);
                text.put("  ");
                // The minutes charged, not the length (that is before it);
                // on a tariff of one's own, its units.
                text.number(whole->minutesCharged);
                if (whole->tariff.isEmpty())
                    text.put(" min charged");
                else if (whole->minutesCharged == 1)
                    text.put(" unit charged");
                else
                    text.put(" units charged");
            } else {
                text.put("  length not known");
            }
            text.put("  ");
            text.shown(cost, call->currency);
            if (whole && !whole->interfaceName.isEmpty()) {
                text.put("  ");
                text.name(shownOnTerminal(whole->interfaceName), false);
            }
            if (whole && whole->bytesReceived && whole->bytesSent) {
                text.put("  ");
                text.size(*whole->bytesReceived);
                text.put(" in, ");
                text.size(*whole->bytesSent);
                text.put(" out");
            }
            if (other && otherCost) {
                text.put("  on the other tariff ");
                putOther(false);
            } else if (other) {
                text.put("  on the other tariff not known");
            }
            text.put('\n');
        }
    });
    if (ok && json)
        text.put("]\n");
    if (!ok || !text.flush()) {
        result.status = 1;
        result.error = out.errorString();
    }
    return result;
}
