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

Money Rates::forBand(TariffBand band) const
{
    switch (band) {
    case TariffBand::Standard:
        return standard;
    case TariffBand::Evening:
        return evening;
    case TariffBand::Weekend:
        return weekend;
    }
    return {};
}
