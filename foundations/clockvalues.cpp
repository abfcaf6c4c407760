#include "foundations/clockvalues.h"

#include <QTime>

namespace ClockValues {

int weekdayNumber(QDate date)
{
    // Qt counts Monday as 1 and Sunday as 7.
    return date.dayOfWeek() % 7 + 1;
}

QString displayFormat(const QLocale &locale)
{
    // The long format is the one that carries seconds; it also names the time
    // zone ("t", "tt", ...), which a clock on a call meter has no use for.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            result += c;
        } else if (!quoted && c == u't') {
            while (i + 1 < format.size() && format.at(i + 1) == u't')
                ++i;
        } else {
            result += c;
        }
    }
    return result.simplified();
}

QString displayForm(int seconds, const QLocale &locale)
{
    return locale.toString(QTime(0, 0).addSecs(wrapped(seconds)), displayFormat(locale));
}

QString logTimeForm(int seconds)
{
    const int s = wrapped(seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString logDateForm(QDate date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

} // namespace ClockValues
