#pragma once

#include "rates/holidays.h"

#include <QString>

// What Options > Preferences sets.
struct Preferences
{
    QString interfaceName; // of the paid connection; empty for none
    bool startAtLogin = false;
    int billFirstDay = 1; // the day of the month the phone bill starts on
    Holidays holidays;    // charged at the weekend rate
};
