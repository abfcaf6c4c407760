#pragma once

#include "calllog/calllog.h"
#include "foundations/billperiod.h"
#include "foundations/currency.h"

#include <QDate>
#include <QDir>
#include <QList>

#include <optional>

// The log read as amounts: every record that is exactly what the log
// writes becomes a call; any other line is counted and left out, never
// guessed at. Nothing here writes the log; it is read by CallLog::read.
struct LoggedCalls
{
    QList<CallLog::Call> calls; // in file order
    qsizetype unreadable = 0;   // lines that hold something that is not a call
    bool ok = false;            // the log was there and read to its end
    qint64 tooLarge = 0;        // the size of a log too large to read
};
LoggedCalls readLoggedCalls(const QDir &folder);

// What the calls cost: this month so far, an estimate for the whole month at
// this month's pace, last month, this year, all calls, and each of the last
// twelve months. A month is the bill's, from its first day (the calendar
// month where that is the 1st); a call counts in the month of the day it
// started. This year is the calendar year.
struct CostsSummary
{
    struct Total
    {
        // The cost of the calls in pounds; calls in another currency are
        // never added to it but kept apart in `others`.
        Money cost;
        qsizetype calls = 0; // in every currency
        struct Other
        {
            Currency currency;
            Money cost;
            qsizetype calls = 0;
            friend bool operator==(const Other &, const Other &) = default;
        };
        QList<Other> others; // in the order first met
        // The time online of the calls whose length is known, and how many
        // calls have none (older calls, a log edited by hand).
        qint64 secondsOnline = 0;
        qsizetype lengthUnknown = 0;
        // What the calls whose record counted it carried, in bytes (a
        // month's allowance of volume is used up by it).
        qint64 bytesCarried = 0;
        void add(const Currency &currency, Money cost, std::optional<qint64> seconds, qint64 bytes = 0);
        // The cost in one currency.
        Money costIn(const Currency &currency) const;
        // Each currency's cost and calls: pounds first, where there are
        // calls in pounds or in no other currency.
        QList<Other> amounts() const;
        // "£0.63 (2 calls)", and each other currency after it: "£0.63 (2 calls); €1.20 (1 call)"
        QString text() const;
        // "6 h 12 min online", "12 min online, 1 call of unknown length"
        QString onlineText() const;
        // Both: "£0.63 (2 calls), 6 h 12 min online"
        QString textWithTimeOnline() const;
        friend bool operator==(const Total &, const Total &) = default;
    };
    struct Month
    {
        BillPeriod period;
        Total total;
    };

    BillPeriod period; // this month
    Total thisMonth;
    Money monthEstimate;
    Total lastMonth;
    Total thisYear;
    Total all;
    QList<Month> lastTwelveMonths; // oldest first, this month last
    QDate today;
    // The estimate in each currency of this month's calls: "£1.20", "£1.20; €3.00".
    QString estimateText() const;

    static CostsSummary of(const QList<CallLog::Call> &calls, QDate today, int firstDay = BillPeriod::DefaultFirstDay);

    class Tally;
};

// Adds calls up one at a time, so that a log is summed as it is read.
class CostsSummary::Tally
{
public:
    explicit Tally(QDate today, int firstDay = BillPeriod::DefaultFirstDay);
    // A call, with its length and what it carried where its whole record is known.
    void add(const CallLog::Call &call, std::optional<qint64> seconds = {}, qint64 bytes = 0);
    CostsSummary result() const;

private:
    QDate m_today;
    QDate m_yearFirst, m_yearLast; // this year's first and last days
    int m_firstDay;
    int m_thisMonth = 0;
    CostsSummary m_summary;
};

// The log summed as it is read, without keeping its calls; each call's
// length is taken from its whole record where it has one.
struct SummaryOfLog
{
    CostsSummary summary;
    qsizetype unreadable = 0;
    bool ok = false;
    qint64 tooLarge = 0;
    QString recordsTooLarge; // said where each call's record is too large to read
};
// The log's calls, and the calls owed to it at the amounts it will hold for
// them (PendingCalls::owedIn), so that every face that reads the files
// counts a period's spend alike.
SummaryOfLog summarizeLog(const QDir &folder, QDate today, int firstDay = BillPeriod::DefaultFirstDay,
                          const QList<CallLog::Call> &owed = {});

// The month's total at its pace so far: the cost so far over the days gone
// (today included) times the days of the month, to the ten-thousandth.
Money monthEstimate(Money soFar, QDate today, const BillPeriod &month);
// A sum that never wraps: past the largest amount it stays there.
Money addedUp(Money a, Money b);
// Whether `part` is at least `percent` % of `whole`, exactly.
bool atLeastPercent(Money part, Money whole, int percent);
// How much of the limit is spent, in whole percent (rounded down; none
// below zero): "105" where £1.05 of £1.00 is.
qint64 percentSpent(Money spent, Money limit);
