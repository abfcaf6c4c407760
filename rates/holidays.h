#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The bank holidays on which the phone company charges its weekend rate all
// day: those of one region of the United Kingdom, worked out for any year
// from the rules that set them (with the few years a proclamation moved or
// added one), and any dates the user adds. No region is the default: then
// only the user's own dates are holidays.
class Holidays
{
public:
    enum class Region { None, EnglandAndWales, Scotland, NorthernIreland };

    struct Holiday
    {
        QDate date;
        QString name;
        friend bool operator==(const Holiday &, const Holiday &) = default;
    };

    Holidays() = default;
    Holidays(Region region, const QList<QDate> &ownDates);

    Region region() const { return m_region; }
    const QList<QDate> &ownDates() const { return m_ownDates; }
    friend bool operator==(const Holidays &, const Holidays &) = default;

    // Dates as the user writes them, year-month-day and separated by commas
    // ("2027-06-04, 2027-06-07"; "2027-6-7" is 7 June 2027 too). Each one
    // that is not a date is left out and said why, in the order typed.
    struct DateList
    {
        QList<QDate> dates;
        QStringList problems; // "30 February 2027 does not exist"
    };
    static DateList readDates(const QString &text);

    bool contains(QDate date) const;
    // The holidays from `from` on, at most `count` of them, in date order.
    QList<Holiday> next(QDate from, int count) const;

    // A region's bank holidays in one year, in date order: a holiday that
    // falls on a Saturday or Sunday is moved to the next weekday that is not
    // already one.
    static QList<Holiday> ofYear(Region region, int year);
    static QDate easterSunday(int year);

    // The names kept in the settings file ("none", "england-and-wales",
    // "scotland", "northern-ireland") and back; nothing for a name unknown.
    static QString key(Region region);
    static std::optional<Region> regionFromKey(const QString &key);
    static QString regionName(Region region);
    static const QList<Region> &regions();

private:
    Region m_region = Region::None;
    QList<QDate> m_ownDates;
};
