/*
 * Works out which dates are holidays for a region by building that year's list from its rules
 * afresh on each call; no year is cached. One internal function builds the list, first the dates
 * as the rules set them, then the proclaimed changes, then the substitutes for weekends, and both
 * the yes-or-no test and the translated lists rest on it. An object adds only its region and the
 * user's own dates, put in order once on construction because later lookups search them by halves.
 * Reading typed dates and turning regions into keys and names stand apart from this and keep no
 * state.
 */
#include "rates/holidays.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {

using Region = Holidays::Region;
using Holiday = Holidays::Holiday;

// The context must stay "Holidays", the one given to QT_TRANSLATE_NOOP in the tables below, or
// their names would not be found in a translation.
QString tr(const char *text)
{
    return QCoreApplication::translate("Holidays", text);
}

QDate firstMonday(int year, int month)
{
    const QDate first(year, month, 1);
    // Qt numbers Monday 1 to Sunday 7, so this adds 0 to 6 days. 1 May 2024 is a Wednesday (3): (8
    // - 3) % 7 = 5 gives 6 May. The remainder keeps a month that starts on a Monday from skipping
    // a week.
    return first.addDays((8 - first.dayOfWeek()) % 7);
}

QDate lastMonday(int year, int month)
{
    // Going through the first of the next month finds the last day whatever the month's length.
    const QDate last = QDate(year, month, 1).addMonths(1).addDays(-1);
    // Steps back 0 to 6 days: 31 May 2024 is a Friday (5), (5 + 6) % 7 = 4, which gives 27 May.
    return last.addDays(-((last.dayOfWeek() + 6) % 7));
}

bool isWeekend(QDate date)
{
    return date.dayOfWeek() >= Qt::Saturday;
}

// The years a proclamation moved a holiday or added one, the whole United
// Kingdom alike: the holiday moved from a date, or added where `from` is null.
struct Proclaimed
{
    // Must be the date the rules themselves give in that year, since the holiday to drop is found
    // by date and not by name.
    QDate from;
    QDate to;
    const char *name;
};

const QList<Proclaimed> &proclaimed()
{
    static const QList<Proclaimed> days{
        {QDate(1995, 5, 1), QDate(1995, 5, 8), QT_TRANSLATE_NOOP("Holidays", "Early May bank holiday (VE Day)")},
        {{}, QDate(1999, 12, 31), QT_TRANSLATE_NOOP("Holidays", "Millennium")},
        {QDate(2002, 5, 27), QDate(2002, 6, 4), QT_TRANSLATE_NOOP("Holidays", "Spring bank holiday")},
        {{}, QDate(2002, 6, 3), QT_TRANSLATE_NOOP("Holidays", "Golden Jubilee")},
        {{}, QDate(2011, 4, 29), QT_TRANSLATE_NOOP("Holidays", "Royal wedding")},
        {QDate(2012, 5, 28), QDate(2012, 6, 4), QT_TRANSLATE_NOOP("Holidays", "Spring bank holiday")},
        {{}, QDate(2012, 6, 5), QT_TRANSLATE_NOOP("Holidays", "Diamond Jubilee")},
        {QDate(2020, 5, 4), QDate(2020, 5, 8), QT_TRANSLATE_NOOP("Holidays", "Early May bank holiday (VE Day)")},
        {QDate(2022, 5, 30), QDate(2022, 6, 2), QT_TRANSLATE_NOOP("Holidays", "Spring bank holiday")},
        {{}, QDate(2022, 6, 3), QT_TRANSLATE_NOOP("Holidays", "Platinum Jubilee")},
        {{}, QDate(2022, 9, 19), QT_TRANSLATE_NOOP("Holidays", "State Funeral of Queen Elizabeth II")},
        {{}, QDate(2023, 5, 8), QT_TRANSLATE_NOOP("Holidays", "Coronation of King Charles III")},
    };
    return days;
}

} // namespace

Holidays::Holidays(Region region, const QList<QDate> &ownDates) : m_region(region), m_ownDates(ownDates)
{
    // The order of these steps matters: unique drops only neighbouring duplicates, so the dates
    // are sorted first, and contains() needs them sorted. It also makes two objects given the same
    // dates in a different order compare equal.
    m_ownDates.removeIf([](QDate date) { return !date.isValid(); });
    std::sort(m_ownDates.begin(), m_ownDates.end());
    m_ownDates.erase(std::unique(m_ownDates.begin(), m_ownDates.end()), m_ownDates.end());
}

QDate Holidays::easterSunday(int year)
{
    // The Gregorian computus (Meeus, Jones and Butcher).
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    // For 2024, a = 10, b = 20, c = 24, d = 5 and e = 0; then f = 1, g = 6, h = 4, i = 6, k = 0, l
    // = 5 and m = 0. That makes monthAndDay 123, and 123 / 31 = 3 with 123 % 31 + 1 = 31 is 31
    // March.
    const int f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int monthAndDay = h + l - 7 * m + 114;
    return QDate(year, monthAndDay / 31, monthAndDay % 31 + 1);
}

namespace {

// A holiday as the rules give it, its name not yet translated: the dates
// alone are worked out at every charged minute.
struct Day
{
    QDate date;
    const char *name;
    bool substitute = false;
};

// The result is in date order and stays within the year asked for: the latest substitute, for
// Boxing Day, is 28 December at most.
QList<Day> daysOf(Region region, int year)
{
    if (region == Region::None)
        return {};
    const bool scotland = region == Region::Scotland;
    const bool northernIreland = region == Region::NorthernIreland;
    const QDate easter = Holidays::easterSunday(year);

    // Each as the rules set it; those that fall on a weekend are moved below.
    QList<Day> set{{QDate(year, 1, 1), QT_TRANSLATE_NOOP("Holidays", "New Year's Day")}};
    if (scotland)
        set.append({QDate(year, 1, 2), QT_TRANSLATE_NOOP("Holidays", "2nd January")});
    if (northernIreland)
        set.append({QDate(year, 3, 17), QT_TRANSLATE_NOOP("Holidays", "St Patrick's Day")});
    set.append({easter.addDays(-2), QT_TRANSLATE_NOOP("Holidays", "Good Friday")});
    if (!scotland)
        set.append({easter.addDays(1), QT_TRANSLATE_NOOP("Holidays", "Easter Monday")});
    if (year >= 1978)
        set.append({firstMonday(year, 5), QT_TRANSLATE_NOOP("Holidays", "Early May bank holiday")});
    set.append({lastMonday(year, 5), QT_TRANSLATE_NOOP("Holidays", "Spring bank holiday")});
    if (northernIreland)
        set.append({QDate(year, 7, 12), QT_TRANSLATE_NOOP("Holidays", "Battle of the Boyne (Orangemen's Day)")});
    set.append(
        {scotland ? firstMonday(year, 8) : lastMonday(year, 8), QT_TRANSLATE_NOOP("Holidays", "Summer bank holiday")});
    if (scotland && year >= 2007)
        set.append({QDate(year, 11, 30), QT_TRANSLATE_NOOP("Holidays", "St Andrew's Day")});
    set.append({QDate(year, 12, 25), QT_TRANSLATE_NOOP("Holidays", "Christmas Day")});
    set.append({QDate(year, 12, 26), QT_TRANSLATE_NOOP("Holidays", "Boxing Day")});

    // Applied before weekends are looked at, so a proclaimed date is treated like one set by rule.
    // In 2022 the Monday 30 May is taken out, and 2 and 3 June are put in.
    for (const Proclaimed &day : proclaimed()) {
        if (day.to.year() != year)
            continue;
        if (day.from.isValid())
            set.removeIf([&day](const Day &holiday) { return holiday.date == day.from; });
        set.append({day.to, day.name});
    }
    std::sort(set.begin(), set.end(), [](const Day &a, const Day &b) { return a.date < b.date; });

    // A holiday on a Saturday or Sunday gives the next weekday that is not
    // a holiday already, in date order: Christmas on a Saturday and Boxing
    // Day on the Sunday give the Monday and the Tuesday.
    QList<Day> days;
    // Weekday holidays all go in first, so that no substitute lands on one that comes later. In
    // 2022 Christmas Day is a Sunday and Boxing Day holds the Monday, so Christmas gives Tuesday
    // 27 December.
    for (const Day &holiday : set)
        if (!isWeekend(holiday.date))
            days.append(holiday);
    // Holds days by reference, so it also sees the substitutes added as the loop below runs;
    // without that, two holidays on one weekend would share a Monday.
    auto taken = [&days](QDate date) {
        return std::any_of(days.cbegin(), days.cend(), [date](const Day &h) { return h.date == date; });
    };
    for (const Day &holiday : set) {
        if (!isWeekend(holiday.date))
            continue;
        QDate substitute = holiday.date;
        while (isWeekend(substitute) || taken(substitute))
            substitute = substitute.addDays(1);
        days.append({substitute, holiday.name, true});
    }
    // Substitutes were appended after the weekday holidays, so the order has to be made again.
    std::sort(days.begin(), days.end(), [](const Day &a, const Day &b) { return a.date < b.date; });
    return days;
}

} // namespace

QList<Holiday> Holidays::ofYear(Region region, int year)
{
    QList<Holiday> holidays;
    for (const Day &day : daysOf(region, year))
        holidays.append({day.date, day.substitute ? tr("%1 (substitute day)").arg(tr(day.name)) : tr(day.name)});
    return holidays;
}

Holidays::DateList Holidays::readDates(const QString &text)
{
    // At most four and two digits are let through, so the toInt() calls below cannot overflow.
    static const QRegularExpression yearMonthDay(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    DateList list;
    // Empty entries, as from a doubled or trailing comma, are passed over without a problem; a
    // date typed twice is kept twice here.
    for (const QString &typed : text.split(u',', Qt::SkipEmptyParts)) {
        const QString entry = typed.trimmed();
        if (entry.isEmpty())
            continue;
        const QRegularExpressionMatch match = yearMonthDay.match(entry);
        // What was typed is quoted as far as a message has room for it.
        const QString quoted = entry.size() <= 30 ? entry : entry.left(30) + u'…';
        if (!match.hasMatch()) {
            list.problems.append(tr("'%1' is not a date written as year-month-day, such as 2027-06-04").arg(quoted));
            continue;
        }
        const int year = match.capturedView(1).toInt();
        const int month = match.capturedView(2).toInt();
        const int day = match.capturedView(3).toInt();
        const QDate date(year, month, day);
        // The month is checked before its name is asked for. "2027-02-30" is told as a day that
        // does not exist, while "2027-13-01" has no month to name and gets the general message.
        if (date.isValid())
            list.dates.append(date);
        else if (month >= 1 && month <= 12 && day >= 1)
            list.problems.append(
                tr("%1 %2 %3 does not exist").arg(day).arg(QLocale().standaloneMonthName(month)).arg(year));
        else
            list.problems.append(
                tr("'%1' is not a date: the month is from 1 to 12 and the day from 1 to 31").arg(quoted));
    }
    return list;
}

bool Holidays::contains(QDate date) const
{
    if (std::binary_search(m_ownDates.cbegin(), m_ownDates.cend(), date))
        return true;
    // The date's own year is enough, as no substitute crosses into another year.
    const QList<Day> days = daysOf(m_region, date.year());
    return std::any_of(days.cbegin(), days.cend(), [date](const Day &day) { return day.date == date; });
}

QList<Holiday> Holidays::next(QDate from, int count) const
{
    QList<Holiday> days;
    // The next year is included so that late December still has holidays ahead. Bank holidays past
    // it are not listed, so fewer than count may come back; the user's own dates have no such
    // limit.
    for (int year = from.year(); year <= from.year() + 1; ++year)
        days += ofYear(m_region, year);
    // An own date that is also a bank holiday is listed once, under the bank holiday's name.
    for (QDate date : m_ownDates)
        if (std::none_of(days.cbegin(), days.cend(), [date](const Holiday &h) { return h.date == date; }))
            days.append({date, tr("Added by you")});
    days.removeIf([from](const Holiday &h) { return h.date < from; });
    std::sort(days.begin(), days.end(), [](const Holiday &a, const Holiday &b) { return a.date < b.date; });
    return days.mid(0, count);
}

namespace {

// Each region with its name in the settings file and the name a user reads.
struct RegionNames
{
    Region region;
    const char *key;
    const char *name;
};

// The order here is the order regions() returns. Changing a key would leave settings that hold the
// old one unrecognised.
constexpr RegionNames Regions[] = {
    {Region::None, "none", QT_TRANSLATE_NOOP("Holidays", "None")},
    {Region::EnglandAndWales, "england-and-wales", QT_TRANSLATE_NOOP("Holidays", "England and Wales")},
    {Region::Scotland, "scotland", QT_TRANSLATE_NOOP("Holidays", "Scotland")},
    {Region::NorthernIreland, "northern-ireland", QT_TRANSLATE_NOOP("Holidays", "Northern Ireland")},
};

// Every Region needs a row in the table: the search result is dereferenced without a check for the
// end.
const RegionNames &namesOf(Region region)
{
    return *std::find_if(std::begin(Regions), std::end(Regions),
                         [region](const RegionNames &names) { return names.region == region; });
}

} // namespace

const QList<Region> &Holidays::regions()
{
    static const QList<Region> all = [] {
        QList<Region> list;
        for (const RegionNames &names : Regions)
            list.append(names.region);
        return list;
    }();
    return all;
}

QString Holidays::key(Region region)
{
    return QString::fromLatin1(namesOf(region).key);
}

// Blanks around the key and letter case are ignored, so " Scotland " is found. An unknown or empty
// key gives nullopt, which differs from "none", a valid choice that gives Region::None.
std::optional<Region> Holidays::regionFromKey(const QString &key)
{
    for (const RegionNames &names : Regions)
        if (key.trimmed().compare(QLatin1String(names.key), Qt::CaseInsensitive) == 0)
            return names.region;
    return std::nullopt;
}

QString Holidays::regionName(Region region)
{
    return tr(namesOf(region).name);
}
