#pragma once

#include <QDate>
#include <QElapsedTimer>

// One reading of the local clock: date and time of day taken together, so a
// reading just before midnight never pairs one day's date with the next day's time.
struct ClockReading
{
    QDate date;
    int timeOfDay = 0; // whole seconds since local midnight
};

// The program's only way to the time. Windows take it by reference so that
// tests can set the date and time and move them on without waiting.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual ClockReading now() const = 0;
    // Milliseconds on a clock that only moves forward, whatever is done to the
    // wall clock; metered minutes are counted on it.
    virtual qint64 monotonicMs() const = 0;
};

class SystemClock final : public Clock
{
public:
    SystemClock();
    ClockReading now() const override;
    qint64 monotonicMs() const override;

private:
    QElapsedTimer m_monotonic;
    mutable qint64 m_zoneCheckedMinute = -1; // minute since the epoch the zone was last looked up in
};
