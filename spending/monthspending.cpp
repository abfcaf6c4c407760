/*
 * Adds up a bill month's use from the log's total, kept for one month at a time, and the calls
 * still pending. logged() adds newly logged calls to the kept total, which spares summarizing the
 * log again. A call must not be both pending and in that total, or used() counts it twice.
 */
#include "spending/monthspending.h"

#include "calllog/calllog.h"

#include <limits>

const CostsSummary::Total &MonthSpending::loggedIn(const BillPeriod &month) const
{
    // Asking for another month replaces the kept total.
    if (!m_logged || !(m_logged->month == month))
        m_logged = Logged{month, summarizeLog(m_folder, month.first, month.first.day()).summary.thisMonth};
    return m_logged->total;
}

MonthLimits::Used MonthSpending::used(const BillPeriod &month, const Currency &currency) const
{
    const CostsSummary::Total &total = loggedIn(month);
    MonthLimits::Used used{total.costIn(currency), total.secondsOnline, total.bytesCarried};
    for (qsizetype i = 0; i < m_pending.owed().size(); ++i) {
        const CallRecord &owed = m_pending.owed()[i];
        if (!month.contains(owed.date))
            continue;
        // A call in another currency adds no money, but its time and bytes still count.
        if (owed.currency.symbol == currency.symbol)
            used.money = addedUp(used.money, CallLog::asLogged(owed.cost, owed.currency));
        if (const std::optional<CallDetails> &details = m_pending.owedDetails()[i]) {
            used.seconds += details->seconds;
            // A sum too large stays at the maximum instead of wrapping.
            if (__builtin_add_overflow(used.bytes, details->bytesCarried(), &used.bytes))
                used.bytes = std::numeric_limits<qint64>::max();
        }
    }
    return used;
}

void MonthSpending::logged(const QList<CallRecord> &calls, const QList<std::optional<CallDetails>> &details)
{
    for (qsizetype i = 0; i < calls.size(); ++i) {
        // With no total kept, nothing is added: loggedIn() will summarize the log when asked.
        if (!m_logged || !m_logged->month.contains(calls[i].date))
            continue;
        const CallRecord &call = calls[i];
        m_logged->total.add(call.currency, CallLog::asLogged(call.cost, call.currency),
                            details[i] ? std::optional(details[i]->seconds) : std::nullopt,
                            details[i] ? details[i]->bytesCarried() : 0);
    }
}
