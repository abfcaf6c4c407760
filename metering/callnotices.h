#pragma once

#include "metering/callmeter.h"
#include "spending/monthlimits.h"
#include "spending/prepaidbalance.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What Tolvane tells the user during a call before money runs away, each
// notice once: every full hour of a call, five minutes before a dearer rate
// comes into force, and where asked, before a new unit is paid. (The
// limits' notices are LimitNotices'.)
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
        UnitSoon,
        HangUpSoon,
        HangUpFailed,
        BalanceLow,
        BalanceUsedUp,
        BalanceExpiring
    };
    struct Notice
    {
        Kind kind;
        QString title;
        QString text;
    };

    // The limits' notices, as they are sent beside the call's own.
    static QList<Notice> ofLimits(const QList<LimitNotices::Notice> &told);
    // The prepaid balance's, likewise.
    static QList<Notice> ofBalance(const QList<Prepaid::Notice> &told);

    // At Start: the hours and the dearer rate are told afresh for the new call.
    void startCall();
    // Each tick: the notices now due.
    QList<Notice> due(const CallMeter &meter, const QDateTime &now);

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
    int m_hoursTold = 0;
    QDateTime m_dearerTold;
    QDateTime m_unitTold;
};
