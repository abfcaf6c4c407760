#pragma once

#include "metering/callmeter.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What Tolvane tells the user during a call before money runs away, each
// notice once: this month's calls reaching 80 % and then 100 % of the
// monthly limit (once a month), every full hour of a call, and five minutes
// before a dearer rate comes into force; and at Start, where the month is
// already past 80 % or 100 % of the limit, that. A call counts in the month
// it started, as the log counts it.
class CallNotices
{
public:
    // The connection's notices are the session's own: it started metering
    // a connection up already, or cannot watch it.
    enum class Kind {
        LimitNear,
        LimitReached,
        Hour,
        DearerRate,
        ConnectionUpAtStart,
        ConnectionNotWatched,
        FolderLost,
        UnitSoon
    };
    struct Notice
    {
        Kind kind;
        QString title;
        QString text;
    };

    // At Start: the limit (none: no limit notices), what the log holds for
    // the call's month, and how many of the month's two limit notices have gone out.
    // Amounts are told in the call's currency.
    void startCall(std::optional<Money> monthlyLimit, Money loggedThisMonth, int limitNoticesSent,
                   const Currency &currency = {});
    // The limit changed during the call: it is watched from the next tick
    // on, with what the log holds for the month and the notices gone out.
    void setLimit(std::optional<Money> monthlyLimit, Money loggedThisMonth, int limitNoticesSent,
                  const Currency &currency = {})
    {
        m_currency = currency;
        m_limit = monthlyLimit;
        m_logged = loggedThisMonth;
        m_limitNoticesSent = limitNoticesSent;
    }
    // Right after startCall: where the month's calls are already past 80 %
    // or 100 % of the limit, a notice that says so.
    QList<Notice> dueAtStart();
    // Each tick: the notices now due.
    QList<Notice> due(const CallMeter &meter, const QDateTime &now);
    int limitNoticesSent() const { return m_limitNoticesSent; }

    // The moment after `now` at which a notice may fall due other than at the
    // end of a charged minute (when the cost, and so the limit notices and
    // the hours, change): five minutes before the next change of band;
    // nothing where the tariff has no bands.
    static QDateTime nextDueBetweenMinutes(const TariffRules &rules, const QDateTime &now);

    // Where the user asks for it, a notice `secondsBefore` a new unit is
    // paid: once for each unit, and only for units longer than that (a
    // notice before every unit of a few seconds would never stop).
    // `paidAt` is when the next unit is paid, `unitSeconds` its length.
    QList<Notice> unitDue(const QDateTime &now, const QDateTime &paidAt, qint64 unitSeconds, const QString &cost,
                          int secondsBefore);
    // When that notice falls due, or nothing.
    static QDateTime unitNoticeAt(const QDateTime &paidAt, qint64 unitSeconds, int secondsBefore);

private:
    std::optional<Money> m_limit;
    Money m_logged;
    Currency m_currency;
    int m_limitNoticesSent = 0;
    int m_hoursTold = 0;
    QDateTime m_dearerTold;
    QDateTime m_unitTold;
};
