#include "metering/callnotices.h"

#include "calllog/costssummary.h"
#include "metering/tariff.h"

#include <QCoreApplication>

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>

namespace {

constexpr qint64 DearerNoticeSeconds = 5 * 60;

QString tr(const char *text)
{
    return QCoreApplication::translate("CallNotices", text);
}

QString bandName(TariffBand band)
{
    switch (band) {
    case TariffBand::Standard:
        return tr("standard rate");
    case TariffBand::Evening:
        return tr("evening rate");
    case TariffBand::Weekend:
        return tr("weekend rate");
    }
    return {};
}

// A time as the user's locale writes it, in hours and minutes alone: "08:00".
QString hoursAndMinutes(QTime time)
{
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    format.remove(seconds);
    return locale.toString(time, format);
}

} // namespace

void CallNotices::startCall(std::optional<Money> monthlyLimit, Money loggedThisMonth, int limitNoticesSent)
{
    setLimit(monthlyLimit, loggedThisMonth, limitNoticesSent);
    m_hoursTold = 0;
    m_dearerTold = {};
}

QDateTime CallNotices::nextDueBetweenMinutes(const QDateTime &now)
{
    QDateTime change = nextBandChange(now);
    if (now.secsTo(change) <= DearerNoticeSeconds)
        change = nextBandChange(change);
    return change.addSecs(-DearerNoticeSeconds);
}

QList<CallNotices::Notice> CallNotices::dueAtStart()
{
    if (!m_limit || *m_limit <= Money())
        return {};
    // Told at every Start: this call adds to a month already past them.
    // The notices of reaching them this month are then due no more.
    if (atLeastPercent(m_logged, *m_limit, 100)) {
        m_limitNoticesSent = 2;
        return {{Kind::LimitReached, tr("Monthly limit reached"),
                 tr("Before this call, this month's calls had already cost %1, past your monthly limit of %2.")
                     .arg(m_logged.twoDecimalForm(), m_limit->twoDecimalForm())}};
    }
    if (atLeastPercent(m_logged, *m_limit, 80)) {
        m_limitNoticesSent = std::max(m_limitNoticesSent, 1);
        return {{Kind::LimitNear, tr("Monthly limit nearly reached"),
                 tr("Before this call, this month's calls had already cost %1, over 80\u00a0% of your monthly limit "
                    "of %2.")
                     .arg(m_logged.twoDecimalForm(), m_limit->twoDecimalForm())}};
    }
    return {};
}

QList<CallNotices::Notice> CallNotices::due(const CallMeter &meter, const QDateTime &now)
{
    QList<Notice> notices;
    if (!meter.isRunning())
        return notices;
    if (m_limit && *m_limit > Money()) {
        const Money month = addedUp(m_logged, meter.cost());
        if (m_limitNoticesSent < 2 && atLeastPercent(month, *m_limit, 100)) {
            m_limitNoticesSent = 2;
            notices.append({Kind::LimitReached, tr("Monthly limit reached"),
                            tr("This month's calls have reached your monthly limit of %1: %2 so far.")
                                .arg(m_limit->twoDecimalForm(), month.twoDecimalForm())});
        } else if (m_limitNoticesSent < 1 && atLeastPercent(month, *m_limit, 80)) {
            m_limitNoticesSent = 1;
            notices.append({Kind::LimitNear, tr("Monthly limit nearly reached"),
                            tr("This month's calls have cost %1 so far, 80\u00a0% of your monthly limit of %2.")
                                .arg(month.twoDecimalForm(), m_limit->twoDecimalForm())});
        }
    }

    const int hours = meter.minutesCharged() / 60;
    if (hours > m_hoursTold) {
        m_hoursTold = hours;
        notices.append({Kind::Hour, tr("Call still running"),
                        (hours == 1 ? tr("Your call is still running: 1 hour so far, costing %1.")
                                    : tr("Your call is still running: %1 hours so far, costing %2.").arg(hours))
                            .arg(meter.cost().twoDecimalForm())});
    }

    // The rates are compared only in the last minutes before a change.
    const QDateTime change = nextBandChange(now);
    if (now.secsTo(change) > DearerNoticeSeconds || change == m_dearerTold)
        return notices;
    const Money after = meter.rateAt(change);
    if (after > meter.rateAt(now)) {
        m_dearerTold = change;
        const QString at = hoursAndMinutes(change.time());
        notices.append(
            {Kind::DearerRate, tr("Dearer rate at %1").arg(at),
             tr("The %1 of %2 a minute begins at %3.").arg(bandName(meter.bandAt(change)), after.shortForm(), at)});
    }
    return notices;
}
