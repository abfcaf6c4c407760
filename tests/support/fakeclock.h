#pragma once

#include "foundations/clock.h"

#include <QTimeZone>

// A clock the test sets and moves on by hand, in London's time zone so that
// summer time begins and ends as it does for a user there. Moving it on
// moves the wall clock and elapsed time together; step() moves the wall
// clock alone, as the user or time synchronisation setting it would; sleep()
// passes time as a suspended machine does, with no timer firing meanwhile.
class FakeClock final : public Clock
{
public:
    FakeClock() { set(QDate(2026, 12, 9), 10, 0, 0); }

    // Sets the wall clock to this local date and time.
    void set(QDate date, int hours, int minutes, int seconds)
    {
        m_wall = QDateTime(date, QTime(hours, minutes, seconds), m_zone).toUTC();
    }
    void step(qint64 seconds) { m_wall = m_wall.addSecs(seconds); }
    void advance(qint64 seconds) { advanceMs(seconds * 1000); }
    void advanceMs(qint64 ms)
    {
        m_wall = m_wall.addMSecs(ms);
        m_elapsed += ms;
    }
    void sleep(qint64 seconds) { advance(seconds); }

    QDateTime now() const override
    {
        const QDateTime local = m_wall.toTimeZone(m_zone);
        return local.addMSecs(-local.time().msec());
    }
    qint64 elapsedMs() const override { return m_elapsed; }

private:
    QTimeZone m_zone{"Europe/London"};
    QDateTime m_wall; // the instant, in UTC
    qint64 m_elapsed = 1'000'000;
};
