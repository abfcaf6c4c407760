/*
 * Prices calls one after another on the tariff it was given, keeping for each bill month the
 * seconds and bytes used by the calls so far. summarize() reads a folder's log, joins each record
 * with its details and passes it through costOf(), so both feed the same running figures. These
 * are not cleared, so a summary starts from nought only on an object that has costed nothing yet.
 */
#include "calllog/recosting.h"

#include "calllog/calllog.h"

#include <QTimeZone>

#include <algorithm>

Recosting::Recosting(const Tariff &tariff, const Holidays &holidays, int billFirstDay)
    : m_tariff(tariff), m_holidays(holidays), m_billFirstDay(billFirstDay)
{
    const QTimeZone local = QTimeZone::systemTimeZone();
    const QDateTime from(QDate(1990, 1, 1), QTime(0, 0), Qt::UTC);
    for (const QTimeZone::OffsetData &change : local.transitions(from, QDateTime::currentDateTimeUtc().addYears(2)))
        m_changes.append(change.atUtc.toSecsSinceEpoch());
}

std::optional<CallCost> Recosting::costOf(const std::optional<CallDetails> &whole)
{
    if (!whole)
        return std::nullopt;
    // At the call's own offset; on the local clock where the local clock
    // changed its offset during the call, so that the change is seen.
    QDateTime start = whole->start.toDateTime();
    const qint64 begins = start.toSecsSinceEpoch();
    // A change at the very second the call began is not during it, one at its last second is: from
    // 1000 for 60 seconds, 1060 counts and 1000 does not.
    const auto change = std::upper_bound(m_changes.cbegin(), m_changes.cend(), begins);
    if (change != m_changes.cend() && *change <= begins + whole->seconds) {
        // A call kept at an offset other than the local one stays at its own.
        if (const QDateTime local = start.toLocalTime(); local.offsetFromUtc() == whole->start.offset)
            start = local;
    }
    Used &used = m_used[BillPeriod::containing(whole->start.date, m_billFirstDay).first];
    const qint64 bytes = whole->bytesCarried();
    // The call is charged on what was used before it, and added only afterwards.
    const CallCost cost = ::costOf(m_tariff, {start, whole->seconds, bytes, used.seconds, used.bytes}, m_holidays);
    used.seconds += whole->seconds;
    used.bytes += bytes;
    return cost;
}

Recosting::Summary Recosting::summarize(const QDir &folder, QDate today)
{
    Summary summary;
    const CallLog::WholeLog log(folder);
    if (!log.ok() || log.tooLarge() > 0) {
        summary.ok = false;
        return summary;
    }
    CallDetailsOfLog details(folder);
    const BillPeriod month = BillPeriod::containing(today, m_billFirstDay);
    const BillPeriod lastMonth = month.previous();
    bool lineCounted = false;
    log.forEachRecord([&](QByteArrayView record, bool startsLine) {
        if (startsLine)
            lineCounted = false;
        const std::optional<CallLog::Call> call = CallLog::parseRecord(record);
        if (!call) {
            // A line may hold several records; it counts once here however many of them fail.
            if (!std::exchange(lineCounted, true))
                ++summary.leftOut;
            return;
        }
        // Costed once for all the periods, since costOf() adds to the used allowance each time.
        const std::optional<CallCost> cost = costOf(details.take(*call));
        const auto add = [&cost](Total &total) {
            ++total.calls;
            if (!cost) {
                ++total.notCosted;
            } else if (const std::optional<Money> sum = total.cost.plus(cost->total); sum && !cost->overflowed) {
                total.cost = *sum;
            } else {
                total.cost = Tariff::LargestCost;
                total.overflowed = true;
            }
        };
        add(summary.all);
        if (call->date.year() == today.year())
            add(summary.thisYear);
        if (month.contains(call->date))
            add(summary.thisMonth);
        else if (lastMonth.contains(call->date))
            add(summary.lastMonth);
    });
    return summary;
}
