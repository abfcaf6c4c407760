#pragma once

#include <QDate>
#include <QDateTime>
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

inline int timeOfDay(const QDateTime &at)
{
    return at.time().msecsSinceStartOfDay() / 1000;
}

// A start time moved back one day is held below zero; this is its time of day.
constexpr int wrapped(int seconds)
{
    const int r = seconds % SecondsPerDay;
    return r < 0 ? r + SecondsPerDay : r;
}

// 1 = Sunday, 2 = Monday, ... 7 = Saturday.
int weekdayNumber(QDate date);

// The locale's time-of-day format with seconds and without the time zone
// (or the brackets, comma and blanks that went with it).
QString timeOfDayFormat(const QLocale &locale);
// The same turned to its 24-hour form without AM/PM, for a length of time
// such as the time online: "0:00:02" in en_US, "00:00:02" in en_GB.
QString durationFormat(const QLocale &locale);
// Seconds (taken modulo a day) written in one of those formats.
QString displayForm(int seconds, const QLocale &locale, const QString &format);

} // namespace ClockValues

// A moment as the JSON and the bus give it: "2026-12-09T10:00:34+00:00".
QString isoTime(const QDateTime &moment);
