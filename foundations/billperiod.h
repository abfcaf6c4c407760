#pragma once

#include "foundations/clockvalues.h"

#include <QDate>
#include <QString>

// A month of the phone bill: from its first day (1 to 28, the same each
// month) to the day before the next month's first day. With the first day
// 1 it is the calendar month. A call counts in the bill month of the day it
// started.
struct BillPeriod
{
    static constexpr int DefaultFirstDay = 1;
    static constexpr int LastFirstDay = 28;

    QDate first;
    QDate last;

    // A first day out of range counts as 1.
    static int validFirstDay(int firstDay) { return firstDay >= 1 && firstDay <= LastFirstDay ? firstDay : 1; }
    // The bill month that holds `day`.
    static BillPeriod containing(QDate day, int firstDay);
    // Its index(), without making it: the log is counted a call at a time.
    static int indexOf(QDate day, int firstDay)
    {
        const auto [year, month, dayOfMonth] = ClockValues::partsOf(day); // one conversion, not three
        return year * 12 + month - 1 - (dayOfMonth < validFirstDay(firstDay) ? 1 : 0);
    }

    BillPeriod previous() const;
    // The one `months` later (earlier where negative).
    BillPeriod shifted(int months) const;
    int days() const { return int(first.daysTo(last)) + 1; }
    bool contains(QDate day) const { return day >= first && day <= last; }
    bool isCalendarMonth() const { return first.day() == 1; }
    // Counts bill months: each has its own, one more than the one before.
    int index() const { return first.year() * 12 + first.month() - 1; }

    // "December 2026" for a calendar month, otherwise its dates:
    // "15 Nov – 14 Dec 2026", "15 Dec 2026 – 14 Jan 2027".
    QString label() const;

    friend bool operator==(const BillPeriod &, const BillPeriod &) = default;
};
