#pragma once

#include "metering/callmeter.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What Tolvane tells the user during a call before money runs away, each
// notice once: this month's calls reaching 80 % and then 100 % of the
// monthly limit (once a month), every full hour of a call, and five minutes
// before a dearer rate comes into force. A call counts in the month it
// started, as the log counts it.
class CallNotices
{
public:
    enum class Kind { LimitNear, LimitReached, Hour, DearerRate };
    struct Notice
    {
        Kind kind;
        QString title;
        QString text;
    };

    // At Start: the limit (none: no limit notices), what the log holds for
    // the call's month, and how many of the month's two limit notices have gone out.
    void startCall(std::optional<Money> monthlyLimit, Money loggedThisMonth, int limitNoticesSent);
    // Each tick: the notices now due.
    QList<Notice> due(const CallMeter &meter, const QDateTime &now);
    int limitNoticesSent() const { return m_limitNoticesSent; }

    // The moment the rates next change band after `now`: midnight, 08:00 or 18:00.
    static QDateTime nextBandChange(const QDateTime &now);

private:
    std::optional<Money> m_limit;
    Money m_logged;
    int m_limitNoticesSent = 0;
    int m_hoursTold = 0;
    QDateTime m_dearerTold;
};
