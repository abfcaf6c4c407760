#pragma once

#include "foundations/callrecord.h"
#include "foundations/money.h"
#include "metering/minutemeter.h"
#include "metering/tariff.h"
#include "rates/holidays.h"
#include "rates/rates.h"

#include <QDate>
#include <QDateTime>

#include <limits>

// One call and what it costs. Start sets the cost to the set-up charge; each
// tick charges every minute that has ended since the last one, counted from
// Start on the elapsed-time clock, each at the rate in force on the wall
// clock when that minute ended. The cost never wraps: a minute that would
// take it past the largest amount ends the call at that amount, which the
// log can hold, so that the call is logged rather than lost.
// No window, file or timer: CallSession drives it and hands the record it
// gives at the end to the call log.
class CallMeter
{
public:
    // £0.05, charged the moment a call starts.
    static constexpr Money SetUpCharge = Money::fromTenThousandths(500);
    // The largest cost a call can have: the largest amount held, in whole pence.
    static constexpr Money LargestCost = Money::fromTenThousandths(std::numeric_limits<qint64>::max() / 100 * 100);

    // What a call leaves in the log: the wall-clock date and time of day at
    // Start, and its cost.
    using Record = CallRecord;

    // What one tick changed.
    struct Tick
    {
        int minutesCharged = 0;
        bool overflowed = false; // the call is over at the largest cost: it can grow no further
    };

    void setRates(const Rates &rates) { m_rates = rates; }
    const Rates &rates() const { return m_rates; }
    // Bank holidays are charged all day as a Saturday is.
    void setHolidays(const Holidays &holidays) { m_holidays = holidays; }
    const Holidays &holidays() const { return m_holidays; }
    // The band and the rate in force at a wall-clock moment.
    TariffBand bandAt(const QDateTime &when) const;
    Money rateAt(const QDateTime &when) const { return rateFor(bandAt(when), m_rates); }

    void start(const QDateTime &wallNow, qint64 elapsedMs);
    Tick tick(const QDateTime &wallNow, qint64 elapsedMs);
    // Ends the call and gives what is to be logged.
    Record stop();

    bool isRunning() const { return m_running; }
    Money cost() const { return m_cost; }
    // Whether a call has been metered since the meter was made.
    bool hasRun() const { return m_startDate.isValid(); }
    int minutesCharged() const { return m_minutes.charged(); }
    Record record() const;
    // Seconds since midnight of the start; below zero once the wall clock
    // has passed into the next day, so that now minus start stays the time
    // since Start on the wall clock.
    int startTime() const { return m_startTime; }
    QDate startDate() const { return m_startDate; }
    // Real time since Start, whatever the wall clock did meanwhile.
    qint64 secondsOnline(qint64 elapsedMs) const { return m_minutes.secondsSinceStart(elapsedMs); }
    // A sixtieth of a minute: the interval of the tick that shows the time
    // and charges the minutes.
    qint64 tickLength() const { return m_minutes.minuteLength() / 60; }
    // How long until the next whole tick counted from Start, so that the
    // ticks land on the minute boundaries too.
    qint64 msToNextTick(qint64 elapsedMs) const;
    // How long until the minute now running ends and is charged.
    qint64 msToMinuteEnd(qint64 elapsedMs) const;

    // A shorter "minute" lets an hour of metering be measured in minutes.
    void setMinuteLength(qint64 ms) { m_minutes.setMinuteLength(ms); }
    qint64 minuteLength() const { return m_minutes.minuteLength(); }

private:
    Rates m_rates;
    Holidays m_holidays;
    MinuteMeter m_minutes;
    QDate m_startDate;
    int m_startTime = 0;
    Money m_cost = SetUpCharge;
    bool m_running = false;
};
