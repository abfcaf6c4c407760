#include "calllog/costssummary.h"

#include <limits>

LoggedCalls callsIn(const CallLog::Records &records)
{
    LoggedCalls logged;
    logged.ok = true;
    logged.calls.reserve(records.count());
    for (qsizetype i = 0; i < records.count(); ++i) {
        if (const std::optional<CallLog::Call> call = CallLog::parseRecord(records.bytes(i)))
            logged.calls.append(*call);
        else
            ++logged.unreadable;
    }
    return logged;
}

LoggedCalls readLoggedCalls(const QDir &folder)
{
    const CallLog::ReadResult read = CallLog::read(folder);
    LoggedCalls logged = callsIn(read.records);
    logged.ok = read.ok;
    logged.tooLarge = read.tooLarge;
    return logged;
}

Money addedUp(Money a, Money b)
{
    if (const std::optional<Money> sum = a.plus(b))
        return *sum;
    return Money::fromTenThousandths(b < Money() ? std::numeric_limits<qint64>::min()
                                                 : std::numeric_limits<qint64>::max());
}

Money monthEstimate(Money soFar, QDate today)
{
    // Rounded half away from zero, as every amount in Tolvane is.
    const __int128 scaled = __int128(soFar.tenThousandths()) * today.daysInMonth();
    const int days = today.day();
    __int128 estimate = scaled / days;
    const __int128 rest = scaled % days;
    if (2 * (rest < 0 ? -rest : rest) >= days)
        estimate += scaled < 0 ? -1 : 1;
    if (estimate > std::numeric_limits<qint64>::max())
        estimate = std::numeric_limits<qint64>::max();
    if (estimate < std::numeric_limits<qint64>::min())
        estimate = std::numeric_limits<qint64>::min();
    return Money::fromTenThousandths(qint64(estimate));
}

namespace {

void add(CostsSummary::Total &total, Money cost)
{
    total.cost = addedUp(total.cost, cost);
    ++total.calls;
}

int monthIndex(QDate date)
{
    return date.year() * 12 + date.month() - 1;
}

} // namespace

CostsSummary CostsSummary::of(const QList<CallLog::Call> &calls, QDate today)
{
    CostsSummary summary;
    const int thisMonth = monthIndex(today);
    const QDate firstOfThisMonth(today.year(), today.month(), 1);
    for (int back = 11; back >= 0; --back)
        summary.lastTwelveMonths.append({firstOfThisMonth.addMonths(-back), {}});
    for (const CallLog::Call &call : calls) {
        add(summary.all, call.cost);
        const int month = monthIndex(call.date);
        if (call.date.year() == today.year())
            add(summary.thisYear, call.cost);
        if (month == thisMonth)
            add(summary.thisMonth, call.cost);
        else if (month == thisMonth - 1)
            add(summary.lastMonth, call.cost);
        if (month <= thisMonth && month > thisMonth - 12)
            add(summary.lastTwelveMonths[11 - (thisMonth - month)].total, call.cost);
    }
    summary.monthEstimate = ::monthEstimate(summary.thisMonth.cost, today);
    return summary;
}
