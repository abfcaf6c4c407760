#pragma once

#include "rates/rates.h"

#include <QDateTime>

// Which of the three rates is in force at a given weekday and time of day.
enum class TariffBand { Standard, Evening, Weekend };

// The standard band runs from 08:00:00 up to but not including 18:00:00 on
// Monday to Friday: the first second of eight o'clock is already charged at
// the day rate and the first second of six o'clock at the evening rate.
TariffBand tariffBand(int weekdayNumber, int timeOfDay);

// The rate of that band.
Money rateFor(TariffBand band, const Rates &rates);

// The moment the band next changes after `now`: the start or end of the
// standard band, or midnight (where a weekday meets the weekend). A moment
// where the band happens to stay the same (08:00 on a Saturday) may be given too.
QDateTime nextBandChange(const QDateTime &now);
