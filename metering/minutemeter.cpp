#include "metering/minutemeter.h"

#include <algorithm>

namespace {
constexpr qint64 EarlyTickMs = 500;
}

void MinuteMeter::start(qint64 nowMs)
{
    m_startMs = nowMs;
    m_charged = 0;
}

int MinuteMeter::minutesDue(qint64 nowMs) const
{
    const qint64 ended = (nowMs - m_startMs + std::min(EarlyTickMs, m_minuteMs / 120)) / m_minuteMs;
    return int(std::max<qint64>(0, ended - m_charged));
}

QList<QDateTime> MinuteMeter::dueMinuteEnds(qint64 nowMs, const QDateTime &wallNow) const
{
    QList<QDateTime> ends;
    const int due = minutesDue(nowMs);
    for (int minute = 0; minute < due; ++minute) {
        const qint64 endMs = m_startMs + (m_charged + 1 + minute) * m_minuteMs;
        // Counted back in real seconds, so a change of summer time between
        // then and now gives the wall-clock reading of that moment.
        ends.append(wallNow.addSecs(-std::max<qint64>(0, nowMs - endMs) / 1000));
    }
    return ends;
}
