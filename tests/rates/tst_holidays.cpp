// Bank holidays by region against the lists the government publishes,
// including years where Christmas Day or Boxing Day falls on a weekend, the
// years a proclamation moved or added one, and the user's own dates.
#include "rates/holidays.h"

#include <QtTest>

using Region = Holidays::Region;
// Lets a region be a column in the data table, whose cells go through Qt's meta-type system.
Q_DECLARE_METATYPE(Holidays::Region)

namespace {

// Drops the names and keeps the order, so that a comparison also checks how the holidays are
// sorted.
QList<QDate> datesOf(const QList<Holidays::Holiday> &holidays)
{
    QList<QDate> dates;
    for (const Holidays::Holiday &holiday : holidays)
        dates.append(holiday.date);
    return dates;
}

// "01-01 04-02 ..." in the given year.
QList<QDate> listed(int year, const char *monthsAndDays)
{
    // With 2021, "01-01 04-02" becomes 1 January and 2 April 2021. Months and days need two digits
    // for the ISO form; a mistyped one gives an invalid date, which no holiday matches, so the row
    // fails.
    QList<QDate> dates;
    for (const QString &day : QString::fromLatin1(monthsAndDays).split(u' ', Qt::SkipEmptyParts))
        dates.append(QDate::fromString(QStringLiteral("%1-%2").arg(year).arg(day), Qt::ISODate));
    return dates;
}

} // namespace

// Covers both ways of asking: the static functions that work out a year, and an object that joins
// a region with the user's own dates.
class TestHolidays : public QObject
{
    Q_OBJECT

private slots:
    void publishedLists_data()
    {
        QTest::addColumn<Region>("region");
        QTest::addColumn<int>("year");
        QTest::addColumn<QList<QDate>>("published");
        const Region ew = Region::EnglandAndWales, sc = Region::Scotland, ni = Region::NorthernIreland;
        // Fills one row; the days must be in date order, because the lists are compared element by
        // element.
        auto row = [](const char *name, Region region, int year, const char *days) {
            QTest::newRow(name) << region << year << listed(year, days);
        };
        // England and Wales.
        row("E&W 2020: VE Day moved the early May holiday; Boxing Day a Saturday", ew, 2020,
            "01-01 04-10 04-13 05-08 05-25 08-31 12-25 12-28");
        // Both days fall on the weekend, so the substitutes are Monday the 27th and Tuesday the
        // 28th.
        row("E&W 2021: Christmas a Saturday, Boxing Day a Sunday", ew, 2021,
            "01-01 04-02 04-05 05-03 05-31 08-30 12-27 12-28");
        // Boxing Day is a Monday and keeps its date, so the substitute for Christmas Day goes past
        // it to the 27th. The late May holiday moved to 2 June, with 3 June added, so no Monday in
        // May takes its place.
        row("E&W 2022: New Year a Saturday, the Jubilee, the funeral, Christmas a Sunday", ew, 2022,
            "01-03 04-15 04-18 05-02 06-02 06-03 08-29 09-19 12-26 12-27");
        // The coronation on 8 May comes on top of the usual first Monday, 1 May.
        row("E&W 2023: New Year a Sunday, the coronation", ew, 2023,
            "01-02 04-07 04-10 05-01 05-08 05-29 08-28 12-25 12-26");
        row("E&W 2024", ew, 2024, "01-01 03-29 04-01 05-06 05-27 08-26 12-25 12-26");
        row("E&W 2026: Boxing Day a Saturday", ew, 2026, "01-01 04-03 04-06 05-04 05-25 08-31 12-25 12-28");
        row("E&W 2027: Christmas a Saturday", ew, 2027, "01-01 03-26 03-29 05-03 05-31 08-30 12-27 12-28");
        // Scotland: 2 January, no Easter Monday, the first Monday of August, St Andrew's Day.
        // St Andrew's Day became a bank holiday by the act of 2007.
        row("Scotland 2006: before St Andrew's Day was one", sc, 2006,
            "01-02 01-03 04-14 05-01 05-29 08-07 12-25 12-26");
        row("Scotland 2007: St Andrew's Day the first time", sc, 2007,
            "01-01 01-02 04-06 05-07 05-28 08-06 11-30 12-25 12-26");
        // 2 January is a Saturday and moves to Monday the 4th, while New Year's Day stays on the
        // Friday.
        row("Scotland 2021", sc, 2021, "01-01 01-04 04-02 05-03 05-31 08-02 11-30 12-27 12-28");
        row("Scotland 2022: New Year a Saturday, 2 January a Sunday", sc, 2022,
            "01-03 01-04 04-15 05-02 06-02 06-03 08-01 09-19 11-30 12-26 12-27");
        // 2 January is a Monday and stays, so the substitute for New Year's Day is the 3rd.
        row("Scotland 2023: New Year a Sunday", sc, 2023,
            "01-02 01-03 04-07 05-01 05-08 05-29 08-07 11-30 12-25 12-26");
        // 30 November is a Saturday, which carries the holiday into the next month, to Monday 2
        // December.
        row("Scotland 2024: St Andrew's Day a Saturday", sc, 2024,
            "01-01 01-02 03-29 05-06 05-27 08-05 12-02 12-25 12-26");
        row("Scotland 2025: St Andrew's Day a Sunday", sc, 2025,
            "01-01 01-02 04-18 05-05 05-26 08-04 12-01 12-25 12-26");
        row("Scotland 2026", sc, 2026, "01-01 01-02 04-03 05-04 05-25 08-03 11-30 12-25 12-28");
        row("Scotland 2027: 2 January a Saturday", sc, 2027, "01-01 01-04 03-26 05-03 05-31 08-02 11-30 12-27 12-28");
        // Northern Ireland: St Patrick's Day and the Battle of the Boyne.
        row("NI 2021", ni, 2021, "01-01 03-17 04-02 04-05 05-03 05-31 07-12 08-30 12-27 12-28");
        row("NI 2023", ni, 2023, "01-02 03-17 04-07 04-10 05-01 05-08 05-29 07-12 08-28 12-25 12-26");
        row("NI 2024: St Patrick's Day a Sunday", ni, 2024,
            "01-01 03-18 03-29 04-01 05-06 05-27 07-12 08-26 12-25 12-26");
        row("NI 2026: the Boyne a Sunday", ni, 2026, "01-01 03-17 04-03 04-06 05-04 05-25 07-13 08-31 12-25 12-28");
        row("NI 2027", ni, 2027, "01-01 03-17 03-26 03-29 05-03 05-31 07-12 08-30 12-27 12-28");
    }
    void publishedLists()
    {
        QFETCH(Region, region);
        QFETCH(int, year);
        QFETCH(QList<QDate>, published);
        QCOMPARE(datesOf(Holidays::ofYear(region, year)), published);
        // No dates of the user's own, so that contains() must agree with the published list alone.
        const Holidays holidays(region, {});
        // Walks through the whole year, so days that are no holiday are checked too, such as 25
        // December 2021, when the substitute counts and the day itself does not.
        for (QDate day = QDate(year, 1, 1); day.year() == year; day = day.addDays(1))
            QCOMPARE(holidays.contains(day), published.contains(day));
    }

    void easter_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("sunday");
        // Easter Sunday lies between 22 March and 25 April; both ends are tried, as a slip in the
        // calculation tends to show there.
        QTest::newRow("1818, the earliest") << 1818 << QDate(1818, 3, 22);
        QTest::newRow("1943, the latest") << 1943 << QDate(1943, 4, 25);
        QTest::newRow("2000") << 2000 << QDate(2000, 4, 23);
        QTest::newRow("2008") << 2008 << QDate(2008, 3, 23);
        QTest::newRow("2038") << 2038 << QDate(2038, 4, 25);
        QTest::newRow("2285") << 2285 << QDate(2285, 3, 22);
    }
    void easter()
    {
        QFETCH(int, year);
        QFETCH(QDate, sunday);
        QCOMPARE(Holidays::easterSunday(year), sunday);
    }

    // No region: only the user's own dates, which add to a region's.
    void theUsersOwnDates()
    {
        // Out of order on purpose, with an invalid date and one date twice.
        const QList<QDate> own{QDate(2027, 6, 4), QDate(), QDate(2026, 12, 25), QDate(2027, 6, 4)};
        const Holidays mine(Region::None, own);
        // The dates come back sorted, without the invalid one and with the duplicate once.
        QCOMPARE(mine.ownDates(), (QList<QDate>{QDate(2026, 12, 25), QDate(2027, 6, 4)}));
        QVERIFY(mine.contains(QDate(2027, 6, 4)));
        // The substitute for Boxing Day 2026 belongs to a region, so it is no holiday when none is
        // chosen.
        QVERIFY(!mine.contains(QDate(2026, 12, 28)));
        QVERIFY(!Holidays().contains(QDate(2026, 12, 25)));

        const Holidays both(Region::EnglandAndWales, own);
        // 25 December is both a bank holiday and one of the user's dates. It takes up one of the
        // four places, under the bank holiday's name.
        const QList<Holidays::Holiday> next = both.next(QDate(2026, 12, 13), 4);
        QCOMPARE(datesOf(next),
                 (QList<QDate>{QDate(2026, 12, 25), QDate(2026, 12, 28), QDate(2027, 1, 1), QDate(2027, 3, 26)}));
        QCOMPARE(next[0].name, QStringLiteral("Christmas Day"));
        QCOMPARE(next[1].name, QStringLiteral("Boxing Day (substitute day)"));
        // The search starts after the holiday of 31 May, so the user's own 4 June comes first.
        QCOMPARE(datesOf(both.next(QDate(2027, 6, 1), 1)), QList<QDate>{QDate(2027, 6, 4)});
        QCOMPARE(both.next(QDate(2027, 6, 1), 1)[0].name, QStringLiteral("Added by you"));
    }

    void regionKeys()
    {
        // A key must lead back to its region, or a stored choice would be lost when read again.
        for (Region region : Holidays::regions())
            QCOMPARE(Holidays::regionFromKey(Holidays::key(region)), region);
        // Blanks around the key are ignored.
        QCOMPARE(Holidays::regionFromKey(QStringLiteral(" Scotland ")), Region::Scotland);
        // An unknown key gives no value instead of some default region, so the caller can tell the
        // two apart.
        QCOMPARE(Holidays::regionFromKey(QStringLiteral("wales")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestHolidays)
#include "tst_holidays.moc"
