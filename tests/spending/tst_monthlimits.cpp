/*
 * Checks how a month's limits on money, minutes online and megabytes are reported against what has
 * been used. Usage goes in as running totals and comes back in two forms: statusOf gives one
 * Status for each limit that is set, with its percent, what is left and a pace per day, while a
 * LimitNotices object tells which of the 80 % and 100 % marks have just been reached. The notices
 * keep state between calls, so watch comes first, then dueAtStart, then due with growing totals.
 * Figures are expected rounded down, which is why many rows sit just under a mark or exactly on
 * it.
 */
#include "spending/monthlimits.h"

#include "testdata.h"

#include <QtTest>

using namespace MonthLimits;

// QTest stores table cells as variants, so a struct used as a column or fetched with QFETCH has to
// be known to the meta-type system. The macro belongs at global scope, hence the full names.
Q_DECLARE_METATYPE(MonthLimits::Limits)
Q_DECLARE_METATYPE(MonthLimits::Used)
Q_DECLARE_METATYPE(BillPeriod)

class TestMonthLimits : public QObject
{
    Q_OBJECT

private slots:
    // Each limit at 79 %, 80 % and 100 %: what is used, what is left and
    // the pace, on the 20th of a 31-day month (12 days left, today included).
    void eachLimitAsTheMonthStands_data()
    {
        // QTest calls the function ending in _data first and then runs the test of the same name
        // once per row. The names given here must match those in QFETCH, and the cells must be
        // streamed in this order with exactly these types, hence the qint64(79) in the rows.
        QTest::addColumn<Limits>("limits");
        QTest::addColumn<Used>("used");
        QTest::addColumn<qint64>("percent");
        QTest::addColumn<QString>("text");
        // An empty member means no limit of that kind. With one limit set in each of these three,
        // statusOf has a single Status to give.
        const Limits money{pounds("20"), {}, {}};
        const Limits minutes{{}, 600, {}};
        const Limits megabytes{{}, {}, 500};
        // 15.80 of 20.00 is exactly 79 %, and 4.20 / 12 is exactly 0.35, so nothing is rounded in
        // this row.
        QTest::newRow("money at 79 %") << money << Used{pounds("15.80")} << qint64(79)
                                       << "Money: £20.00 a month, £15.80 used (79 %), £4.20 left: £0.35 a day for "
                                          "the 12 days left";
        // 4.00 / 12 = 0.3333: rounded down, so that the pace keeps within.
        QTest::newRow("money at 80 %") << money << Used{pounds("16")} << qint64(80)
                                       << "Money: £20.00 a month, £16.00 used (80 %), £4.00 left: £0.33 a day for "
                                          "the 12 days left";
        // 21.30 / 20 is 106.5 %, rounded down to 106. What is left stops at nought instead of
        // going to -1.30, and the pace gives way to words.
        QTest::newRow("money past 100 %") << money << Used{pounds("21.30")} << qint64(106)
                                          << "Money: £20.00 a month, £21.30 used (106 %), £0.00 left: nothing left";
        // 474 minutes and 59 seconds is 79 %: minutes used are whole ones gone.
        QTest::newRow("minutes at 79 %") << minutes << Used{{}, 474 * 60 + 59} << qint64(79)
                                         << "Minutes online: 600 minutes a month, 474 minutes used (79 %), 125 "
                                            "minutes left: 10 minutes a day for the 12 days left";
        // 480 of 600 minutes is exactly 80 %. One second less than this is still 79 %, and the 120
        // minutes left make 10 a day with no remainder.
        QTest::newRow("minutes at 80 %") << minutes << Used{{}, 480 * 60} << qint64(80)
                                         << "Minutes online: 600 minutes a month, 480 minutes used (80 %), 120 "
                                            "minutes left: 10 minutes a day for the 12 days left";
        // Standing exactly on the limit already counts as nothing left; it need not be passed.
        QTest::newRow("minutes at 100 %") << minutes << Used{{}, 600 * 60} << qint64(100)
                                          << "Minutes online: 600 minutes a month, 600 minutes used (100 %), 0 "
                                             "minutes left: nothing left";
        // A megabyte is a million bytes.
        QTest::newRow("megabytes at 79 %") << megabytes << Used{{}, 0, 399'999'999} << qint64(79)
                                           << "Megabytes: 500 MB a month, 399.9 MB used (79 %), 100.0 MB left: 8.3 "
                                              "MB a day for the 12 days left";
        // One byte more than the row above tips both the percent and the figure used, from 79 %
        // and 399.9 to 80 % and 400.0. The pace is 100.0 / 12 = 8.33, cut to one decimal.
        QTest::newRow("megabytes at 80 %") << megabytes << Used{{}, 0, 400'000'000} << qint64(80)
                                           << "Megabytes: 500 MB a month, 400.0 MB used (80 %), 100.0 MB left: 8.3 "
                                              "MB a day for the 12 days left";
        QTest::newRow("megabytes at 100 %") << megabytes << Used{{}, 0, 500'000'000} << qint64(100)
                                            << "Megabytes: 500 MB a month, 500.0 MB used (100 %), 0.0 MB left: "
                                               "nothing left";
    }
    void eachLimitAsTheMonthStands()
    {
        QFETCH(Limits, limits);
        QFETCH(Used, used);
        QFETCH(qint64, percent);
        QFETCH(QString, text);
        const BillPeriod december{QDate(2026, 12, 1), QDate(2026, 12, 31)};
        // The 20th to the 31st, both counted, makes the 12 days. A default Currency() writes
        // amounts with £ and two decimals.
        const QList<Status> statuses = statusOf(limits, used, december, QDate(2026, 12, 20), Currency());
        // QCOMPARE leaves the function when it fails, so statuses[0] below is not touched if the
        // list came back empty.
        QCOMPARE(statuses.size(), 1);
        QCOMPARE(statuses[0].percent, percent);
        QCOMPARE(statuses[0].daysLeft, 12);
        QCOMPARE(statuses[0].text(), text);
        // atLeast must agree with the percent shown: 399,999,999 bytes of 500 MB is 79.9999998 %,
        // shown as 79 and not yet at the 80 mark.
        QCOMPARE(atLeast(statuses[0].measure, limits, used, 80), percent >= 80);
        QCOMPARE(atLeast(statuses[0].measure, limits, used, 100), percent >= 100);
    }

    // The pace shares what is left among the days left, today included: all
    // the month's days on its first, today alone on its last; a bill month
    // from the 15th ends on the 14th.
    void thePaceOnTheFirstAndLastDay_data()
    {
        QTest::addColumn<BillPeriod>("month");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("pace");
        QTest::addColumn<QString>("perDay");
        const BillPeriod december{QDate(2026, 12, 1), QDate(2026, 12, 31)};
        const BillPeriod february{QDate(2027, 2, 1), QDate(2027, 2, 28)};
        // 16 days of November and 14 of December: 30 days across two calendar months.
        const BillPeriod fromThe15th{QDate(2026, 11, 15), QDate(2026, 12, 14)};
        // £12.40 left of £20.00.
        QTest::newRow("first day of 31") << december << QDate(2026, 12, 1) << "£0.40 a day for the 31 days left"
                                         << "0.40";
        // One day is left, so the pace is the whole £12.40 and the wording changes. perDay stays a
        // bare number, without symbol or words.
        QTest::newRow("last day of 31") << december << QDate(2026, 12, 31) << "£12.40 for today, the last day"
                                        << "12.40";
        // 12.40 / 28 is 0.4428, rounded down to 0.44.
        QTest::newRow("first day of 28") << february << QDate(2027, 2, 1) << "£0.44 a day for the 28 days left"
                                         << "0.44";
        // 12.40 / 30 is 0.4133, rounded down to 0.41. The days are counted to 14 December, not to
        // the end of November.
        QTest::newRow("a bill month's first day")
            << fromThe15th << QDate(2026, 11, 15) << "£0.41 a day for the 30 days left"
            << "0.41";
        QTest::newRow("a bill month's last day")
            << fromThe15th << QDate(2026, 12, 14) << "£12.40 for today, the last day"
            << "12.40";
    }
    void thePaceOnTheFirstAndLastDay()
    {
        QFETCH(BillPeriod, month);
        QFETCH(QDate, today);
        QFETCH(QString, pace);
        QFETCH(QString, perDay);
        // All three limits are set, so three statuses come back in the order money, minutes,
        // megabytes, which the indexes below rely on.
        const QList<Status> statuses =
            statusOf({pounds("20"), 90, 100}, {pounds("7.60"), 30 * 60, 10'000'000}, month, today, Currency());
        QCOMPARE(statuses.size(), 3);
        QCOMPARE(statuses[0].pace, pace);
        QCOMPARE(statuses[0].perDay, perDay);
        // What is left depends on the use alone, so it is the same for every row whatever the day.
        QCOMPARE(statuses[0].left, QStringLiteral("12.40"));
        // 60 minutes and 90 MB left, shared the same way.
        const int days = int(today.daysTo(month.last)) + 1;
        // Whole minutes, rounded down by the integer division: 60 / 31 gives 1, 60 / 28 gives 2,
        // and the last day gets all 60.
        QCOMPARE(statuses[1].perDay, QString::number(60 / days));
        // Worked in tenths of a megabyte so that the floor falls on the first decimal: 900 / 31 is
        // 29.03, so 2.9 MB. Compared as numbers, so the way a whole figure is written does not
        // matter.
        QCOMPARE(statuses[2].perDay.toDouble(), std::floor(900.0 / days) / 10);
    }

    // Another currency: the limit and the pace are in it, to its decimals.
    void aLimitInAnotherCurrency()
    {
        const QList<Status> statuses =
            statusOf({pounds("50"), {}, {}}, {pounds("12.345")}, {QDate(2026, 12, 1), QDate(2026, 12, 31)},
                     QDate(2026, 12, 20), Currency{QStringLiteral("KD"), 3});
        // 50 - 12.345 leaves 37.655, and a twelfth of that is 3.1379, cut to three decimals. Two
        // decimals would give 3.13, and rounding to nearest 3.138.
        QCOMPARE(statuses[0].pace, QStringLiteral("KD3.137 a day for the 12 days left"));
        QCOMPARE(statuses[0].left, QStringLiteral("37.655"));
    }

    // The notices of each limit: 80 % and then 100 %, once each, whichever
    // limit reaches them; at Start, a month already past one says so.
    void theNoticesOfEachLimit_data()
    {
        QTest::addColumn<Limits>("limits");
        // The use already made when watching begins. The steps that follow are totals for the
        // month too, not amounts to add to it.
        QTest::addColumn<Used>("before");
        QTest::addColumn<QList<Used>>("steps");
        QTest::addColumn<QStringList>("titles");
        const Limits all{pounds("10"), 100, 50};
        // Just short of 80 % on all three: 7.99 of 10, one second under 80 minutes and one byte
        // under 40 MB.
        QTest::newRow("79 % of each: nothing")
            << all << Used{} << QList<Used>{{pounds("7.99"), 79 * 60 + 59, 39'999'999}} << QStringList{};
        // The steps at 90 and 101 minutes add no title, as their marks were told at 80 and 100.
        QTest::newRow("minutes reach 80 % then 100 %")
            << all << Used{} << QList<Used>{{{}, 80 * 60}, {{}, 90 * 60}, {{}, 100 * 60}, {{}, 101 * 60}}
            << QStringList{"Limit of minutes nearly reached", "Limit of minutes reached"};
        // 60 MB of 50 passes both marks in one step, and the higher one alone is told.
        QTest::newRow("megabytes straight past 100 %")
            << all << Used{} << QList<Used>{{{}, 0, 60'000'000}} << QStringList{"Limit of megabytes reached"};
        // The earlier figures are repeated in later steps because each step is a full total. Marks
        // are kept per limit, so one limit's notice does not silence another's.
        QTest::newRow("each limit in turn")
            << all << Used{}
            << QList<Used>{{pounds("8")},
                           {pounds("8"), 80 * 60},
                           {pounds("8"), 80 * 60, 40'000'000},
                           {pounds("10"), 80 * 60, 40'000'000}}
            << QStringList{"Monthly limit nearly reached", "Limit of minutes nearly reached",
                           "Limit of megabytes nearly reached", "Monthly limit reached"};
        // dueAtStart tells the 80 % mark for 85 minutes, so 99 minutes brings nothing new and 100
        // brings the second notice.
        QTest::newRow("at Start, past 80 % of minutes")
            << all << Used{{}, 85 * 60} << QList<Used>{{{}, 99 * 60}, {{}, 100 * 60}}
            << QStringList{"Limit of minutes nearly reached", "Limit of minutes reached"};
        QTest::newRow("at Start, past 100 % of megabytes")
            << all << Used{{}, 0, 51'000'000} << QList<Used>{{{}, 0, 52'000'000}}
            << QStringList{"Limit of megabytes reached"};
        QTest::newRow("no limits") << Limits{} << Used{} << QList<Used>{{pounds("100"), 9999 * 60, 1'000'000'000}}
                                   << QStringList{};
    }
    void theNoticesOfEachLimit()
    {
        QFETCH(Limits, limits);
        QFETCH(Used, before);
        QFETCH(QList<Used>, steps);
        QFETCH(QStringList, titles);
        LimitNotices notices;
        // Has to come before anything is asked: it sets the limits and the use that dueAtStart
        // judges.
        notices.watch(limits, before, {}, Currency());
        QStringList told;
        for (const LimitNotices::Notice &notice : notices.dueAtStart())
            told << notice.title;
        // The same object is asked at each step, since what it has told before decides what is
        // still due. Titles are gathered in order, so a wrong order fails as well as a wrong set.
        for (const Used &now : steps)
            for (const LimitNotices::Notice &notice : notices.due(now))
                told << notice.title;
        QCOMPARE(told, titles);
    }

    void theNoticesSay()
    {
        LimitNotices notices;
        notices.watch({{}, 600, 500}, {{}, 0, 0}, {}, Currency());
        // Both totals lie a little over 80 % to show the rounding in the texts: 480 minutes 30
        // seconds reads as 480, and 400.05 MB as 400.0.
        const QList<LimitNotices::Notice> near = notices.due({{}, 480 * 60 + 30, 400'050'000});
        QCOMPARE(near.size(), 2);
        // The sign follows a no-break space, written as an escape because it looks like a plain
        // one in the source and the comparison is exact.
        QCOMPARE(near[0].text, QStringLiteral("This month's calls have been online 480 minutes so far, 80\u00a0% of "
                                              "your limit of 600 minutes."));
        QCOMPARE(near[1].text, QStringLiteral("This month's calls have carried 400.0 MB so far, 80\u00a0% of your "
                                              "limit of 500 MB."));
        const QList<LimitNotices::Notice> reached = notices.due({{}, 600 * 60, 500'000'000});
        QCOMPARE(reached[0].text, QStringLiteral("This month's calls have reached your limit of 600 minutes online: "
                                                 "600 minutes so far."));
        QCOMPARE(reached[1].text, QStringLiteral("This month's calls have reached your limit of 500 MB: 500.0 MB "
                                                 "carried so far."));
        // In the order money, minutes, megabytes. Money has no limit here and stays at 0; the
        // other two stand at 2 after their 100 % notices.
        QCOMPARE(notices.sent(), (LimitNotices::Sent{0, 2, 2}));
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below it is required
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestMonthLimits)
#include "tst_monthlimits.moc"
