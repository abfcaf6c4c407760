#include "metering/tariff.h"

#include "foundations/clockvalues.h"

TariffBand tariffBand(int weekdayNumber, int timeOfDay)
{
    const bool workingDay = weekdayNumber >= 2 && weekdayNumber <= 6;
    if (!workingDay)
        return TariffBand::Weekend;
    constexpr int dayStarts = ClockValues::timeOfDay(8, 0, 0);
    constexpr int dayEnds = ClockValues::timeOfDay(18, 0, 0);
    return timeOfDay >= dayStarts && timeOfDay < dayEnds ? TariffBand::Standard : TariffBand::Evening;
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
    return {};
}
