#pragma once

#include "foundations/currency.h"
#include "foundations/money.h"
#include "rates/holidays.h"
#include "rates/rates.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// A price in force on some days at some hours: "Mon-Fri 08:00-18:00".
struct PriceBand
{
    QString name;
    // Bit 0 Monday ... bit 6 Sunday.
    quint8 days = 0x7f;
    // In force on bank holidays, before any band that does not name them;
    // on a holiday no band names, the bands of its weekday are in force.
    bool holidays = false;
    // Seconds since midnight; from == to is the whole day; from > to runs
    // across midnight ("22:00-06:00").
    int from = 0;
    int to = 0;
    // Only between these dates, both in (either may be unset).
    QDate firstDate;
    QDate lastDate;
    Money price; // a unit

    bool inForce(const QDateTime &at, bool holiday) const;
    friend bool operator==(const PriceBand &, const PriceBand &) = default;
};

// From a second of the call on, every unit that begins then or later costs
// this, whatever the band ("after the first hour, 0.01"; 0 is nothing more).
struct LengthPrice
{
    qint64 fromSecond = 0;
    Money price;
    friend bool operator==(const LengthPrice &, const LengthPrice &) = default;
};

// A price by the bytes carried (sent and received together): `price` for
// each `per` bytes, the bytes counted up to a whole `step`, and at least
// `minimum` bytes a call.
struct VolumePrice
{
    Money price;
    qint64 per = 1000000;
    qint64 step = 1;
    qint64 minimum = 0;
    friend bool operator==(const VolumePrice &, const VolumePrice &) = default;
};

// What each bill month includes before anything is charged.
struct Allowance
{
    qint64 seconds = 0;
    qint64 bytes = 0;
    friend bool operator==(const Allowance &, const Allowance &) = default;
};

// The rules of a tariff from one date on. A call is charged a connection
// charge when it starts and then unit by unit: the first unit may be longer
// than the rest and have a price of its own (an opening block), each unit
// is paid when it begins or when it ends, at the price of the band in force
// then (or at the call's start), of the call's length or nothing where the
// month's allowance still covers it; the bytes are priced beside the time;
// and the call costs at least the minimum.
struct TariffRules
{
    QDate from; // unset: from always
    Money connection;
    int unitSeconds = 60;
    bool paidWhenBegins = false;
    int firstUnitSeconds = 0; // 0: the first unit is like the rest
    std::optional<Money> firstUnitPrice;
    Money minimum;
    bool bandAtStart = false; // the band in force at the start holds for the whole call
    Money price;              // a unit where no band is in force
    QList<PriceBand> bands;   // the first in force wins
    QList<LengthPrice> lengths;
    std::optional<VolumePrice> volume;
    Allowance allowance;

    qint64 firstLength() const { return firstUnitSeconds > 0 ? firstUnitSeconds : unitSeconds; }
    // Second of the call at which unit k (0 first) begins and ends.
    qint64 unitBegins(qint64 k) const { return k == 0 ? 0 : firstLength() + (k - 1) * unitSeconds; }
    qint64 unitEnds(qint64 k) const { return unitBegins(k + 1); }
    // The second of the call at which unit k is paid.
    qint64 unitPaidAt(qint64 k) const { return paidWhenBegins ? unitBegins(k) : unitEnds(k); }
    // Units paid by a call of this many whole seconds.
    qint64 unitsPaid(qint64 seconds) const;

    // The band in force at a moment (nothing: the tariff's own price).
    const PriceBand *bandAt(const QDateTime &at, const Holidays &holidays) const;
    Money priceAt(const QDateTime &at, const Holidays &holidays) const;
    // The next moment after `at` at which the band in force may change.
    QDateTime nextBandChange(const QDateTime &at) const;

    friend bool operator==(const TariffRules &, const TariffRules &) = default;
};

// What a call used: when it started, its whole seconds and bytes, and what
// its bill month had used before it (for the allowance).
struct CallUse
{
    QDateTime start;
    qint64 seconds = 0;
    qint64 bytes = 0;
    qint64 secondsBefore = 0;
    qint64 bytesBefore = 0;
};

// What a call costs and how it is made up.
struct CallCost
{
    Money total;
    Money connection;
    Money time;   // the units paid
    Money volume; // the bytes
    qint64 unitsPaid = 0;
    bool minimumCharged = false; // the minimum is more than the rest
    bool overflowed = false;     // beyond the largest amount: total is that amount
    // The second of the call at which the next unit is paid, and its price.
    qint64 nextUnitAt = 0;
    Money nextUnitPrice;
};

// A tariff: its name, its currency, and its rules, a later set of rules
// taking over from its date (a price change on the 1st) while calls
// begun before keep the rules they began under.
struct Tariff
{
    QString name;
    Currency currency;
    QList<TariffRules> rules; // in date order; the first from always

    // The rules a call begun on that date is charged by.
    const TariffRules &rulesOn(QDate date) const;

    // The three rates of the rates file as a tariff: £0.05 when the call
    // starts, then each minute at its end at the rate in force then:
    // standard Monday to Friday 08:00-18:00, weekend on Saturday, Sunday and
    // bank holidays, evening at every other time.
    static Tariff fromRates(const Rates &rates);

    // The largest cost a call can have: the largest amount held, in whole
    // hundredths.
    static const Money LargestCost;

    friend bool operator==(const Tariff &, const Tariff &) = default;
};

// What a call costs on a tariff: one function of the tariff, the call's
// start, its seconds, its bytes and what its bill month used before it.
CallCost costOf(const Tariff &tariff, const CallUse &call, const Holidays &holidays);

// Its two halves, which the running meter asks in turn: the price of unit k
// of a call, paid at a moment on the wall clock; and the whole cost once
// the units paid come to `time` (the connection, the bytes, the minimum,
// and the unit to be paid next).
Money unitPrice(const TariffRules &rules, qint64 k, const QDateTime &paidAt, const CallUse &call,
                const Holidays &holidays);
CallCost costOfUnits(const TariffRules &rules, const CallUse &call, Money time, qint64 unitsPaid,
                     const Holidays &holidays);
