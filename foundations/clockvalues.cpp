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
    return displayForm(seconds, locale, displayFormat(locale));
}

QString displayForm(int seconds, const QLocale &locale, const QString &format)
{
    return locale.toString(QTime(0, 0).addSecs(wrapped(seconds)), format);
}

namespace {

// Writes n as exactly `digits` decimal digits.
QChar *putDigits(QChar *out, int n, int digits)
{
    for (int i = digits - 1; i >= 0; --i, n /= 10)
        out[i] = QChar(u'0' + n % 10);
    return out + digits;
}

} // namespace

QString logTimeForm(int seconds)
{
    const int s = wrapped(seconds);
    QString text(8, u':');
    QChar *out = text.data();
    putDigits(out, s / 3600, 2);
    putDigits(out + 3, s / 60 % 60, 2);
    putDigits(out + 6, s % 60, 2);
    return text;
}

QString logDateForm(QDate date)
{
    QString text(10, u'/');
    QChar *out = text.data();
    putDigits(out, date.day(), 2);
    putDigits(out + 3, date.month(), 2);
    putDigits(out + 6, date.year(), 4);
    return text;
}

} // namespace ClockValues
