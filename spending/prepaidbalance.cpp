/*
 * Replays calls against prepaid top-ups to find what is left, puts the result into words and
 * decides when to tell the user. PrepaidSpending gathers the top-ups, the log's calls, the owed
 * calls and the running one, and balanceOf turns them into a Balance; the texts and BalanceNotices
 * work from that alone. BalanceNotices keeps the amount left at the last look, and needs watch to
 * give it levels before it can name one.
 */
#include "spending/prepaidbalance.h"

#include "calllog/calllog.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace {

Money less(Money a, Money b)
{
    return Money::fromTenThousandths(a.tenThousandths() - b.tenThousandths());
}

// Where the sum does not fit, a is kept as it was, so a total stops growing instead of wrapping
// round.
Money more(Money a, Money b)
{
    return a.plus(b).value_or(a);
}

// "1 Mar 2027", as the Costs Summary names days.
QString dayText(QDate day)
{
    return QLocale::c().toString(day, u"d MMM yyyy");
}

QString tr(const char *text)
{
    return QCoreApplication::translate("Prepaid", text);
}

// Wall-clock moments, as the log keeps a call's start.
bool beganBefore(const CallMoment &added, const CallRecord &call)
{
    return added.date < call.date || (added.date == call.date && added.timeOfDay <= call.startTime);
}

} // namespace

namespace Prepaid {

QString Balance::text() const
{
    QString text = tr("%1 left").arg(currency.shown(left));
    if (nextExpiry.isValid())
        text += tr(" (%1 of it to be spent by %2)").arg(currency.shown(expiringNext), dayText(nextExpiry));
    if (pastIt > Money())
        text += tr("; %1 spent past it").arg(currency.shown(pastIt));
    return text;
}

QString Balance::topUpText(const TopUpState &state, const Currency &currency)
{
    const TopUp &topUp = state.topUp;
    const QString until = !topUp.expires.isValid() ? tr("no expiry")
                          : state.expired          ? tr("expired after %1").arg(dayText(topUp.expires))
                                                   : tr("to be spent by %1").arg(dayText(topUp.expires));
    const QString left = state.expired && state.left > Money() ? tr("%1 lost").arg(currency.shown(state.left))
                                                               : tr("%1 left").arg(currency.shown(state.left));
    return tr("%1 topped up on %2, %3: %4 spent, %5")
        .arg(currency.shown(topUp.amount), dayText(topUp.added.date), until, currency.shown(state.spent), left);
}

QList<CallRecord> loggedSince(const QDir &folder, QDate first)
{
    QList<CallRecord> calls;
    CallLog::WholeLog(folder).forEachRecord([&](QByteArrayView text, bool) {
        if (const std::optional<CallRecord> call = CallLog::parseRecord(text); call && call->date >= first)
            calls.append(*call);
    });
    return calls;
}

// Takes the earliest date whatever the list's order. PrepaidSpending passes top-ups of all
// currencies, since the calls it keeps must serve a question in any of them.
QDate firstDay(const QList<TopUp> &topUps)
{
    QDate first;
    for (const TopUp &topUp : topUps)
        if (!first.isValid() || topUp.added.date < first)
            first = topUp.added.date;
    return first;
}

QStringList Balance::lines(const QString &indent) const
{
    if (!any())
        return {};
    QStringList lines{tr("Prepaid balance: %1").arg(text())};
    for (const TopUpState &state : topUps)
        lines << indent + topUpText(state, currency);
    return lines;
}

// Top-ups are emptied in list order, so the order of calls decides which one pays. With 10.00 and
// 20.00 both recorded before a call costing 12.00, the first gives 10.00 and is empty, the second
// gives 2.00 and keeps 18.00.
Balance balanceOf(const QList<TopUp> &topUps, const QList<CallRecord> &calls, const Currency &currency, QDate today)
{
    Balance balance;
    balance.currency = currency;
    for (const TopUp &topUp : topUps)
        if (topUp.currency.symbol == currency.symbol)
            balance.topUps.append({topUp, Money(), topUp.amount, false});
    if (balance.topUps.isEmpty())
        return balance;
    for (const CallRecord &call : calls) {
        // The front top-up is taken as the earliest in this currency. A call begun before it is
        // left out altogether, or it would end up in pastIt.
        if (call.currency.symbol != currency.symbol || !beganBefore(balance.topUps.front().topUp.added, call))
            continue;
        // Owed and running calls are brought to the log's amount too, so the balance does not
        // shift when such a call goes into the log.
        Money owed = CallLog::asLogged(call.cost, call.currency);
        for (TopUpState &from : balance.topUps) {
            if (owed <= Money())
                break;
            // Expiry is judged by the call's date, not today's: a call made in time still draws on
            // a top-up that has expired since.
            if (from.left <= Money() || !beganBefore(from.topUp.added, call) || !from.topUp.spendableOn(call.date))
                continue;
            const Money taken = std::min(owed, from.left);
            from.left = less(from.left, taken);
            from.spent = more(from.spent, taken);
            owed = less(owed, taken);
        }
        if (owed > Money())
            balance.pastIt = more(balance.pastIt, owed);
    }
    // An expired top-up keeps its own left, which topUpText shows as lost, but adds nothing to the
    // balance.
    for (TopUpState &state : balance.topUps) {
        state.expired = !state.topUp.spendableOn(today);
        if (state.expired)
            continue;
        balance.left = more(balance.left, state.left);
        const QDate expires = state.topUp.expires;
        if (!expires.isValid() || state.left <= Money())
            continue;
        // Top-ups sharing the nearest last day are summed: 5.00 and 3.00 that end together give
        // 8.00, and 20.00 ending later is not counted in it.
        if (!balance.nextExpiry.isValid() || expires < balance.nextExpiry) {
            balance.nextExpiry = expires;
            balance.expiringNext = state.left;
        } else if (expires == balance.nextExpiry) {
            balance.expiringNext = more(balance.expiringNext, state.left);
        }
    }
    return balance;
}

void BalanceNotices::watch(QList<Money> levels, int daysBeforeExpiry)
{
    // Ascending order lets both due methods take the first match as the lowest level.
    std::sort(levels.begin(), levels.end());
    m_levels = levels;
    m_daysBeforeExpiry = daysBeforeExpiry;
    // With no last amount, the next due only sets a new mark, so a level already passed is not
    // told in the middle of a call.
    m_lastLeft.reset();
}

Notice BalanceNotices::levelNotice(const Balance &balance, std::optional<Money> level)
{
    const Currency &currency = balance.currency;
    if (!level) {
        QString text = tr("Your prepaid balance is used up: %1 left.").arg(currency.shown(balance.left));
        if (balance.pastIt > Money())
            text += tr(" Calls have spent %1 past it.").arg(currency.shown(balance.pastIt));
        return {true, false, tr("Prepaid balance used up"), text};
    }
    return {false, false, tr("Prepaid balance low"),
            tr("%1 of your prepaid balance is left, below the %2 you set.")
                .arg(currency.shown(balance.left), currency.shown(*level))};
}

// Compares with the levels directly and not with the last look, so a balance that stays low is
// told again at each start.
QList<Notice> BalanceNotices::dueAtStart(const Balance &balance, QDate today)
{
    QList<Notice> due;
    if (!balance.any())
        return due;
    m_lastLeft = balance.left;
    if (balance.left <= Money()) {
        due.append(levelNotice(balance, std::nullopt));
    } else {
        const auto below =
            std::find_if(m_levels.cbegin(), m_levels.cend(), [&](Money level) { return balance.left < level; });
        if (below != m_levels.cend())
            due.append(levelNotice(balance, *below));
    }
    if (m_daysBeforeExpiry > 0 && balance.nextExpiry.isValid() && m_expiryToldOn != today) {
        const qint64 days = today.daysTo(balance.nextExpiry);
        // With daysBeforeExpiry at 3, the notice comes when 2, 1 or 0 days remain.
        if (days >= 0 && days < m_daysBeforeExpiry) {
            m_expiryToldOn = today;
            const QString when = days == 0   ? tr("today is its last day")
                                 : days == 1 ? tr("tomorrow is its last day")
                                             : tr("its last day is in %1 days").arg(days);
            due.append({false, true, tr("Prepaid balance expires soon"),
                        tr("%1 of your prepaid balance is to be spent by %2 (%3), or it is lost.")
                            .arg(balance.currency.shown(balance.expiringNext), dayText(balance.nextExpiry), when)});
        }
    }
    return due;
}

QList<Notice> BalanceNotices::due(const Balance &balance)
{
    QList<Notice> due;
    if (!balance.any())
        return due;
    const Money before = m_lastLeft.value_or(balance.left);
    m_lastLeft = balance.left;
    // Only a fall is told, so a balance that stays at zero is not told twice. After a rise
    // m_lastLeft has moved up too, and passing the same level again counts anew.
    if (balance.left >= before)
        return due;
    if (balance.left <= Money()) {
        due.append(levelNotice(balance, std::nullopt));
        return due;
    }
    // The lowest level passed: two passed between two looks are told as one.
    const auto passed = std::find_if(m_levels.cbegin(), m_levels.cend(),
                                     [&](Money level) { return balance.left < level && before >= level; });
    if (passed != m_levels.cend())
        due.append(levelNotice(balance, *passed));
    return due;
}

} // namespace Prepaid

Prepaid::Balance PrepaidSpending::balance(const Currency &currency, QDate today,
                                          const std::optional<CallRecord> &running) const
{
    const QList<TopUp> topUps = TopUps::read(m_folder).topUps;
    const bool any = std::any_of(topUps.cbegin(), topUps.cend(),
                                 [&](const TopUp &topUp) { return topUp.currency.symbol == currency.symbol; });
    if (!any)
        return Prepaid::balanceOf({}, {}, currency, today);
    if (!m_calls)
        m_calls = Prepaid::loggedSince(m_folder, Prepaid::firstDay(topUps));
    // The running call goes last, so it takes only what the calls before it have left in the
    // top-ups.
    QList<CallRecord> calls = *m_calls + m_pending.owed();
    if (running)
        calls.append(*running);
    return Prepaid::balanceOf(topUps, calls, currency, today);
}

// Where the log has not been read yet nothing is added: the coming read finds these calls there,
// and adding them here would count them twice.
void PrepaidSpending::logged(const QList<CallRecord> &calls)
{
    if (m_calls)
        *m_calls += calls;
}
