/*
 * Sets what a bill month has used against its limits of money, minutes and megabytes, and words
 * the result for display and for notices. Comparisons are made on whole numbers in each measure's
 * finest unit, so rounding in the shown text never decides whether a limit is reached. In
 * LimitNotices, watch() must come first: it stores the limits, the use before the call and the
 * counts of notices sent. dueAtStart() then judges that earlier use, and due() the totals it is
 * handed; both raise the shared counts, which the caller reads back through sent().
 */
#include "spending/monthlimits.h"

#include "calllog/costssummary.h"

#include <QCoreApplication>

#include <algorithm>

namespace MonthLimits {

namespace {

// A free function has no class to take a translation context from, so it is fixed here and has to
// match the one in the translation files. An n of -1 means no plural form.
QString tr(const char *text, const char *comment = nullptr, int n = -1)
{
    return QCoreApplication::translate("MonthLimits", text, comment, n);
}

// Tenths of a megabyte, rounded down: "120.5".
QString megabytes(qint64 bytes)
{
    // Bytes are cut to tenths before the text is made: 120,567,890 / 100,000 is 1205, shown as
    // "120.5". A negative count is shown as "0.0".
    const qint64 tenths = std::max<qint64>(0, bytes) / (BytesPerMegabyte / 10);
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

QString minutesShown(qint64 minutes)
{
    return minutes == 1 ? tr("1 minute") : tr("%1 minutes").arg(minutes);
}

// The product is taken in 128 bits, as a large byte count times 100 could overflow 64. A limit of
// nought or less gives 0 instead of a division by zero. The result is rounded down, 599 of 600
// being 99, and goes above 100 once the limit is passed.
qint64 percentOf(qint64 used, qint64 whole)
{
    return whole <= 0 ? 0 : qint64(__int128(std::max<qint64>(0, used)) * 100 / whole);
}

// The limit of `measure` and what is used of it, in its finest unit (ten-thousandths, seconds, bytes).
std::pair<qint64, qint64> inFinestUnit(Measure measure, const Limits &limits, const Used &used)
{
    // A limit that is not set comes back as 0, which atLeast() takes as no limit. Both halves of
    // the pair must be in the same unit, so a limit of 600 minutes becomes 36,000 seconds.
    switch (measure) {
    case Measure::Money:
        return {limits.money ? limits.money->tenThousandths() : 0, used.money.tenThousandths()};
    case Measure::Minutes:
        return {limits.minutes ? *limits.minutes * 60 : 0, used.seconds};
    case Measure::Megabytes:
        return {limits.megabytes ? *limits.megabytes * BytesPerMegabyte : 0, used.bytes};
    }
    return {0, 0};
}

// `left` is in the finest unit, not the one shown. With 30 seconds left the pace still reads "0
// minutes", and "nothing left" appears only when the last second is gone.
QString paceText(const QString &perDay, qint64 left, int daysLeft)
{
    if (left <= 0)
        return tr("nothing left");
    return daysLeft == 1 ? tr("%1 for today, the last day").arg(perDay)
                         : tr("%1 a day for the %2 days left").arg(perDay).arg(daysLeft);
}

} // namespace

// Not translated, unlike text(), so a key stays the same in every language.
QString Status::key() const
{
    switch (measure) {
    case Measure::Money:
        return QStringLiteral("money");
    case Measure::Minutes:
        return QStringLiteral("minutes");
    case Measure::Megabytes:
        return QStringLiteral("megabytes");
    }
    return {};
}

QString Status::text() const
{
    const QString name = measure == Measure::Money     ? tr("Money")
                         : measure == Measure::Minutes ? tr("Minutes online")
                                                       : tr("Megabytes");
    // Each arg() call fills the lowest numbered places still open: first %1 to %3, then %4, then
    // %5 and %6. The calls must therefore keep to this order.
    return tr("%1: %2 a month, %3 used (%4 %), %5 left: %6")
        .arg(name, limitShown, usedShown)
        .arg(percent)
        .arg(leftShown, pace);
}

// Multiplies both sides instead of dividing, so nothing is rounded. With a limit of 20.00, held as
// 200,000, 80 % is reached at exactly 160,000: 159,999 * 100 is still below 200,000 * 80. A
// missing or zero limit is never reached, so after a true result the caller may dereference that
// limit.
bool atLeast(Measure measure, const Limits &limits, const Used &used, int percent)
{
    const auto [whole, part] = inFinestUnit(measure, limits, used);
    return whole > 0 && __int128(part) * 100 >= __int128(whole) * percent;
}

QList<Status> statusOf(const Limits &limits, const Used &used, const BillPeriod &month, QDate today,
                       const Currency &currency)
{
    QList<Status> statuses;
    // Today counts too: from the 20th to the 31st is 11 days, plus 1 makes 12. It is kept at 1 or
    // more, even when today lies after the month, because it divides below.
    const int daysLeft = std::max(1, int(today.daysTo(month.last)) + 1);
    // Has the currency's decimals but not its symbol, for the fields in the limit's own unit; the
    // shown fields use `currency` itself.
    const Currency plain{QString(), currency.decimals};
    if (limits.money && *limits.money > Money()) {
        // An overspent month has nought left, not a negative amount.
        const qint64 left = std::max<qint64>(0, limits.money->tenThousandths() - used.money.tenThousandths());
        // Rounded down to what the currency shows, so that the pace keeps within.
        qint64 step = 1;
        // With 2 decimals, step becomes 100. If 11.60 is left for 12 days, 116,000 / 12 is 9,666,
        // and dividing and multiplying by 100 gives 9,600, or 0.96 a day. With 4 decimals step
        // stays 1 and nothing more is cut.
        for (int i = currency.decimals; i < 4; ++i)
            step *= 10;
        const Money perDay = Money::fromTenThousandths(left / daysLeft / step * step);
        const Money leftMoney = Money::fromTenThousandths(left);
        // Status is filled by position, so these values must follow the order of its fields.
        statuses.append({Measure::Money, plain.exact(*limits.money), plain.exact(used.money), plain.exact(leftMoney),
                         plain.exact(perDay), percentSpent(used.money, *limits.money), daysLeft,
                         currency.shown(*limits.money), currency.shown(used.money), currency.shown(leftMoney),
                         paceText(currency.shown(perDay), left, daysLeft)});
    }
    if (limits.minutes && *limits.minutes > 0) {
        const qint64 whole = *limits.minutes * 60;
        const qint64 left = std::max<qint64>(0, whole - used.seconds);
        // Seconds are shared out first and cut to minutes last: 17,280 seconds over 12 days is
        // 1,440, or 24 minutes a day.
        const qint64 perDay = left / daysLeft / 60;
        // Used and left are each rounded down, so together they can fall one short of the limit:
        // 90 seconds used of 10 minutes shows 1 used and 8 left.
        const qint64 usedMinutes = std::max<qint64>(0, used.seconds) / 60;
        statuses.append({Measure::Minutes, QString::number(*limits.minutes), QString::number(usedMinutes),
                         QString::number(left / 60), QString::number(perDay), percentOf(used.seconds, whole), daysLeft,
                         minutesShown(*limits.minutes), minutesShown(usedMinutes), minutesShown(left / 60),
                         paceText(minutesShown(perDay), left, daysLeft)});
    }
    if (limits.megabytes && *limits.megabytes > 0) {
        const qint64 whole = *limits.megabytes * BytesPerMegabyte;
        const qint64 left = std::max<qint64>(0, whole - used.bytes);
        // Divided in bytes, then cut to a tenth: 379,500,000 bytes over 12 days is 31,625,000,
        // shown as "31.6".
        const QString perDay = megabytes(left / daysLeft);
        const QString mb = QStringLiteral(" MB");
        statuses.append({Measure::Megabytes, QString::number(*limits.megabytes), megabytes(used.bytes), megabytes(left),
                         perDay, percentOf(used.bytes, whole), daysLeft, QString::number(*limits.megabytes) + mb,
                         megabytes(used.bytes) + mb, megabytes(left) + mb, paceText(perDay + mb, left, daysLeft)});
    }
    return statuses;
}

} // namespace MonthLimits

using namespace MonthLimits;

namespace {

// These texts are looked up in the context "CallNotices", not in the one tr() uses above.
QString noticeText(const char *text)
{
    return QCoreApplication::translate("CallNotices", text);
}

} // namespace

// Replaces all that was held from an earlier call. Only dueAtStart() reads `before`; due() does
// not add it, so its caller must pass totals that already include it.
void LimitNotices::watch(const Limits &limits, const Used &before, const Sent &sent, const Currency &currency)
{
    m_limits = limits;
    m_before = before;
    m_sent = sent;
    m_currency = currency;
}

QList<LimitNotices::Notice> LimitNotices::dueAtStart()
{
    QList<Notice> notices;
    // Told at every Start: this call adds to a month already past them.
    // The notices of reaching them this month are then due no more.
    for (int i = 0; i < MeasureCount; ++i) {
        // The number of a measure is also its index in m_sent, so the order of the enum's values
        // fixes what each stored count means.
        const auto measure = Measure(i);
        const bool reached = atLeast(measure, m_limits, m_before, 100);
        // The counts sent are deliberately not asked here, unlike in due().
        if (!reached && !atLeast(measure, m_limits, m_before, 80))
            continue;
        // At 85 % a count of 0 becomes 1, which leaves the 100 % notice to due(). A count already
        // at 2 is not lowered, for example when the limit has since been raised, so due() does not
        // tell of reaching it again.
        m_sent[i] = reached ? 2 : std::max(m_sent[i], 1);
        switch (measure) {
        case Measure::Money:
            notices.append(reached
                               ? Notice{true, noticeText("Monthly limit reached"),
                                        noticeText("Before this call, this month's calls had already cost %1, past "
                                                   "your monthly limit of %2.")
                                            .arg(m_currency.shown(m_before.money), m_currency.shown(*m_limits.money))}
                               : Notice{false, noticeText("Monthly limit nearly reached"),
                                        noticeText("Before this call, this month's calls had already cost %1, over "
                                                   "80\u00a0% of your monthly limit of %2.")
                                            .arg(m_currency.shown(m_before.money), m_currency.shown(*m_limits.money))});
            break;
        case Measure::Minutes:
            notices.append(reached ? Notice{true, noticeText("Limit of minutes reached"),
                                            noticeText("Before this call, this month's calls had already been "
                                                       "online %1 minutes, past your limit of %2 minutes.")
                                                .arg(m_before.seconds / 60)
                                                .arg(*m_limits.minutes)}
                                   : Notice{false, noticeText("Limit of minutes nearly reached"),
                                            noticeText("Before this call, this month's calls had already been "
                                                       "online %1 minutes, over 80\u00a0% of your limit of %2 "
                                                       "minutes.")
                                                .arg(m_before.seconds / 60)
                                                .arg(*m_limits.minutes)});
            break;
        case Measure::Megabytes:
            notices.append(reached
                               ? Notice{true, noticeText("Limit of megabytes reached"),
                                        noticeText("Before this call, this month's calls had already carried %1, past "
                                                   "your limit of %2 MB.")
                                            .arg(MonthLimits::megabytes(m_before.bytes) + QStringLiteral(" MB"))
                                            .arg(*m_limits.megabytes)}
                               : Notice{false, noticeText("Limit of megabytes nearly reached"),
                                        noticeText("Before this call, this month's calls had already carried %1, over "
                                                   "80\u00a0% of your limit of %2 MB.")
                                            .arg(MonthLimits::megabytes(m_before.bytes) + QStringLiteral(" MB"))
                                            .arg(*m_limits.megabytes)});
            break;
        }
    }
    return notices;
}

QList<LimitNotices::Notice> LimitNotices::due(const Used &now)
{
    QList<Notice> notices;
    for (int i = 0; i < MeasureCount; ++i) {
        const auto measure = Measure(i);
        // A count of 2 rules out both notices, and a count of 1 only the one at 80 %.
        const bool reached = m_sent[i] < 2 && atLeast(measure, m_limits, now, 100);
        if (!reached && !(m_sent[i] < 1 && atLeast(measure, m_limits, now, 80)))
            continue;
        // Use that jumps from below 80 % to 100 % between two calls goes straight from 0 to 2:
        // only the notice of reaching the limit is given, and the one at 80 % is skipped.
        m_sent[i] = reached ? 2 : 1;
        switch (measure) {
        case Measure::Money:
            // The two texts name the limit and the use in opposite order, so their arguments are
            // swapped as well.
            notices.append(reached ? Notice{true, noticeText("Monthly limit reached"),
                                            noticeText("This month's calls have reached your monthly limit of "
                                                       "%1: %2 so far.")
                                                .arg(m_currency.shown(*m_limits.money), m_currency.shown(now.money))}
                                   : Notice{false, noticeText("Monthly limit nearly reached"),
                                            noticeText("This month's calls have cost %1 so far, 80\u00a0% of "
                                                       "your monthly limit of %2.")
                                                .arg(m_currency.shown(now.money), m_currency.shown(*m_limits.money))});
            break;
        case Measure::Minutes:
            // Rounding down cannot make a reached limit look unreached: 36,000 seconds is the
            // first count to reach 600 minutes, and it shows as 600.
            notices.append(reached ? Notice{true, noticeText("Limit of minutes reached"),
                                            noticeText("This month's calls have reached your limit of %1 "
                                                       "minutes online: %2 minutes so far.")
                                                .arg(*m_limits.minutes)
                                                .arg(now.seconds / 60)}
                                   : Notice{false, noticeText("Limit of minutes nearly reached"),
                                            noticeText("This month's calls have been online %1 minutes so "
                                                       "far, 80\u00a0% of your limit of %2 minutes.")
                                                .arg(now.seconds / 60)
                                                .arg(*m_limits.minutes)});
            break;
        case Measure::Megabytes:
            notices.append(reached ? Notice{true, noticeText("Limit of megabytes reached"),
                                            noticeText("This month's calls have reached your limit of %1 MB: "
                                                       "%2 carried so far.")
                                                .arg(*m_limits.megabytes)
                                                .arg(MonthLimits::megabytes(now.bytes) + QStringLiteral(" MB"))}
                                   : Notice{false, noticeText("Limit of megabytes nearly reached"),
                                            noticeText("This month's calls have carried %1 so far, 80\u00a0% of "
                                                       "your limit of %2 MB.")
                                                .arg(MonthLimits::megabytes(now.bytes) + QStringLiteral(" MB"))
                                                .arg(*m_limits.megabytes)});
            break;
        }
    }
    return notices;
}
