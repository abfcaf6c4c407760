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

// Times of day in one locale's display format, for a clock that ticks every
// second. The format is read once; the usual ones (hours, minutes, seconds,
// AM/PM and separators) are then written straight out, and anything else is
// left to QLocale. Either way the text is what QLocale would write.
class DisplayClock
{
public:
    explicit DisplayClock(const QLocale &locale = QLocale());
    DisplayClock(const QLocale &locale, const QString &format);

    QString operator()(int seconds) const;
    // Whether the format is written out directly rather than by QLocale.
    bool direct() const { return m_direct; }

private:
    enum class Part : char { Text, Hour, Hour12, Minute, Second, AmPm };
    struct Piece
    {
        Part part;
        bool padded = false; // two digits
        QString text;        // the text itself, or the morning's for AM/PM
        QString afternoon;   // the afternoon's for AM/PM
    };
    QLocale m_locale;
    QString m_format;
    QList<Piece> m_pieces;
    bool m_direct = false;
};

QString logTimeForm(int seconds); // hh:mm:ss, 24-hour
QString logDateForm(QDate date);  // dd/mm/yyyy

} // namespace ClockValues
