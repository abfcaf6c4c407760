/*
 * Works out bill months from their first day; as that is at most the 28th, it exists in each month
 * and adding months never shortens it.
 */
#include "foundations/billperiod.h"

#include <QLocale>

BillPeriod BillPeriod::containing(QDate day, int firstDay)
{
    QDate first(day.year(), day.month(), validFirstDay(firstDay));
    // With first day 15, 10 March falls before 15 March, so its bill month is 15 February to 14
    // March.
    if (day < first)
        first = first.addMonths(-1);
    return {first, first.addMonths(1).addDays(-1)};
}

BillPeriod BillPeriod::shifted(int months) const
{
    const QDate start = first.addMonths(months);
    return {start, start.addMonths(1).addDays(-1)};
}

BillPeriod BillPeriod::previous() const
{
    return shifted(-1);
}

QString BillPeriod::label() const
{
    const QLocale locale;
    if (isCalendarMonth())
        return locale.toString(first, QStringLiteral("MMMM yyyy"));
    const QString from = first.year() == last.year() ? locale.toString(first, QStringLiteral("d MMM"))
                                                     : locale.toString(first, QStringLiteral("d MMM yyyy"));
    return QStringLiteral("%1 \u2013 %2").arg(from, locale.toString(last, QStringLiteral("d MMM yyyy")));
}
