#pragma once

#include "calllog/billperiod.h"
#include "foundations/money.h"
#include "rates/holidays.h"

#include <QDate>
#include <QDir>
#include <QVariant>

#include <optional>

// The few settings kept beside the log ("Tolvane.ini" whatever its letter
// case, INI format): the monthly limit in pounds, how many of a month's
// two limit notices have gone out (so that a restart does not repeat
// them), the network interface of the paid connection, the bill's first
// day of the month and the bank holidays charged at the weekend rate.
// CallSession is its one writer.
class CostSettings
{
public:
    static inline const QString FileName = QStringLiteral("Tolvane.ini");

    explicit CostSettings(QDir folder) : m_folder(std::move(folder)) {}

    std::optional<Money> monthlyLimit() const;
    // Nothing (or zero) for no limit. False where the file cannot be written.
    bool setMonthlyLimit(std::optional<Money> limit);

    int limitNoticesSent(const BillPeriod &month) const;
    // False where the file cannot be written.
    bool setLimitNoticesSent(const BillPeriod &month, int sent);

    // The network interface of the paid connection, whose coming and going
    // starts and stops the call; empty for none.
    QString interfaceName() const;
    bool setInterfaceName(const QString &name);

    // The day of the month the phone bill starts on, 1 to 28 (1, the
    // calendar month, where it is not set or out of range).
    int billFirstDay() const;
    bool setBillFirstDay(int day);

    // The region whose bank holidays are charged at the weekend rate (none
    // where it is not set or not known) and the dates the user added.
    Holidays holidays() const;
    bool setHolidays(const Holidays &holidays);

private:
    // What the file holds under `key`: invalid where there is no file to read.
    QVariant value(const QString &key) const;
    bool setValue(const QString &key, const QVariant &value); // an invalid value removes the key
    // The file's path, or nothing where a link, folder or device stands in its place.
    std::optional<QString> file() const;

    QDir m_folder;
};
