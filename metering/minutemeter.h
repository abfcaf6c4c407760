#pragma once

#include <QDateTime>
#include <QList>

// Counts the full minutes of a call on the elapsed-time clock, which keeps
// counting while the machine sleeps and never goes back. A late tick, or one
// tick standing for several minutes after a stall or a sleep, still charges
// every minute exactly once, and moving the wall clock (summer time, or the
// user setting it) neither adds nor drops one.
class MinuteMeter
{
public:
    static constexpr qint64 MinuteMs = 60000;

    // A shorter "minute" lets timer behaviour over an hour be measured in minutes.
    void setMinuteLength(qint64 ms) { m_minuteMs = ms; }
    qint64 minuteLength() const { return m_minuteMs; }

    void start(qint64 nowMs);

    // Whole seconds since Start: the call's time online.
    qint64 secondsSinceStart(qint64 nowMs) const { return (nowMs - m_startMs) / 1000; }

    qint64 startedAt() const { return m_startMs; }

    // Minutes that have ended by nowMs and are not charged yet. A tick may
    // arrive a moment before its minute ends by this clock's reckoning; up to
    // half a second early still counts as the end of that minute, while the
    // one-second tick before it does not.
    int minutesDue(qint64 nowMs) const;
    // The wall-clock time at which each of those minutes ended, oldest first,
    // worked back from the wall clock now: each is charged at the rate in
    // force then.
    QList<QDateTime> dueMinuteEnds(qint64 nowMs, const QDateTime &wallNow) const;
    void charge() { ++m_charged; }
    int charged() const { return m_charged; }

private:
    qint64 m_minuteMs = MinuteMs;
    qint64 m_startMs = 0;
    int m_charged = 0;
};
