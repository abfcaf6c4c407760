#pragma once

#include <QtGlobal>

// Counts the full minutes of a call on a monotonic clock. A late tick, or one
// tick standing for several minutes after the machine stalled, still charges
// every minute exactly once, and moving the wall clock neither adds nor drops one.
class MinuteMeter
{
public:
    static constexpr qint64 MinuteMs = 60000;

    // A shorter "minute" lets timer behaviour over an hour be measured in minutes.
    void setMinuteLength(qint64 ms) { m_minuteMs = ms; }
    qint64 minuteLength() const { return m_minuteMs; }

    void start(qint64 nowMs);

    // Minutes that have ended by nowMs and are not charged yet. A tick may
    // arrive a moment before its minute ends by this clock's reckoning; up to
    // a second early still counts as the end of that minute.
    int minutesDue(qint64 nowMs) const;
    void charge() { ++m_charged; }
    int charged() const { return m_charged; }

    // When the first minute not yet charged ends, and how long until then.
    qint64 nextMinuteEndsMs() const { return m_startMs + (m_charged + 1) * m_minuteMs; }
    qint64 msToNextMinute(qint64 nowMs) const;

private:
    qint64 m_minuteMs = MinuteMs;
    qint64 m_startMs = 0;
    int m_charged = 0;
};
