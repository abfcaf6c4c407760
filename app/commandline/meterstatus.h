#pragma once

#include "foundations/currency.h"
#include "foundations/money.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QString>

#include <optional>

// What the meter of a folder is doing, for a panel or a script (tolvane
// --status): a call running, with its start, its cost as of its last
// charged minute and the minutes online; waiting for the connection; idle;
// or no meter running for the folder. Amounts in the JSON are exact decimal
// texts ("0.065") beside the form shown ("£0.07"), in pounds or, where it
// says "currency", in that; times are ISO 8601 with their offset from UTC.
struct MeterStatus
{
    enum class State { NotRunning, Idle, Waiting, Call };
    State state = State::NotRunning;
    QString waitingFor; // Waiting: the interface
    QDateTime started;  // Call
    Money cost;         // Call
    // The call's currency, or where there is none the currency of the
    // tariff in force; the month's spend is of calls in it alone.
    Currency currency;
    // Call, where the meter answers on the bus: when the unit already paid
    // runs out, and what the next one costs.
    QDateTime nextUnitAt;
    std::optional<Money> nextUnitCost;
    // This bill month's calls, the running one included, and the limit;
    // worked out only where asked for (the JSON), for they read the whole log.
    std::optional<Money> monthSpent;
    std::optional<Money> monthlyLimit;
    // The prepaid balance, the running call taken from it, where top-ups were recorded.
    struct Balance
    {
        Money left;
        QDate nextExpiry; // none where none of it expires
        Money expiring;   // what expires after that day
    };
    std::optional<Balance> balance;
    QString error; // where the files cannot be read

    // "£0.45, 12 min online", "waiting for ppp0", "idle", "not running";
    // with a balance, "; £27.60 prepaid left" after it.
    QString line(const QDateTime &now) const;
    QByteArray json(const QDateTime &now) const;

    // From the files of `folder`, where no meter answers on the bus: a meter
    // holds the folder (`meterRunning`); the running call's record is beside
    // the log, rewritten at every charged minute, so one that has not been
    // for longer than that is a call cut off or owed, not running.
    static MeterStatus fromFiles(const QDir &folder, bool meterRunning, const QDateTime &now, bool withMonth);

private:
    QString stateLine(const QDateTime &now) const;
    // The balance where top-ups were recorded, in the running call's
    // currency or the tariff's in force.
    void addBalanceFromFiles(const QDir &folder, const QDateTime &now, bool meterRunning);
};
