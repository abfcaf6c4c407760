#pragma once

#include "calllog/calldetails.h"
#include "calllog/costssummary.h"
#include "calllog/pendingcalls.h"
#include "foundations/billperiod.h"
#include "foundations/currency.h"
#include "spending/monthlimits.h"

#include <QDir>

#include <optional>

// What a bill month's calls have used, the same in every face and before
// and after a restart: the log's calls at the amounts it holds, and each
// call owed to the log at the amount the log will hold for it; in money,
// only the calls in the currency asked for. The log is read at most once a
// bill month (or again once forget() is called); the calls logged since are
// added as they go in.
class MonthSpending
{
public:
    MonthSpending(QDir folder, const PendingCalls &pending) : m_folder(std::move(folder)), m_pending(pending) {}

    // The calls of `month` before the running one.
    MonthLimits::Used used(const BillPeriod &month, const Currency &currency) const;
    // The log is read afresh at the next question (a call starts).
    void forget() { m_logged.reset(); }
    // Calls just added to the log.
    void logged(const QList<CallRecord> &calls, const QList<std::optional<CallDetails>> &details);

private:
    const CostsSummary::Total &loggedIn(const BillPeriod &month) const;

    QDir m_folder;
    const PendingCalls &m_pending;
    struct Logged
    {
        BillPeriod month;
        CostsSummary::Total total;
    };
    mutable std::optional<Logged> m_logged;
};
