#include "metering/callmeter.h"

#include "foundations/clockvalues.h"

#include <algorithm>

void CallMeter::setRates(const Rates &rates)
{
    m_rates = rates;
    if (m_ownTariff)
        return;
    m_tariff = Tariff::fromRates(rates);
    if (m_running)
        m_rules = m_tariff.rulesOn(m_startDate);
}

const TariffRules &CallMeter::rulesAt(const QDateTime &when) const
{
    return m_running ? m_rules : m_tariff.rulesOn(when.date());
}

const PriceBand *CallMeter::bandAt(const QDateTime &when) const
{
    return rulesAt(when).bandAt(when, m_holidays);
}

Money CallMeter::rateAt(const QDateTime &when) const
{
    return rulesAt(when).priceAt(when, m_holidays);
}

void CallMeter::start(const QDateTime &wallNow, qint64 elapsedMs, qint64 secondsBefore, qint64 bytesBefore)
{
    m_startMs = elapsedMs;
    m_startDate = wallNow.date();
    m_startTime = ClockValues::timeOfDay(wallNow);
    m_rules = m_tariff.rulesOn(m_startDate);
    m_use = {wallNow, 0, 0, secondsBefore, bytesBefore};
    m_time = Money();
    m_cost = {};
    m_costWorkedOut = false;
    m_running = true;
    tick(wallNow, elapsedMs, 0);
    m_running = !m_cost.overflowed;
}

qint64 CallMeter::secondsCharged(qint64 elapsedMs) const
{
    const qint64 second = std::max<qint64>(1, m_minuteMs / 60);
    return std::max<qint64>(0, (elapsedMs - m_startMs + std::min<qint64>(500, second / 2)) / second);
}

CallMeter::Tick CallMeter::tick(const QDateTime &wallNow, qint64 elapsedMs, qint64 bytes)
{
    Tick changed;
    if (!m_running)
        return changed;
    // Past midnight the start time is held as the day before's; a step
    // back of the clock or the end of summer time does not move it.
    if (wallNow.date() > m_startDate && m_startTime >= 0)
        m_startTime -= ClockValues::SecondsPerDay;
    const qint64 second = std::max<qint64>(1, m_minuteMs / 60);
    m_use.seconds = secondsCharged(elapsedMs);
    const bool carriedMore = m_rules.volume && bytes > m_use.bytes;
    m_use.bytes = std::max(m_use.bytes, bytes);
    // After a stall or a sleep one tick stands for several units, each
    // paid at the price in force when it was paid: its moment on the wall
    // clock is counted back from now in real seconds.
    const qint64 due = m_rules.unitsPaid(m_use.seconds);
    const Money before = m_cost.total;
    for (qint64 unit = m_cost.unitsPaid; unit < due; ++unit) {
        const qint64 paidMs = m_startMs + m_rules.unitPaidAt(unit) * second;
        const QDateTime paidAt = wallNow.addSecs(-std::max<qint64>(0, elapsedMs - paidMs) / 1000);
        const std::optional<Money> sum = m_time.plus(unitPrice(m_rules, unit, paidAt, m_use, m_holidays));
        const std::optional<Money> total = sum ? sum->plus(m_rules.connection) : std::nullopt;
        if (!total || *total > LargestCost) {
            m_cost.total = LargestCost;
            m_cost.overflowed = true;
            m_running = false;
            changed.overflowed = true;
            return changed;
        }
        m_time = *sum;
        ++m_cost.unitsPaid;
        ++changed.minutesCharged;
    }
    // Most ticks pay nothing and carry nothing that is priced: the cost
    // stands as it was, and nothing more is asked of the tariff.
    if (changed.minutesCharged == 0 && !carriedMore && m_costWorkedOut)
        return changed;
    const qint64 unitsPaid = m_cost.unitsPaid;
    m_cost = costOfUnits(m_rules, m_use, m_time, unitsPaid, m_holidays);
    m_costWorkedOut = true;
    if (m_cost.overflowed) {
        m_running = false;
        changed.overflowed = true;
        return changed;
    }
    changed.costChanged = m_cost.total != before;
    return changed;
}

CallMeter::Record CallMeter::stop()
{
    m_running = false;
    return record();
}

CallMeter::NextUnit CallMeter::nextUnit(qint64 elapsedMs) const
{
    return unit(std::max(m_cost.unitsPaid, m_rules.unitsPaid(secondsCharged(elapsedMs))));
}

CallMeter::NextUnit CallMeter::unit(qint64 k) const
{
    const qint64 second = m_rules.unitPaidAt(k);
    return {k, second, unitPrice(m_rules, k, m_use.start.addSecs(second), m_use, m_holidays),
            second - (k > 0 ? m_rules.unitPaidAt(k - 1) : 0)};
}

CallMeter::Record CallMeter::record() const
{
    return {m_startDate, ClockValues::wrapped(m_startTime), m_cost.total, m_tariff.currency};
}

qint64 CallMeter::msToMinuteEnd(qint64 elapsedMs) const
{
    const qint64 second = std::max<qint64>(1, m_minuteMs / 60);
    // A unit paid when it begins is paid once its first whole second is over.
    const qint64 dueSecond = m_rules.unitPaidAt(m_cost.unitsPaid) + (m_rules.paidWhenBegins ? 1 : 0);
    return std::max<qint64>(0, m_startMs + dueSecond * second - elapsedMs);
}

qint64 CallMeter::msToChargeUnseen(qint64 elapsedMs) const
{
    const qint64 toUnit = msToMinuteEnd(elapsedMs);
    if (!unitsShorterThanAMinute())
        return toUnit;
    const qint64 minute = std::max<qint64>(1, m_minuteMs);
    const qint64 dueAt = elapsedMs + toUnit - m_startMs;
    // The end of the call's minute that the unit falls in (a unit due on a
    // minute's end is due then).
    return m_startMs + (dueAt + minute - 1) / minute * minute - elapsedMs;
}

qint64 CallMeter::msToNextTick(qint64 elapsedMs) const
{
    const qint64 tick = std::max<qint64>(1, tickLength());
    const qint64 intoTick = ((elapsedMs - m_startMs) % tick + tick) % tick;
    return tick - intoTick;
}
