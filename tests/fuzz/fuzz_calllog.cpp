// The call log reader and the calls' whole records: any bytes read safely,
// and what the writers write the readers give back, call by call.
#include "calllog/calldetails.h"
#include "calllog/calllog.h"
#include "foundations/clockvalues.h"

#include <QtEndian>

#include <cstdlib>

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Any bytes: every record lies inside the file and reads as text.
    for (bool complete : {true, false}) {
        const CallLog::Records records = CallLog::Records::split(bytes, complete);
        qsizetype total = 0;
        for (qsizetype i = 0; i < records.count(); ++i) {
            const QByteArrayView record = records.bytes(i);
            check(record.data() >= bytes.constData() || record.isEmpty());
            total += record.size();
            check(records.text(i).size() == record.size());
        }
        check(total <= bytes.size());
    }

    // Any bytes as a record's line or a log's call: read without harm, and
    // a record read is written back as a line that reads the same.
    for (const QByteArray &line : bytes.split('\n')) {
        if (const std::optional<CallDetails> details = CallDetails::fromLine(line)) {
            const std::optional<CallDetails> again = CallDetails::fromLine(details->line());
            check(again && again->line() == details->line());
        }
        CallLog::parseRecord(line);
    }

    // The same bytes as calls: 16 bytes a call give its date, start time and
    // cost, and the bytes after them its length and traffic.
    QByteArray log;
    QStringList expected;
    for (size_t at = 0; at + 16 <= size; at += 16) {
        const quint32 day = qFromLittleEndian<quint32>(data + at);
        const quint32 time = qFromLittleEndian<quint32>(data + at + 4);
        const qint64 cost = qFromLittleEndian<qint64>(data + at + 8);
        const QDate date = QDate(1, 1, 1).addDays(day % 3652059); // years 1 to 9999
        const int start = int(time % (2 * ClockValues::SecondsPerDay)) - ClockValues::SecondsPerDay;
        log += CallLog::record(date, start, Money::fromTenThousandths(cost));
        expected << CallLog::recordText(date, start, Money::fromTenThousandths(cost));

        // The log's call reads back to the penny, wherever the pounds run to.
        const std::optional<CallLog::Call> call = CallLog::parseRecord(
            CallLog::record(date, start, Money::fromTenThousandths(cost)).chopped(2).sliced(1).replace('"', ""));
        const qint64 pennies = Money::fromTenThousandths(cost).pennies();
        check(call && call->date == date && call->startTime == ClockValues::wrapped(start)
              && call->cost.tenThousandths() == pennies * 100);

        // A call in another currency reads back as its currency holds it.
        static const Currency Others[] = {{QStringLiteral("€"), 2},
                                          {QStringLiteral("US$"), 2},
                                          {QStringLiteral("¥"), 0},
                                          {QStringLiteral("KD"), 3},
                                          {QStringLiteral("kr"), 4}};
        const Currency &currency = Others[time % 5];
        const std::optional<CallLog::Call> other = CallLog::parseRecord(
            CallLog::record(date, start, Money::fromTenThousandths(cost), currency).chopped(3).sliced(1));
        check(other && other->date == date && other->currency == currency
              && other->cost == currency.rounded(Money::fromTenThousandths(cost)));

        CallDetails details;
        details.start = {date, ClockValues::wrapped(start), int(time % 50401) - 50400 / 2};
        details.start.offset -= details.start.offset % 60; // whole minutes, as offsets are
        const QDate endDate = date.addDays(day % 2);
        details.end = {endDate.year() <= 9999 ? endDate : date, int(day % ClockValues::SecondsPerDay),
                       -details.start.offset};
        details.seconds = qint64(time);
        details.minutesCharged = int(day & 0x7fffffff);
        details.cost = Money::fromTenThousandths(cost);
        if (time % 3 == 0)
            details.bytesReceived = qint64(quint64(cost) >> 5);
        const std::optional<CallDetails> read = CallDetails::fromLine(details.line());
        check(read && read->start == details.start && read->end == details.end && read->seconds == details.seconds
              && read->minutesCharged == details.minutesCharged && read->cost == details.cost
              && read->bytesReceived == details.bytesReceived);
    }
    const CallLog::Records back = CallLog::Records::split(log);
    check(back.count() == expected.size());
    for (qsizetype i = 0; i < back.count(); ++i)
        check(back.text(i) == expected[i]);
    return 0;
}
