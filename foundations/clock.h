#pragma once

#include <QDateTime>

// The program's only way to the time, with its two readings. Windows take
// it by reference so that tests can set it, move it on, step the wall clock
// and put the machine to sleep without waiting.
class Clock
{
public:
    virtual ~Clock() = default;
    // The wall clock: local date and time of day, in whole seconds. It is
    // what the window shows, what the log records and what picks the tariff
    // band; it jumps when summer time begins or ends or the clock is set.
    virtual QDateTime now() const = 0;
    // Elapsed real time in milliseconds from an arbitrary origin. It never
    // goes back and keeps counting while the machine sleeps, so the minutes
    // of a call and its time online are counted on it.
    virtual qint64 elapsedMs() const = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    qint64 elapsedMs() const override;
};
