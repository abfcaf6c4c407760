#pragma once

#include "foundations/currency.h"
#include "foundations/money.h"

#include <QDate>

// One call as it is kept: the date and time of day it started on the wall
// clock, and its cost in the currency it was charged in. The meter gives
// it, the log and the pending record store it.
struct CallRecord
{
    QDate date;
    int startTime = 0; // seconds since midnight
    Money cost;
    Currency currency;
    friend bool operator==(const CallRecord &, const CallRecord &) = default;
};
// Moved as bytes, as its members are: a list of a million calls grows without copying each.
Q_DECLARE_TYPEINFO(CallRecord, Q_RELOCATABLE_TYPE);
