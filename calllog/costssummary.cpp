/*
 * Adds logged calls up by month, year and currency and turns the totals into estimates,
 * percentages and text. Records pass from the log through eachCall to a callback: readLoggedCalls
 * collects them, while summarizeLog feeds them straight to a Tally, so that no list of them is
 * built. The Tally sorts a call by its date into the totals it belongs to, and Total::add keeps
 * pounds and other currencies apart. The month's estimate comes last, in result(), once the calls
 * are in.
 */
#include "calllog/costssummary.h"

#include "calllog/calldetails.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace {

// Hands each call in the log to `onCall` and counts the lines that hold
// something that is not a call.
template<typename OnCall>
LoggedCalls eachCall(const QDir &folder, OnCall &&onCall)
{
    const CallLog::WholeLog log(folder);
    LoggedCalls read;
    // One line can hold several records. The flag makes a line with three bad ones count once, and
    // it is cleared where the next line starts.
    bool lineCounted = false;
    log.forEachRecord([&](QByteArrayView record, bool startsLine) {
        if (startsLine)
            lineCounted = false;
        if (const std::optional<CallLog::Call> call = CallLog::parseRecord(record)) {
            onCall(*call);
        } else if (!lineCounted) {
            ++read.unreadable;
            lineCounted = true;
        }
    });
    read.ok = log.ok();
    read.tooLarge = log.tooLarge();
    return read;
}

} // namespace

LoggedCalls readLoggedCalls(const QDir &folder)
{
    // A list of its own, because `logged` does not exist until eachCall returns.
    QList<CallLog::Call> calls;
    LoggedCalls logged = eachCall(folder, [&](const CallLog::Call &call) { calls.append(call); });
    logged.calls = std::move(calls);
    return logged;
}

SummaryOfLog summarizeLog(const QDir &folder, QDate today, int firstDay, const QList<CallLog::Call> &owed)
{
    CostsSummary::Tally tally(today, firstDay);
    SummaryOfLog summary;
    CallDetailsOfLog details(folder);
    const LoggedCalls read = eachCall(folder, [&](const CallLog::Call &call) {
        const std::optional<CallDetails> whole = details.take(call);
        // A call without a whole record still counts with its cost; its length is then unknown and
        // it adds no bytes.
        tally.add(call, whole ? std::optional(whole->seconds) : std::nullopt, whole ? whole->bytesCarried() : 0);
    });
    // Taken by value, as the cost is changed to what the log will hold before it is added. No
    // length is known for these yet, so they show among the calls of unknown length.
    for (CallLog::Call call : owed) {
        call.cost = CallLog::asLogged(call.cost, call.currency);
        tally.add(call, std::nullopt);
    }
    summary.summary = tally.result();
    summary.unreadable = read.unreadable;
    summary.ok = read.ok;
    summary.tooLarge = read.tooLarge;
    summary.recordsTooLarge = details.tooLarge();
    return summary;
}

Money addedUp(Money a, Money b)
{
    // Two amounts can only overflow where they have the same sign, so the sign of `b` alone tells
    // which end to stop at.
    if (const std::optional<Money> sum = a.plus(b))
        return *sum;
    return Money::fromTenThousandths(b < Money() ? std::numeric_limits<qint64>::min()
                                                 : std::numeric_limits<qint64>::max());
}

qint64 percentSpent(Money spent, Money limit)
{
    // Keeps the division below from a zero limit, and a negative one from giving a negative share.
    if (limit <= Money())
        return 0;
    // £1.05 of £1.00 is 10500 * 100 / 10000 = 105, and £0.9999 gives 99. The product is taken in
    // 128 bits, as a large amount times 100 does not fit in 64.
    return qint64(__int128(std::max<qint64>(0, spent.tenThousandths())) * 100 / limit.tenThousandths());
}

bool atLeastPercent(Money part, Money whole, int percent)
{
    // Multiplied across rather than divided, so nothing is rounded: for 80 % of £1.00, £0.80 gives
    // 800000 >= 800000 and passes, £0.7999 gives 799900 and does not.
    return __int128(part.tenThousandths()) * 100 >= __int128(whole.tenThousandths()) * percent;
}

QList<CostsSummary::Total::Other> CostsSummary::Total::amounts() const
{
    // `calls` counts every currency, so the calls in pounds are what is left: 3 calls with 1 in
    // euros leave 2. An empty total still gives one entry in pounds, with no calls.
    qsizetype inPounds = calls;
    for (const Other &other : others)
        inPounds -= other.calls;
    QList<Other> amounts;
    if (inPounds > 0 || others.isEmpty())
        amounts.append({Currency(), cost, inPounds});
    return amounts + others;
}

Money CostsSummary::Total::costIn(const Currency &currency) const
{
    if (currency.isPounds())
        return cost;
    // Matched by symbol alone, as add() does, since the decimals of an entry can grow. A currency
    // not met costs nothing.
    for (const Other &other : others)
        if (other.currency.symbol == currency.symbol)
            return other.cost;
    return {};
}

QString CostsSummary::Total::text() const
{
    QStringList parts;
    for (const Other &amount : amounts()) {
        const QString shown = amount.currency.shown(amount.cost);
        parts << (amount.calls == 1
                      ? QCoreApplication::translate("CostsSummary", "%1 (1 call)").arg(shown)
                      : QCoreApplication::translate("CostsSummary", "%1 (%2 calls)").arg(shown).arg(amount.calls));
    }
    return parts.join(QStringLiteral("; "));
}

QString CostsSummary::estimateText() const
{
    QStringList parts;
    // `monthEstimate` holds pounds only; other currencies are worked out here, so `today` and
    // `period` must be set first. The leading :: reaches the function that the member of the same
    // name hides.
    for (const Total::Other &amount : thisMonth.amounts())
        parts << amount.currency.shown(amount.currency.isPounds() ? monthEstimate
                                                                  : ::monthEstimate(amount.cost, today, period));
    return parts.join(QStringLiteral("; "));
}

QString CostsSummary::Total::onlineText() const
{
    // To the nearest minute: 534 s is 9 min, not 8.
    const qint64 minutes = secondsOnline / 60 + (secondsOnline % 60 >= 30 ? 1 : 0);
    // The minutes are split after rounding, so 3599 s is "1 h 0 min" and never 60 minutes beside
    // the hours.
    const QString time =
        minutes >= 60
            ? QCoreApplication::translate("CostsSummary", "%1 h %2 min online").arg(minutes / 60).arg(minutes % 60)
            : QCoreApplication::translate("CostsSummary", "%1 min online").arg(minutes);
    if (lengthUnknown == 0)
        return time;
    return lengthUnknown == 1 ? QCoreApplication::translate("CostsSummary", "%1, 1 call of unknown length").arg(time)
                              : QCoreApplication::translate("CostsSummary", "%1, %2 calls of unknown length")
                                    .arg(time)
                                    .arg(lengthUnknown);
}

QString CostsSummary::Total::textWithTimeOnline() const
{
    return text() + QStringLiteral(", ") + onlineText();
}

Money monthEstimate(Money soFar, QDate today, const BillPeriod &month)
{
    // Rounded half away from zero, as every amount in Tolvane is.
    const __int128 scaled = __int128(soFar.tenThousandths()) * month.days();
    // Today counts as a day gone, so the first day divides by 1. A date before the month is held
    // at 1 too.
    const int days = std::max(1, int(month.first.daysTo(today)) + 1);
    __int128 estimate = scaled / days;
    const __int128 rest = scaled % days;
    // £0.0001 on day 2 of 31 is 31 / 2 = 15, rest 1; twice the rest reaches 2, so it becomes 16.
    // The rest has the sign of `scaled`, hence the two signs here.
    if (2 * (rest < 0 ? -rest : rest) >= days)
        estimate += scaled < 0 ? -1 : 1;
    if (estimate > std::numeric_limits<qint64>::max())
        estimate = std::numeric_limits<qint64>::max();
    if (estimate < std::numeric_limits<qint64>::min())
        estimate = std::numeric_limits<qint64>::min();
    return Money::fromTenThousandths(qint64(estimate));
}

namespace {

void addTo(CostsSummary::Total &total, const CallLog::Call &call, std::optional<qint64> seconds, qint64 bytes)
{
    total.add(call.currency, call.cost, seconds, bytes);
}

} // namespace

void CostsSummary::Total::add(const Currency &currency, Money amount, std::optional<qint64> seconds, qint64 bytes)
{
    if (__builtin_add_overflow(bytesCarried, bytes, &bytesCarried))
        bytesCarried = std::numeric_limits<qint64>::max();
    if (currency.isPounds()) {
        cost = addedUp(cost, amount);
    } else {
        auto other = std::find_if(others.begin(), others.end(),
                                  [&](const Other &known) { return known.currency.symbol == currency.symbol; });
        // Inserting can move the list's entries, so the iterator is taken anew from insert().
        if (other == others.end())
            other = others.insert(others.end(), Other{currency, {}, 0});
        // The most decimals met are kept, so that an earlier, coarser call does not shorten how
        // later amounts are shown.
        other->currency.decimals = std::max(other->currency.decimals, currency.decimals);
        other->cost = addedUp(other->cost, amount);
        ++other->calls;
    }
    ++calls;
    // Forged lengths of many years each stop at the largest time there is
    // rather than wrapping round to a negative one.
    if (!seconds)
        ++lengthUnknown;
    else if (__builtin_add_overflow(secondsOnline, *seconds, &secondsOnline))
        secondsOnline = std::numeric_limits<qint64>::max();
}

CostsSummary::Tally::Tally(QDate today, int firstDay)
    : m_today(today), m_yearFirst(today.year(), 1, 1), m_yearLast(today.year(), 12, 31), m_firstDay(firstDay)
{
    m_summary.period = BillPeriod::containing(today, firstDay);
    m_summary.today = today;
    m_thisMonth = m_summary.period.index();
    // Filled from 11 months back to this one, so this month is at index 11; add() relies on that
    // order.
    for (int back = 11; back >= 0; --back)
        m_summary.lastTwelveMonths.append({m_summary.period.shifted(-back), {}});
}

void CostsSummary::Tally::add(const CallLog::Call &call, std::optional<qint64> seconds, qint64 bytes)
{
    addTo(m_summary.all, call, seconds, bytes);
    const int month = BillPeriod::indexOf(call.date, m_firstDay);
    // The year goes by the calendar, the months by the bill: with a first day of 15, a call on 5
    // January is in this year but in the month begun on 15 December.
    if (call.date >= m_yearFirst && call.date <= m_yearLast)
        addTo(m_summary.thisYear, call, seconds, bytes);
    if (month == m_thisMonth)
        addTo(m_summary.thisMonth, call, seconds, bytes);
    else if (month == m_thisMonth - 1)
        addTo(m_summary.lastMonth, call, seconds, bytes);
    // A call two months back goes to 11 - 2 = 9. Later months and those over eleven back have no
    // place here and would index outside the list; they still count in `all`.
    if (month <= m_thisMonth && month > m_thisMonth - 12)
        addTo(m_summary.lastTwelveMonths[11 - (m_thisMonth - month)].total, call, seconds, bytes);
}

CostsSummary CostsSummary::Tally::result() const
{
    // Works on a copy, so calls can still be added afterwards and a new result taken.
    CostsSummary summary = m_summary;
    summary.monthEstimate = ::monthEstimate(summary.thisMonth.cost, m_today, summary.period);
    return summary;
}

CostsSummary CostsSummary::of(const QList<CallLog::Call> &calls, QDate today, int firstDay)
{
    Tally tally(today, firstDay);
    // Only the calls are known here, so each counts as one of unknown length.
    for (const CallLog::Call &call : calls)
        tally.add(call);
    return tally.result();
}
