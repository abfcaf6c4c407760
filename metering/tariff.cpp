/*
 * Sorts a moment into one of three charging bands, finds the rate of a band, and works out when
 * the band may next change. It keeps no state, and both time functions share the same two limits.
 */
#include "metering/tariff.h"

#include "foundations/clockvalues.h"

#include <QTimeZone>

namespace {

constexpr int DayStarts = ClockValues::timeOfDay(8, 0, 0);
constexpr int DayEnds = ClockValues::timeOfDay(18, 0, 0);

} // namespace

TariffBand tariffBand(int weekdayNumber, int timeOfDay)
{
    // Days count from Sunday as 1, so 2 to 6 are Monday to Friday.
    const bool workingDay = weekdayNumber >= 2 && weekdayNumber <= 6;
    if (!workingDay)
        return TariffBand::Weekend;
    return timeOfDay >= DayStarts && timeOfDay < DayEnds ? TariffBand::Standard : TariffBand::Evening;
}

QDateTime nextBandChange(const QDateTime &now)
{
    const int time = ClockValues::timeOfDay(now);
    // The limits must stay in ascending order: 07:30 gives 08:00, while 18:00 exactly passes both
    // and gives the next midnight.
    for (int limit : {DayStarts, DayEnds})
        if (time < limit)
            return QDateTime(now.date(), QTime(0, 0).addSecs(limit), now.timeZone());
    return QDateTime(now.date().addDays(1), QTime(0, 0), now.timeZone());
}

Money rateFor(TariffBand band, const Rates &rates)
{
    switch (band) {
    case TariffBand::Standard:
        return rates.standard;
    case TariffBand::Evening:
        return rates.evening;
    case TariffBand::Weekend:
        return rates.weekend;
    }
    // Reached only by a value outside the enumeration.
    return {};
}
