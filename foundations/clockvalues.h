#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// Readings of the local clock as the program holds them: a time of day in
// whole seconds since midnight, a date, and a weekday number (1 = Sunday).
namespace ClockValues {

constexpr int SecondsPerDay = 86400;

constexpr int timeOfDay(int hours, int minutes, int seconds)
{
    return hours * 3600 + minutes * 60 + seconds;
}

// A start time moved back one day is held below zero; this is its time of day.
constexpr int wrapped(int seconds)
{
    const int r = seconds % SecondsPerDay;
    return r < 0 ? r + SecondsPerDay : r;
}

// Elapsed time from start to now, modulo 24 hours.
constexpr int elapsed(int now, int start)
{
    return wrapped(now - start);
}

// 1 = Sunday, 2 = Monday, ... 7 = Saturday.
int weekdayNumber(QDate date);

// The locale's time-of-day format with seconds and without a time zone.
QString displayFormat(const QLocale &locale);
QString displayForm(int seconds, const QLocale &locale = QLocale());
// The same with the format worked out beforehand, for a clock that ticks.
QString displayForm(int seconds, const QLocale &locale, const QString &format);

QString logTimeForm(int seconds); // hh:mm:ss, 24-hour
QString logDateForm(QDate date);  // dd/mm/yyyy

} // namespace ClockValues
