#include "calllog/costssummary.h"

#include "foundations/textfiles.h"

#include <QFile>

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

namespace {

struct Scan
{
    qsizetype unreadable = 0;
    bool ok = false;
    qint64 tooLarge = 0;
};

// Hands each call in the log to `onCall`, reading the file through a memory
// map where it can (a log of a million calls is read without copying it),
// by the same record splitter and parser as everything else.
template<typename OnCall>
Scan scanLog(const QDir &folder, OnCall &&onCall)
{
    Scan scan;
    QFile file;
    if (!TextFiles::openExisting(folder, CallLog::FileName, file))
        return scan;
    const qint64 size = file.size();
    if (size > CallLog::MostBytesShown) {
        scan.tooLarge = size;
        return scan;
    }
    QByteArray read;
    QByteArrayView bytes;
    if (size > 0) {
        if (const uchar *mapped = file.map(0, size))
            bytes = QByteArrayView(reinterpret_cast<const char *>(mapped), size);
        else
            bytes = read = file.read(size);
    }
    scan.ok = bytes.size() == size;
    CallLog::splitRecords(bytes, scan.ok, [&](qint64 start, qint64 length) {
        if (const std::optional<CallLog::Call> call = CallLog::parseRecord(bytes.sliced(start, length)))
            onCall(*call);
        else
            ++scan.unreadable;
    });
    return scan;
}

} // namespace

LoggedCalls readLoggedCalls(const QDir &folder)
{
    LoggedCalls logged;
    const Scan scan = scanLog(folder, [&](const CallLog::Call &call) { logged.calls.append(call); });
    logged.unreadable = scan.unreadable;
    logged.ok = scan.ok;
    logged.tooLarge = scan.tooLarge;
    return logged;
}

SummaryOfLog summarizeLog(const QDir &folder, QDate today)
{
    CostsSummary::Tally tally(today);
    const Scan scan = scanLog(folder, [&](const CallLog::Call &call) { tally.add(call); });
    return {tally.result(), scan.unreadable, scan.ok, scan.tooLarge};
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

void addTo(CostsSummary::Total &total, Money cost)
{
    total.cost = addedUp(total.cost, cost);
    ++total.calls;
}

int monthIndex(QDate date)
{
    return date.year() * 12 + date.month() - 1;
}

} // namespace

CostsSummary::Tally::Tally(QDate today) : m_today(today), m_thisMonth(monthIndex(today))
{
    const QDate firstOfThisMonth(today.year(), today.month(), 1);
    for (int back = 11; back >= 0; --back)
        m_summary.lastTwelveMonths.append({firstOfThisMonth.addMonths(-back), {}});
}

void CostsSummary::Tally::add(const CallLog::Call &call)
{
    addTo(m_summary.all, call.cost);
    const int month = monthIndex(call.date);
    if (call.date.year() == m_today.year())
        addTo(m_summary.thisYear, call.cost);
    if (month == m_thisMonth)
        addTo(m_summary.thisMonth, call.cost);
    else if (month == m_thisMonth - 1)
        addTo(m_summary.lastMonth, call.cost);
    if (month <= m_thisMonth && month > m_thisMonth - 12)
        addTo(m_summary.lastTwelveMonths[11 - (m_thisMonth - month)].total, call.cost);
}

CostsSummary CostsSummary::Tally::result() const
{
    CostsSummary summary = m_summary;
    summary.monthEstimate = ::monthEstimate(summary.thisMonth.cost, m_today);
    return summary;
}

CostsSummary CostsSummary::of(const QList<CallLog::Call> &calls, QDate today)
{
    Tally tally(today);
    for (const CallLog::Call &call : calls)
        tally.add(call);
    return tally.result();
}
