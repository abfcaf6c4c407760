#include "metering/minutemeter.h"

#include <algorithm>

namespace {
constexpr qint64 EarlyTickMs = 1000;
}

void MinuteMeter::start(qint64 nowMs)
{
    m_startMs = nowMs;
    m_charged = 0;
}

int MinuteMeter::minutesDue(qint64 nowMs) const
{
    const qint64 ended = (nowMs - m_startMs + std::min(EarlyTickMs, m_minuteMs / 60)) / m_minuteMs;
    return int(std::max<qint64>(0, ended - m_charged));
}

qint64 MinuteMeter::msToNextMinute(qint64 nowMs) const
{
    return std::max<qint64>(1, nextMinuteEndsMs() - nowMs);
}
