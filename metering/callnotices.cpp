/*
 * Works out which notices are due during a call and words them, but sends nothing: CallSession
 * emits the lists it is given. startCall clears the memory of what has been told; due and unitDue
 * then compare the meter and the wall clock with that memory, so that repeated ticks do not repeat
 * a notice. The static functions turn limit and balance notices into the common form, or give the
 * moments from which the session times its wakes.
 */
#include "metering/callnotices.h"

#include "calllog/costssummary.h"

#include <QCoreApplication>

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

namespace {

// Shared by nextDueBetweenMinutes and due: the wake planned by the one must fall inside the window
// the other accepts.
constexpr qint64 DearerNoticeSeconds = 5 * 60;

QString tr(const char *text)
{
    return QCoreApplication::translate("CallNotices", text);
}

// A time as the user's locale writes it, in hours and minutes alone: "08:00".
QString hoursAndMinutes(QTime time)
{
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Takes the seconds out together with the separator before them, so "h:mm:ss AP" becomes "h:mm
    // AP".
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    format.remove(seconds);
    return locale.toString(time, format);
}

} // namespace

QList<CallNotices::Notice> CallNotices::ofLimits(const QList<LimitNotices::Notice> &told)
{
    QList<Notice> notices;
    for (const LimitNotices::Notice &notice : told)
        notices.append({notice.reached ? Kind::LimitReached : Kind::LimitNear, notice.title, notice.text});
    return notices;
}

QList<CallNotices::Notice> CallNotices::ofBalance(const QList<Prepaid::Notice> &told)
{
    QList<Notice> notices;
    // The order decides where both flags are set: a balance used up is told as that, not as
    // expiring.
    for (const Prepaid::Notice &notice : told)
        notices.append({notice.used     ? Kind::BalanceUsedUp
                        : notice.expiry ? Kind::BalanceExpiring
                                        : Kind::BalanceLow,
                        notice.title, notice.text});
    return notices;
}

void CallNotices::startCall()
{
    // A call begun in the same five minutes as the last one would otherwise match m_dearerTold and
    // hear nothing of the change.
    m_hoursTold = 0;
    m_dearerTold = {};
    m_unitTold = {};
}

QDateTime CallNotices::nextDueBetweenMinutes(const TariffRules &rules, const QDateTime &now)
{
    QDateTime change = rules.nextBandChange(now);
    // Inside the window this change's notice moment has come already, so the change after it is
    // taken: at 17:57, with changes at 18:00 and 22:00, the answer is 21:55, not 17:55.
    if (change.isValid() && now.secsTo(change) <= DearerNoticeSeconds)
        change = rules.nextBandChange(change);
    return change.isValid() ? change.addSecs(-DearerNoticeSeconds) : QDateTime();
}

QList<CallNotices::Notice> CallNotices::due(const CallMeter &meter, const QDateTime &now)
{
    QList<Notice> notices;
    if (!meter.isRunning())
        return notices;
    const int hours = meter.minutesCharged() / 60;
    if (hours > m_hoursTold) {
        m_hoursTold = hours;
        // The plural text has its hours filled in first, which leaves the cost as the one open
        // place in either text for the last arg.
        notices.append({Kind::Hour, tr("Call still running"),
                        (hours == 1 ? tr("Your call is still running: 1 hour so far, costing %1.")
                                    : tr("Your call is still running: %1 hours so far, costing %2.").arg(hours))
                            .arg(meter.tariff().currency.shown(meter.cost()))});
    }

    // The prices are compared only in the last minutes before a change of
    // band, and only where the call's units are still paid by the band.
    const TariffRules &rules = meter.rulesAt(now);
    const QDateTime change = rules.nextBandChange(now);
    if (rules.bandAtStart || !change.isValid() || now.secsTo(change) > DearerNoticeSeconds || change == m_dearerTold)
        return notices;
    const Money after = meter.rateAt(change);
    const PriceBand *band = meter.bandAt(change);
    if (after > meter.rateAt(now)) {
        // Set only for a dearer price; a change to a cheaper one is compared again at each call
        // and stays silent.
        m_dearerTold = change;
        const QString at = hoursAndMinutes(change.time());
        const Currency &currency = meter.tariff().currency;
        const QString name = band ? band->name : tr("price where no band is in force");
        // A minute's price is said as it always was; any other unit says its length.
        const QString text = rules.unitSeconds == 60 && currency.isPounds()
                                 ? tr("The %1 of %2 a minute begins at %3.").arg(name, after.shortForm(), at)
                                 : tr("The %1 of %2 a unit of %3 s begins at %4.")
                                       .arg(name, currency.exact(after))
                                       .arg(rules.unitSeconds)
                                       .arg(at);
        notices.append({Kind::DearerRate, tr("Dearer rate at %1").arg(at), text});
    }
    return notices;
}

QDateTime CallNotices::unitNoticeAt(const QDateTime &paidAt, qint64 unitSeconds, int secondsBefore)
{
    // A unit exactly as long as the notice gets none either.
    if (secondsBefore <= 0 || unitSeconds <= secondsBefore || !paidAt.isValid())
        return {};
    return paidAt.addSecs(-secondsBefore);
}

QList<CallNotices::Notice> CallNotices::unitDue(const QDateTime &now, const QDateTime &paidAt, qint64 unitSeconds,
                                                const QString &cost, int secondsBefore)
{
    // For a unit paid at 12:01:00 and 10 seconds' notice, the window runs from 12:00:49.5 until
    // just before 12:01:00.
    const QDateTime at = unitNoticeAt(paidAt, unitSeconds, secondsBefore);
    // A wake a little early for it, by the wall clock, is in time.
    if (!at.isValid() || now.msecsTo(at) > 500 || now >= paidAt || paidAt == m_unitTold)
        return {};
    m_unitTold = paidAt;
    // Counted from now, not taken from secondsBefore, so a late wake at 12:00:53 says 7 seconds.
    const qint64 left = now.secsTo(paidAt);
    return {{Kind::UnitSoon, left == 1 ? tr("A new unit in 1 second") : tr("A new unit in %1 seconds").arg(left),
             tr("The next unit, of %1, is paid at %2.").arg(cost, paidAt.time().toString(u"HH:mm:ss"))}};
}
