#include "metering/callmeter.h"

#include "foundations/clockvalues.h"

#include <algorithm>

TariffBand CallMeter::bandAt(const QDateTime &when) const
{
    constexpr int saturday = 7;
    const int weekday = m_holidays.contains(when.date()) ? saturday : ClockValues::weekdayNumber(when.date());
    return tariffBand(weekday, ClockValues::timeOfDay(when));
}

void CallMeter::start(const QDateTime &wallNow, qint64 elapsedMs)
{
    m_minutes.start(elapsedMs);
    m_startDate = wallNow.date();
    m_startTime = ClockValues::timeOfDay(wallNow);
    m_cost = SetUpCharge;
    m_running = true;
}

CallMeter::Tick CallMeter::tick(const QDateTime &wallNow, qint64 elapsedMs)
{
    Tick changed;
    if (!m_running)
        return changed;
    // Past midnight the start time is held as the day before's; a step
    // back of the clock or the end of summer time does not move it.
    if (wallNow.date() > m_startDate && m_startTime >= 0)
        m_startTime -= ClockValues::SecondsPerDay;
    // After a stall or a sleep one tick stands for several minutes, each
    // charged at the rate in force when it ended.
    for (const QDateTime &end : m_minutes.dueMinuteEnds(elapsedMs, wallNow)) {
        const std::optional<Money> sum = m_cost.plus(rateAt(end));
        if (!sum) {
            m_cost = LargestCost;
            m_running = false;
            changed.overflowed = true;
            return changed;
        }
        m_cost = *sum;
        m_minutes.charge();
        ++changed.minutesCharged;
    }
    return changed;
}

CallMeter::Record CallMeter::stop()
{
    m_running = false;
    return record();
}

CallMeter::Record CallMeter::record() const
{
    return {m_startDate, ClockValues::wrapped(m_startTime), m_cost};
}

qint64 CallMeter::msToMinuteEnd(qint64 elapsedMs) const
{
    return std::max<qint64>(0,
                            m_minutes.startedAt() + (m_minutes.charged() + 1) * m_minutes.minuteLength() - elapsedMs);
}

qint64 CallMeter::msToNextTick(qint64 elapsedMs) const
{
    const qint64 tick = std::max<qint64>(1, tickLength());
    const qint64 intoTick = ((elapsedMs - m_minutes.startedAt()) % tick + tick) % tick;
    return tick - intoTick;
}
