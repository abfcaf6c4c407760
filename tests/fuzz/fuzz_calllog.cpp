// The call log reader: any bytes split safely, and what the writer writes
// the reader gives back, record by record.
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

    // The same bytes as calls: 16 bytes a call give its date, start time and cost.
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
    }
    const CallLog::Records back = CallLog::Records::split(log);
    check(back.count() == expected.size());
    for (qsizetype i = 0; i < back.count(); ++i)
        check(back.text(i) == expected[i]);
    return 0;
}
