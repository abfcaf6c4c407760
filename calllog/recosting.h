#pragma once

#include "calllog/calldetails.h"
#include "foundations/billperiod.h"
#include "tariffs/tariff.h"

#include <QDate>
#include <QDir>
#include <QHash>

#include <optional>

// What the calls already made would have cost on another tariff, worked out
// by the same function that charges a call, from each call's whole record:
// its start, its length and what it carried. The calls are given in the
// log's order, so that each bill month's allowance is used up as it was.
// The log is only read.
class Recosting
{
public:
    Recosting(const Tariff &tariff, const Holidays &holidays, int billFirstDay);

    // The cost of the call of this record; nothing for a call with no whole
    // record (its length is not known).
    std::optional<CallCost> costOf(const std::optional<CallDetails> &whole);

    const Tariff &tariff() const { return m_tariff; }

    // What a folder's calls would have cost, by period, as of `today`.
    struct Total
    {
        Money cost;
        qsizetype calls = 0;
        qsizetype notCosted = 0; // calls whose length is not known
        bool overflowed = false;
    };
    struct Summary
    {
        Total thisMonth;
        Total lastMonth;
        Total thisYear;
        Total all;
        qsizetype leftOut = 0; // lines of the log that are not calls
        bool ok = true;
    };
    Summary summarize(const QDir &folder, QDate today);

private:
    Tariff m_tariff;
    Holidays m_holidays;
    int m_billFirstDay;
    struct Used
    {
        qint64 seconds = 0;
        qint64 bytes = 0;
    };
    QHash<QDate, Used> m_used; // by the first day of the bill month
    // The local clock's changes of offset (summer time), read once: a call
    // across none is costed at its own offset, which needs no time zone.
    QList<qint64> m_changes; // seconds since the epoch, in order
};
