#pragma once

#include "foundations/callrecord.h"
#include "foundations/money.h"
#include "rates/holidays.h"
#include "rates/rates.h"
#include "tariffs/tariff.h"

#include <QDate>
#include <QDateTime>

// One call and what it costs on the tariff in force. Start charges what the
// tariff asks at once (the connection, a first unit paid when it begins);
// each tick pays every unit that is due by the whole seconds since Start on
// the elapsed-time clock, each at the price in force on the wall clock when
// it was paid, and adds the bytes carried. The cost never wraps: a unit
// that would take it past the largest amount ends the call at that amount,
// which the log can hold, so that the call is logged rather than lost.
// No window, file or timer: CallSession drives it and hands the record it
// gives at the end to the call log.
class CallMeter
{
public:
    // The largest cost a call can have: the largest amount held, in whole pence.
    static inline const Money LargestCost = Tariff::LargestCost;

    // What a call leaves in the log: the wall-clock date and time of day at
    // Start, and its cost.
    using Record = CallRecord;

    // What one tick changed.
    struct Tick
    {
        int minutesCharged = 0; // units paid by this tick
        bool costChanged = false;
        bool overflowed = false; // the call is over at the largest cost: it can grow no further
    };

    // The rates of the rates file, as the Change Rates window shows them,
    // and their tariff, the one calls are charged by where there is no other.
    // New rates are taken by the running call from its next minute on, as
    // the rates file always was.
    void setRates(const Rates &rates);
    const Rates &rates() const { return m_rates; }
    // A tariff of the user's own in place of the rates file's; a call keeps
    // the one it started on.
    void setTariff(const Tariff &tariff)
    {
        m_tariff = tariff;
        m_ownTariff = true;
    }
    // The rates file's tariff again.
    void useRatesTariff()
    {
        m_ownTariff = false;
        setRates(m_rates);
    }
    const Tariff &tariff() const { return m_tariff; }
    // Whether calls are charged by a tariff of the user's own.
    bool ownTariff() const { return m_ownTariff; }
    // Bank holidays, for the bands that name them.
    void setHolidays(const Holidays &holidays) { m_holidays = holidays; }
    const Holidays &holidays() const { return m_holidays; }
    // The band and the price of a unit in force at a wall-clock moment.
    const PriceBand *bandAt(const QDateTime &when) const;
    Money rateAt(const QDateTime &when) const;
    // The rules of the running call, or those in force today.
    const TariffRules &rulesAt(const QDateTime &when) const;

    // What the bill month had used before the call, for its allowance.
    void start(const QDateTime &wallNow, qint64 elapsedMs, qint64 secondsBefore = 0, qint64 bytesBefore = 0);
    Tick tick(const QDateTime &wallNow, qint64 elapsedMs, qint64 bytes = 0);
    // Ends the call and gives what is to be logged.
    Record stop();

    bool isRunning() const { return m_running; }
    // Before the first call: what a call costs the moment it starts.
    Money cost() const { return hasRun() ? m_cost.total : m_tariff.rules.first().connection; }
    // How the cost is made up, and the unit to be paid next.
    const CallCost &costParts() const { return m_cost; }
    // The unit to be paid next by the time elapsed, whether or not the
    // units before it have been charged yet (out of sight, short units are
    // charged once a minute): the second of the call it is paid at, and its price.
    struct NextUnit
    {
        qint64 index = 0; // 0 the first
        qint64 second = 0;
        Money price;
        qint64 secondsAfterTheLast = 0; // since the unit before it was paid, or the start
    };
    NextUnit nextUnit(qint64 elapsedMs) const;
    // Unit k of the call, as above.
    NextUnit unit(qint64 k) const;
    // Whether a call has been metered since the meter was made.
    bool hasRun() const { return m_startDate.isValid(); }
    // Units paid: minutes, on the rates file's tariff.
    int minutesCharged() const { return int(m_cost.unitsPaid); }
    Record record() const;
    // Seconds since midnight of the start; below zero once the wall clock
    // has passed into the next day, so that now minus start stays the time
    // since Start on the wall clock.
    int startTime() const { return m_startTime; }
    QDate startDate() const { return m_startDate; }
    // Real time since Start, whatever the wall clock did meanwhile.
    qint64 secondsOnline(qint64 elapsedMs) const { return (elapsedMs - m_startMs) / 1000; }
    // A sixtieth of a minute: the interval of the tick that shows the time
    // and pays the units.
    qint64 tickLength() const { return m_minuteMs / 60; }
    // How long until the next whole tick counted from Start, so that the
    // ticks land on the units' boundaries too.
    qint64 msToNextTick(qint64 elapsedMs) const;
    // How long until the next unit is paid.
    qint64 msToMinuteEnd(qint64 elapsedMs) const;
    // How long until something is to be charged that matters where no one
    // watches the cost: the next unit, but where units are shorter than a
    // minute, the end of the call's minute in which it falls (the units
    // between are paid then, each at the price of its own moment).
    qint64 msToChargeUnseen(qint64 elapsedMs) const;
    // The minutes of the call begun by then: a record of a call on short
    // units is kept once a minute, not at each unit.
    qint64 minuteOfCall(qint64 elapsedMs) const { return (elapsedMs - m_startMs) / std::max<qint64>(1, m_minuteMs); }
    bool unitsShorterThanAMinute() const { return m_rules.unitSeconds < 60; }

    // A shorter "minute" lets an hour of metering be measured in minutes:
    // every length of the tariff is shortened alike.
    void setMinuteLength(qint64 ms) { m_minuteMs = ms; }
    qint64 minuteLength() const { return m_minuteMs; }

private:
    // Whole seconds of the call by the elapsed-time clock; a tick up to half
    // a second early already counts the second it comes for.
    qint64 secondsCharged(qint64 elapsedMs) const;

    Rates m_rates;
    Tariff m_tariff = Tariff::fromRates({});
    bool m_ownTariff = false;
    Holidays m_holidays;
    qint64 m_minuteMs = 60000;
    TariffRules m_rules;
    CallUse m_use;
    qint64 m_startMs = 0;
    Money m_time; // the units paid
    QDate m_startDate;
    int m_startTime = 0;
    CallCost m_cost;
    bool m_costWorkedOut = false; // since Start
    bool m_running = false;
};
