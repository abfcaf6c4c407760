#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <chrono>

// Readings of the local clock as the program holds them: a time of day in
// whole seconds since midnight, a date, and a weekday number (1 = Sunday).
namespace ClockValues {

constexpr int SecondsPerDay = 86400;
// QDate's day number for 1 January 1970.
constexpr qint64 UnixEpochJulianDay = 2440588;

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

// A date from its parts, and its parts, by the standard library's calendar:
// Qt's own conversions take several times as long, which tells on a log of
// a million calls. The date is not valid where the parts are not one in
// the years 1 to 9999.
inline QDate dateOf(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return {};
    const std::chrono::year_month_day parts{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                            std::chrono::day(unsigned(day))};
    if (!parts.ok())
        return {};
    return QDate::fromJulianDay(std::chrono::sys_days(parts).time_since_epoch().count() + UnixEpochJulianDay);
}
struct DateParts
{
    int year, month, day;
};
inline DateParts partsOf(QDate date)
{
    // Years 1 to 9999: the dates a four-digit year writes.
    constexpr qint64 first = 1721426, last = 5373484;
    const qint64 julianDay = date.toJulianDay();
    if (!date.isValid() || julianDay < first || julianDay > last) {
        DateParts parts{};
        date.getDate(&parts.year, &parts.month, &parts.day);
        return parts;
    }
    const std::chrono::year_month_day parts{std::chrono::sys_days(std::chrono::days(julianDay - UnixEpochJulianDay))};
    return {int(parts.year()), int(unsigned(parts.month())), int(unsigned(parts.day()))};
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
