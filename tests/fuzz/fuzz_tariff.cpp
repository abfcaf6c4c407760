// The tariff reader and the cost of a call on what it reads: a file is a
// tariff with no mistake or mistakes with no tariff, each on a line of the
// file; and on a tariff read, a call's cost is never below nothing and never
// falls as the call goes on.
#include "tariffs/tarifffile.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const TariffFile::Reading reading = TariffFile::read(text);
    if (reading.tariff.has_value() == !reading.mistakes.isEmpty())
        std::abort();
    const qsizetype lines = text.count('\n') + 1;
    for (const TariffFile::Mistake &mistake : reading.mistakes)
        if (mistake.line < 0 || mistake.line > lines || mistake.text.isEmpty())
            std::abort();
    if (!reading.tariff)
        return 0;
    if (reading.tariff->rules.isEmpty())
        std::abort();
    const Holidays holidays(Holidays::Region::EnglandAndWales, {});
    const QDateTime start(QDate(2026, 12, 24), QTime(21, 59, 50), QTimeZone(0));
    Money before;
    for (qint64 seconds : {0, 1, 19, 20, 21, 59, 60, 61, 600, 3600, 7201, 90000}) {
        const CallCost cost = costOf(*reading.tariff, {start, seconds, seconds * 1000, 0, 0}, holidays);
        if (cost.total < Money() || cost.total < before || cost.total > Tariff::LargestCost)
            std::abort();
        if (cost.overflowed && cost.total != Tariff::LargestCost)
            std::abort();
        before = cost.total;
    }
    return 0;
}
