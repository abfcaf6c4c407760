/*
 * Works out what a call costs: a connection charge, paid units of time and data by volume, with a
 * minimum charge and an upper limit. costOf picks the rules for the day the call began, counts the
 * units paid and adds them up in runs of equal price; costOfUnits then adds the other charges and
 * prices the next unit. unitPrice gives the price of a single unit, and a run must end wherever
 * that answer could change.
 */
#include "tariffs/tariff.h"

#include "foundations/clockvalues.h"

#include <QTimeZone>

#include <algorithm>
#include <limits>

const Money Tariff::LargestCost = Money::fromTenThousandths(std::numeric_limits<qint64>::max() / 100 * 100);

namespace {

constexpr qint64 Largest = std::numeric_limits<qint64>::max();

// Whole ceilings and floors of a / b for b > 0.
qint64 ceilDiv(qint64 a, qint64 b)
{
    // Division drops the fraction towards zero, which for a negative a is already the ceiling:
    // ceilDiv(-7, 2) is -3, while floorDiv(-7, 2) is -4.
    return a >= 0 ? a / b + (a % b != 0) : -((-a) / b);
}
qint64 floorDiv(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -ceilDiv(-a, b);
}

// a + b, or nothing beyond the range.
std::optional<qint64> added(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return std::nullopt;
    return sum;
}

} // namespace

bool PriceBand::inForce(const QDateTime &at, bool holiday) const
{
    const QDate date = at.date();
    // Bit 0 is Monday, as in the masks of fromRates. On a holiday the weekday is ignored and the
    // band's holidays flag decides.
    if (holiday ? !holidays : !(days & (1u << (ClockValues::weekdayNumber(date) + 5) % 7)))
        return false;
    if ((firstDate.isValid() && date < firstDate) || (lastDate.isValid() && date > lastDate))
        return false;
    const int time = ClockValues::timeOfDay(at);
    if (from == to)
        return true;
    // A band with from after to runs over midnight, but its days are those of the moment itself:
    // 18:00 to 8:00 on Monday to Friday covers Monday at 2:00, not Saturday at 2:00.
    return from < to ? time >= from && time < to : time >= from || time < to;
}

qint64 TariffRules::unitsPaid(qint64 seconds) const
{
    const qint64 first = firstLength();
    // With a first length and unit of 60, 60 seconds pay one unit and 61 pay two; even zero
    // seconds pay one. Where units are paid once complete, 59 seconds pay none and 60 to 119 pay
    // one.
    if (paidWhenBegins)
        return seconds <= first ? 1 : 1 + ceilDiv(seconds - first, unitSeconds);
    return seconds < first ? 0 : 1 + (seconds - first) / unitSeconds;
}

const PriceBand *TariffRules::bandAt(const QDateTime &at, const Holidays &holidays) const
{
    // Where no holiday band applies at this time, the ordinary bands of the weekday do. In each
    // pass the first match wins, so the order of bands matters.
    if (holidays.contains(at.date()))
        for (const PriceBand &band : bands)
            if (band.inForce(at, true))
                return &band;
    for (const PriceBand &band : bands)
        if (band.inForce(at, false))
            return &band;
    return nullptr;
}

Money TariffRules::priceAt(const QDateTime &at, const Holidays &holidays) const
{
    const PriceBand *band = bandAt(at, holidays);
    return band ? band->price : price;
}

QDateTime TariffRules::nextBandChange(const QDateTime &at) const
{
    if (bands.isEmpty())
        return {};
    // The band may change where one begins or ends, or at midnight: the
    // first of those times of day after now, a moment built for it alone.
    const int time = ClockValues::timeOfDay(at);
    const bool fixedOffset = at.timeSpec() == Qt::OffsetFromUTC || at.timeSpec() == Qt::UTC;
    int after = time;
    for (;;) {
        int next = ClockValues::SecondsPerDay;
        for (const PriceBand &band : bands)
            if (band.from != band.to)
                for (int limit : {band.from, band.to})
                    if (limit > after && limit < next)
                        next = limit;
        if (fixedOffset)
            return at.addSecs(next - time);
        const QDateTime moment = next == ClockValues::SecondsPerDay
                                     ? QDateTime(at.date().addDays(1), QTime(0, 0), at.timeZone())
                                     : QDateTime(at.date(), QTime(0, 0).addSecs(next), at.timeZone());
        // Where summer time ends the same reading comes twice: one not yet
        // after now is passed over for the next.
        if (moment > at || next == ClockValues::SecondsPerDay)
            return moment;
        after = next;
    }
}

// The last entry that applies wins, so the rules must stand in order of from. A date before them
// all gets the first entry, and the list must not be empty.
const TariffRules &Tariff::rulesOn(QDate date) const
{
    const TariffRules *inForce = &rules.first();
    for (const TariffRules &later : rules)
        if (!later.from.isValid() || later.from <= date)
            inForce = &later;
    return *inForce;
}

Tariff Tariff::fromRates(const Rates &rates)
{
    constexpr quint8 mondayToFriday = 0x1f;
    constexpr quint8 weekend = 0x60;
    const int eight = ClockValues::timeOfDay(8, 0, 0);
    const int six = ClockValues::timeOfDay(18, 0, 0);
    TariffRules rules;
    rules.connection = Money::fromTenThousandths(500);
    rules.unitSeconds = 60;
    rules.price = rates.evening;
    // On a weekday 7:59 has the evening rate, 8:00 the standard rate and 18:00 the evening rate
    // again. The weekend band has equal limits and so lasts all day.
    rules.bands = {
        {QStringLiteral("weekend rate"), weekend, true, 0, 0, {}, {}, rates.weekend},
        {QStringLiteral("standard rate"), mondayToFriday, false, eight, six, {}, {}, rates.standard},
        {QStringLiteral("evening rate"), mondayToFriday, false, six, eight, {}, {}, rates.evening},
    };
    Tariff tariff;
    tariff.name = QStringLiteral("PhoneRates.Txt");
    tariff.rules = {rules};
    return tariff;
}

// Units count from 0, and the checks stand in order of precedence: allowance, the first unit's own
// price, length price, band, basic price. A unit that runs past the allowance is charged in full.
Money unitPrice(const TariffRules &rules, qint64 k, const QDateTime &paidAt, const CallUse &call,
                const Holidays &holidays)
{
    if (rules.allowance.seconds > 0 && call.secondsBefore + rules.unitEnds(k) <= rules.allowance.seconds)
        return Money();
    if (k == 0 && rules.firstUnitPrice)
        return *rules.firstUnitPrice;
    const LengthPrice *length = nullptr;
    for (const LengthPrice &step : rules.lengths)
        if (step.fromSecond <= rules.unitBegins(k) && (!length || step.fromSecond > length->fromSecond))
            length = &step;
    Money price = length ? length->price : rules.priceAt(rules.bandAtStart ? call.start : paidAt, holidays);
    // A first unit of 180 seconds with units of 60 costs three times the price. Largest is above
    // LargestCost, so a product that does not fit still ends as an overflow in costOfUnits.
    if (k == 0 && rules.firstLength() != rules.unitSeconds) {
        qint64 product = 0;
        if (__builtin_mul_overflow(price.tenThousandths(), rules.firstLength() / rules.unitSeconds, &product))
            product = Largest;
        price = Money::fromTenThousandths(product);
    }
    return price;
}

CallCost costOfUnits(const TariffRules &rules, const CallUse &call, Money time, qint64 unitsPaid,
                     const Holidays &holidays)
{
    CallCost cost;
    cost.connection = rules.connection;
    cost.time = time;
    cost.unitsPaid = unitsPaid;
    bool overflowed = false;
    if (rules.volume && rules.volume->per > 0) {
        const VolumePrice &volume = *rules.volume;
        qint64 billed = std::max(call.bytes, volume.minimum);
        if (rules.allowance.bytes > 0)
            billed = std::max<qint64>(0, billed - std::max<qint64>(0, rules.allowance.bytes - call.bytesBefore));
        const qint64 step = std::max<qint64>(1, volume.step);
        // 1500 bytes in steps of 1000 count as 2000; at 10 ten-thousandths per 3000 bytes that is
        // 6.67, rounded up to 7. The product can pass the 64-bit range before the division brings
        // it down.
        const __int128 counted = __int128(ceilDiv(billed, step)) * step;
        const __int128 wanted = counted * volume.price.tenThousandths();
        const __int128 count = wanted / volume.per + (wanted % volume.per != 0 ? 1 : 0);
        if (count > Largest)
            overflowed = true;
        else
            cost.volume = Money::fromTenThousandths(qint64(count));
    }
    std::optional<Money> total = cost.connection.plus(cost.time);
    if (total)
        total = total->plus(cost.volume);
    if (!total || overflowed || *total > Tariff::LargestCost) {
        cost.total = Tariff::LargestCost;
        cost.overflowed = true;
        return cost;
    }
    cost.total = *total;
    // Compared with the sum of all charges, so the minimum applies even where every unit was free.
    if (rules.minimum > cost.total) {
        cost.total = rules.minimum;
        cost.minimumCharged = true;
    }
    cost.nextUnitAt = rules.unitPaidAt(unitsPaid);
    cost.nextUnitPrice = unitPrice(rules, unitsPaid, call.start.addSecs(cost.nextUnitAt), call, holidays);
    return cost;
}

CallCost costOf(const Tariff &tariff, const CallUse &call, const Holidays &holidays)
{
    const TariffRules &rules = tariff.rulesOn(call.start.date());
    const qint64 units = rules.unitsPaid(std::max<qint64>(0, call.seconds));
    const qint64 first = rules.firstLength();
    const qint64 unit = rules.unitSeconds;
    const qint64 allowanceLeft = rules.allowance.seconds > 0 ? rules.allowance.seconds - call.secondsBefore : -1;

    // Units from k on that cost the same as k, up to `units`: a run ends
    // where the allowance, a length price or the band changes.
    const auto runFrom = [&](qint64 k) -> qint64 {
        if (k == 0)
            return 1;
        // Units that end within the allowance form one free run: with 300 seconds left and a first
        // length and unit of 60, units 0 to 4 are free.
        if (allowanceLeft >= 0 && rules.unitEnds(k) <= allowanceLeft)
            return std::min(units, floorDiv(allowanceLeft - first, unit) + 1) - k;
        qint64 limit = units;
        // The run stops before the first unit that begins at or after a coming length price: for
        // one from second 600, with both lengths 60, the limit is 1 + 9, and unit 10 begins at
        // 600.
        for (const LengthPrice &step : rules.lengths)
            if (step.fromSecond > rules.unitBegins(k))
                limit = std::min(limit, 1 + ceilDiv(step.fromSecond - first, unit));
        bool byLength = false;
        for (const LengthPrice &step : rules.lengths)
            byLength = byLength || step.fromSecond <= rules.unitBegins(k);
        if (!byLength && !rules.bandAtStart) {
            const QDateTime change = rules.nextBandChange(call.start.addSecs(rules.unitPaidAt(k)));
            if (change.isValid()) {
                // Units paid before the change: paidAt(k) = base + (k - 1) * unit.
                const qint64 base = rules.paidWhenBegins ? first : first + unit;
                // With units paid as they begin, both lengths 60 and a change 150 seconds in, the
                // limit is 1 + 2: units 1 and 2 are paid at 60 and 120, while unit 3 at 180 comes
                // after the change.
                limit = std::min(limit, 1 + ceilDiv(call.start.secsTo(change) - base, unit));
            }
        }
        // At least one unit, or the loop below would never move on.
        return std::max<qint64>(1, limit - k);
    };

    qint64 time = 0;
    bool overflowed = false;
    for (qint64 k = 0; k < units && !overflowed;) {
        const qint64 count = runFrom(k);
        const Money price = unitPrice(rules, k, call.start.addSecs(rules.unitPaidAt(k)), call, holidays);
        qint64 product = 0;
        if (__builtin_mul_overflow(price.tenThousandths(), count, &product))
            overflowed = true;
        else if (const auto sum = added(time, product))
            time = *sum;
        else
            overflowed = true;
        k += count;
    }
    // The time sum is not usable here, so the cost is set to the limit and marked, with no next
    // unit worked out.
    if (overflowed) {
        CallCost cost;
        cost.connection = rules.connection;
        cost.unitsPaid = units;
        cost.total = Tariff::LargestCost;
        cost.overflowed = true;
        return cost;
    }
    return costOfUnits(rules, call, Money::fromTenThousandths(time), units, holidays);
}
