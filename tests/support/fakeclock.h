#pragma once

#include "foundations/clock.h"

#include <QDateTime>

// A clock the test sets and moves on by hand. Moving it on moves the wall
// clock and the monotonic clock together; setWall() moves the wall clock
// alone, as a user changing the system time would.
class FakeClock final : public Clock
{
public:
    FakeClock() : m_wall(QDate(2026, 12, 9), QTime(10, 0), Qt::UTC) {}

    void set(QDate date, int hours, int minutes, int seconds)
    {
        m_wall = QDateTime(date, QTime(hours, minutes, seconds), Qt::UTC);
    }
    void setWall(QDate date, int hours, int minutes, int seconds) { set(date, hours, minutes, seconds); }
    void advance(qint64 seconds) { advanceMs(seconds * 1000); }
    void advanceMs(qint64 ms)
    {
        m_wall = m_wall.addMSecs(ms);
        m_monotonic += ms;
    }

    ClockReading now() const override { return {m_wall.date(), m_wall.time().msecsSinceStartOfDay() / 1000}; }
    qint64 monotonicMs() const override { return m_monotonic; }

private:
    QDateTime m_wall;
    qint64 m_monotonic = 1'000'000;
};
