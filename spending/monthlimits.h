#pragma once

#include "foundations/billperiod.h"
#include "foundations/currency.h"
#include "foundations/money.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// What a bill month may still spend: the limits the user set in what the
// plan counts (money in the currency of the tariff in force, minutes online,
// megabytes carried), how much of each the month has used, what is left,
// and the pace a day that keeps within it. Every face asks this, so that
// the window, the notices and `--summary` never count a limit apart.
namespace MonthLimits {

enum class Measure { Money, Minutes, Megabytes };
constexpr int MeasureCount = 3;

// A megabyte is 1,000,000 bytes, as a kilobyte is 1,000.
constexpr qint64 BytesPerMegabyte = 1000 * 1000;

struct Limits
{
    std::optional<Money> money;
    std::optional<qint64> minutes;
    std::optional<qint64> megabytes;

    bool any() const { return money || minutes || megabytes; }
};

// What the month has used: its calls' cost in the tariff's currency, their
// time online and what they carried.
struct Used
{
    Money money;
    qint64 seconds = 0;
    qint64 bytes = 0;
};

// One limit as the month stands against it.
struct Status
{
    Measure measure;
    // In the limit's own unit, as the JSON gives them: money exact; minutes
    // whole (rounded down); megabytes to a tenth (rounded down).
    QString limit;
    QString used;
    QString left;   // nothing below nought
    QString perDay; // the pace that keeps within the limit, rounded down
    qint64 percent; // of the limit used, rounded down
    int daysLeft;   // of the bill month, today included
    // As a user reads them: "£20.00", "312 minutes", "120.5 MB".
    QString limitShown;
    QString usedShown;
    QString leftShown;
    // "£0.41 a day for the 12 days left"; "nothing left" once it is reached.
    QString pace;
    // "Monthly limit £20.00: £8.40 used, £11.60 left; £0.96 a day for the 12 days left"
    QString text() const;
    // "money", "minutes", "megabytes"
    QString key() const;
};

// The limits set, each against what the month has used, on `today`.
QList<Status> statusOf(const Limits &limits, const Used &used, const BillPeriod &month, QDate today,
                       const Currency &currency);

// Whether `used` has reached `percent` % of the limit of `measure`.
bool atLeast(Measure measure, const Limits &limits, const Used &used, int percent);

} // namespace MonthLimits

// The notices of a call's month reaching 80 % and then 100 % of each
// limit, each once a month (how many of each have gone out is kept by the
// caller, so that a restart does not repeat them); and at Start, where the
// month is already past one, that.
class LimitNotices
{
public:
    struct Notice
    {
        bool reached; // 100 % rather than 80 %
        QString title;
        QString text;
    };
    using Sent = std::array<int, MonthLimits::MeasureCount>; // 0, 1 or 2 of each

    // The limits to watch, what the month had used before the call, and the
    // notices gone out; amounts are told in `currency`.
    void watch(const MonthLimits::Limits &limits, const MonthLimits::Used &before, const Sent &sent,
               const Currency &currency);
    // Right after watch() at Start: a notice for each limit the month is already past 80 % or 100 % of.
    QList<Notice> dueAtStart();
    // The notices now due, with what the month has used so far, the running call included.
    QList<Notice> due(const MonthLimits::Used &now);
    const Sent &sent() const { return m_sent; }

private:
    MonthLimits::Limits m_limits;
    MonthLimits::Used m_before;
    Sent m_sent{};
    Currency m_currency;
};
