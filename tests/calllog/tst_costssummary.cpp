// The log read as amounts, the totals and the estimate, the CSV, and the
// notices during a call: all without a window.
#include "calllog/callscsv.h"
#include "calllog/costssummary.h"
#include "metering/callnotices.h"
#include "spending/monthlimits.h"

#include "appfolder.h"
#include "fakeclock.h"
#include "testdata.h"

#include <QtTest>

using CallLog::Call;
// Test columns hold their values through Qt's meta-type system, and this declares the type to it.
// The macro has to stand outside any namespace, and before the first column or QFETCH that uses
// the type.
Q_DECLARE_METATYPE(CallNotices::Kind)
Q_DECLARE_METATYPE(Holidays::Region)

namespace {

// Builds a line in the log's layout with the pound sign already in it. The parts are not checked,
// so rows can pass a date, time or cost that the log would never write and see how the reader
// takes it.
QByteArray line(const char *date, const char *time, const char *cost)
{
    return QByteArray("\"") + date + "      -      " + time + "      -      \xA3" + cost + "\"\r\n";
}

// The call that a good line should read as. The start is in seconds from midnight, so 10:00:34
// becomes 36034, and the currency is left at its default, which is pounds.
Call call(int y, int m, int d, int hh, int mm, int ss, const char *cost)
{
    return Call{QDate(y, m, d), hh * 3600 + mm * 60 + ss, pounds(cost), {}};
}

// A call in another currency: the cost as the log has it, with its symbol
// in the log's code page ("\x80" is the euro sign) and the currency it reads as.
QByteArray lineIn(const char *date, const char *time, const QByteArray &cost)
{
    // Unlike line(), this adds no symbol: the cost brings its own, with any minus sign before it.
    return QByteArray("\"") + date + "      -      " + time + "      -      " + cost + "\"\r\n";
}

Call callIn(int y, int m, int d, const char *cost, const char *symbol, int decimals)
{
    // The start is fixed at 10:00:00, so a line meant to match must carry that time. pounds()
    // serves only to make the amount from its digits; the currency beside it says what the amount
    // is in.
    return Call{QDate(y, m, d), 10 * 3600, pounds(cost), Currency{QString::fromUtf8(symbol), decimals}};
}

} // namespace

// Follows a call through the code that uses it: read from the log by readLoggedCalls, summed by
// CostsSummary, written out by CallsCsv, and, while it still runs, watched by CallNotices and
// LimitNotices. The day is handed in as a date or through a FakeClock, so no result depends on
// when the tests are run.
class TestCostsSummary : public QObject
{
    Q_OBJECT

private slots:
    // Time online to the nearest minute, in hours past the hour.
    void timeOnlineToTheNearestMinute_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("under half a minute") << qint64(29) << "0 min online";
        QTest::newRow("half a minute") << qint64(30) << "1 min online";
        QTest::newRow("534 s") << qint64(534) << "9 min online";
        // 3599 s is 59.98 minutes. The rounding to 60 comes before the split into hours; the other
        // way round would give no hours and 60 minutes.
        QTest::newRow("just under an hour") << qint64(3599) << "1 h 0 min online";
        QTest::newRow("an hour") << qint64(3600) << "1 h 0 min online";
        // 3749 s is 62 minutes and 29 s: the 29 s round down, and 62 minutes are 1 h 2 min.
        QTest::newRow("62 min 29 s") << qint64(3749) << "1 h 2 min online";
    }
    void timeOnlineToTheNearestMinute()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, shown);
        CostsSummary::Total total;
        total.secondsOnline = seconds;
        QCOMPARE(total.onlineText(), shown);
    }

    // Forged lengths of nearly a billion years each add up to the largest
    // time there is, never to a negative one.
    void timeOnlineStopsAtTheLargest()
    {
        // Nine of these lengths still fit in a qint64, at just under 9.0e18; the tenth would pass
        // its largest value, about 9.22e18, so the sum has to stop there.
        CostsSummary::Tally tally(QDate(2026, 12, 15));
        for (int i = 0; i < 10; ++i)
            tally.add(call(2026, 12, 9, 10, 0, 34, "0.13"), qint64(999999999999999999));
        const CostsSummary::Total all = tally.result().all;
        QCOMPARE(all.secondsOnline, std::numeric_limits<qint64>::max());
        // The text is checked as well as the sum, because rounding the largest count to a minute
        // by adding half of one would itself overflow.
        QVERIFY2(!all.onlineText().contains(u'-'), qPrintable(all.onlineText()));
    }

    // Each record that is exactly what the log writes is a call; anything
    // else is counted and left out, never guessed at.
    void readingTheLog_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QList<Call>>("calls");
        // Counts the lines of the log that could not be read, not the fields they were split into.
        QTest::addColumn<int>("unreadable");
        QTest::newRow("good lines") << line("09/12/2026", "10:00:34", "0.13") + line("10/12/2026", "18:30:00", "12.35")
                                    << QList<Call>{call(2026, 12, 9, 10, 0, 34, "0.13"),
                                                   call(2026, 12, 10, 18, 30, 0, "12.35")}
                                    << 0;
        // The byte stands in place of a digit, so the record keeps its usual length and only a
        // look at each character can reject it. The record after it is still read.
        QTest::newRow("a stray byte") << line("09/12/2026", "10:0\x81:34", "0.13")
                                             + line("10/12/2026", "18:30:00", "1.20")
                                      << QList<Call>{call(2026, 12, 10, 18, 30, 0, "1.20")} << 1;
        QTest::newRow("no final line end")
            << line("09/12/2026", "10:00:34", "0.13") + line("10/12/2026", "18:30:00", "1.20").chopped(2)
            << QList<Call>{call(2026, 12, 9, 10, 0, 34, "0.13"), call(2026, 12, 10, 18, 30, 0, "1.20")} << 0;
        QTest::newRow("a year's end") << line("31/12/2026", "23:59:59", "0.05") + line("01/01/2027", "00:00:00", "0.05")
                                      << QList<Call>{call(2026, 12, 31, 23, 59, 59, "0.05"),
                                                     call(2027, 1, 1, 0, 0, 0, "0.05")}
                                      << 0;
        // The form of both dates is right; only the calendar tells them apart, as 2027 has no 29
        // February.
        QTest::newRow("a leap day, and one that is not")
            << line("29/02/2028", "12:00:00", "0.50") + line("29/02/2027", "12:00:00", "0.50")
            << QList<Call>{call(2028, 2, 29, 12, 0, 0, "0.50")} << 1;
        // One amount has a single decimal. The other brings a pound sign although line() has
        // written one, so its amount does not start right after the first.
        QTest::newRow("not to the penny")
            << line("09/12/2026", "10:00:34", "0.1") + line("09/12/2026", "10:00:34", "£0.13") << QList<Call>{} << 2;
        // The log's field rules make three records of this line. They have to be counted together
        // as one, or a single bad line would be reported as three.
        QTest::newRow("a hand-made line, split at its commas, is one line")
            << QByteArray("09/12/2026,10:00,0.13\r\n") << QList<Call>{} << 1;
        // Seven fields in three lines, before and after a good call: the count is 3, and the call
        // between them is not lost.
        QTest::newRow("three hand-made lines around a call")
            << QByteArray("a,b,c\r\nd,e\r\n") + line("09/12/2026", "10:00:34", "0.13") + "f,g\n"
            << QList<Call>{call(2026, 12, 9, 10, 0, 34, "0.13")} << 3;
        // The minus sign goes before the pound sign, not between it and the digits.
        QTest::newRow("a negative cost") << line("09/12/2026", "10:00:34", "0.95").replace("\xA3", "-\xA3")
                                         << QList<Call>{call(2026, 12, 9, 10, 0, 34, "-0.95")} << 0;
        // Large amounts are calls like any other as long as Money can hold them; the number of
        // digits alone is no reason to refuse a line.
        QTest::newRow("pounds of twelve digits and of thirteen")
            << line("09/12/2026", "10:00:34", "999999999999.99") + line("09/12/2026", "10:00:34", "1234567890123.45")
            << QList<Call>{call(2026, 12, 9, 10, 0, 34, "999999999999.99"),
                           call(2026, 12, 9, 10, 0, 34, "1234567890123.45")}
            << 0;
        // In pennies this is exactly the largest qint64, so a check made in pennies would let it
        // through. In ten-thousandths of a pound, the unit Money is built from, it is a hundred
        // times too much, and the line is counted as unreadable rather than read as a wrapped
        // amount.
        QTest::newRow("more pounds than an amount holds")
            << line("09/12/2026", "10:00:34", "92233720368547758.07") << QList<Call>{} << 1;
        // Another currency's calls say it: its symbol, then its decimals as it has them.
        QTest::newRow("euros, dollars, yen, dinars and crowns")
            << lineIn("09/12/2026", "10:00:00",
                      "\x80"
                      "0.40")
                   + lineIn("09/12/2026", "10:00:00", "US$12.5")
                   + lineIn("09/12/2026", "10:00:00",
                            "\xA5"
                            "120")
                   + lineIn("09/12/2026", "10:00:00", "KD1.250") + lineIn("09/12/2026", "10:00:00", "-kr0.9500")
            << QList<Call>{callIn(2026, 12, 9, "0.40", "€", 2), callIn(2026, 12, 9, "12.5", "US$", 1),
                           callIn(2026, 12, 9, "120", "¥", 0), callIn(2026, 12, 9, "1.25", "KD", 3),
                           callIn(2026, 12, 9, "-0.95", "kr", 4)}
            << 0;
        // Nothing is guessed at: a symbol with no amount, a point with no
        // decimals, five decimals, a symbol of nine, a blank or a comma in
        // the amount, a second pound sign, pounds not to the penny.
        QTest::newRow("other currencies not as the log writes them")
            << lineIn("09/12/2026", "10:00:00", "\x80")
                   + lineIn("09/12/2026", "10:00:00",
                            "\x80"
                            "0.")
                   + lineIn("09/12/2026", "10:00:00",
                            "\x80"
                            "1.23456")
                   + lineIn("09/12/2026", "10:00:00", "ABCDEFGHI1.00") + lineIn("09/12/2026", "10:00:00", "\x80 0.40")
                   + lineIn("09/12/2026", "10:00:00",
                            "\x80"
                            "0,40")
                   + lineIn("09/12/2026", "10:00:00",
                            "\xA3\xA3"
                            "0.40")
                   + lineIn("09/12/2026", "10:00:00",
                            "\xA3"
                            "3")
            << QList<Call>{} << 8;
    }
    void readingTheLog()
    {
        QFETCH(QByteArray, log);
        QFETCH(QList<Call>, calls);
        QFETCH(int, unreadable);
        AppFolder folder;
        folder.write(QStringLiteral("Calls.log"), log);
        const LoggedCalls logged = readLoggedCalls(folder.dir());
        // Compares date, start, cost and currency together, and the order too: calls come back in
        // the order of the log.
        QCOMPARE(logged.calls, calls);
        QCOMPARE(logged.unreadable, unreadable);
    }

    void totalsAndTheEstimate_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("thisMonth");
        QTest::addColumn<int>("thisMonthCalls");
        QTest::addColumn<QString>("estimate");
        QTest::addColumn<QString>("lastMonth");
        QTest::addColumn<QString>("thisYear");
        QTest::addColumn<QString>("charted"); // the last twelve months together
        // Calls: 30 Nov 2026 £1.00, 1 Dec £0.50, 9 Dec £0.13, 1 Jan 2027 £0.25.
        QTest::newRow("the first day of a month") << QDate(2027, 1, 1) << "0.25" << 1 << "7.75"
                                                  << "0.63"
                                                  << "0.25"
                                                  << "1.88";
        // The estimate is 0.63 * 31 / 10 = 1.953, with today counted as a whole day. The call of 1
        // January 2027 is still to come on this date, so it is left out of the year and of the
        // chart, which both stop at £1.63.
        QTest::newRow("in the middle") << QDate(2026, 12, 10) << "0.63" << 2 << "1.953"
                                       << "1.00"
                                       << "1.63"
                                       << "1.63";
        // With 31 of 31 days gone, the estimate is just what was spent.
        QTest::newRow("the last day") << QDate(2026, 12, 31) << "0.63" << 2 << "0.63"
                                      << "1.00"
                                      << "1.63"
                                      << "1.63";
        // The chart runs from March 2026 to February 2027 and so still holds all four calls, while
        // this year has only the one of January.
        QTest::newRow("a month with no calls") << QDate(2027, 2, 14) << "0" << 0 << "0"
                                               << "0.25"
                                               << "0.25"
                                               << "1.88";
        // The chart now begins with January 2027, so the three calls of 2026 have left it. Last
        // month is November 2027, with no calls.
        QTest::newRow("a year on") << QDate(2027, 12, 1) << "0" << 0 << "0"
                                   << "0"
                                   << "0.25"
                                   << "0.25";
    }
    void totalsAndTheEstimate()
    {
        QFETCH(QDate, today);
        QFETCH(QString, thisMonth);
        QFETCH(int, thisMonthCalls);
        QFETCH(QString, estimate);
        QFETCH(QString, lastMonth);
        QFETCH(QString, thisYear);
        QFETCH(QString, charted);
        // The same four calls serve every row; only the day they are looked at from changes.
        const QList<Call> calls{call(2026, 11, 30, 20, 0, 0, "1.00"), call(2026, 12, 1, 9, 0, 0, "0.50"),
                                call(2026, 12, 9, 10, 0, 34, "0.13"), call(2027, 1, 1, 0, 30, 0, "0.25")};
        const CostsSummary summary = CostsSummary::of(calls, today);
        QCOMPARE(summary.thisMonth.cost, pounds(qPrintable(thisMonth)));
        QCOMPARE(summary.thisMonth.calls, thisMonthCalls);
        QCOMPARE(summary.monthEstimate, pounds(qPrintable(estimate)));
        QCOMPARE(summary.lastMonth.cost, pounds(qPrintable(lastMonth)));
        QCOMPARE(summary.thisYear.cost, pounds(qPrintable(thisYear)));
        // The grand total does not depend on today: it takes in all four calls, even in the rows
        // where one of them is dated later.
        QCOMPARE(summary.all.cost, pounds("1.88"));
        QCOMPARE(summary.all.calls, 4);
        // Twelve months, this one last, each the sum of its own calls.
        QCOMPARE(summary.lastTwelveMonths.size(), 12);
        // Counted back from the 1st, a day that every month has, so addMonths never has to shorten
        // the date: from 1 January 2027 it gives 1 February 2026.
        QCOMPARE(summary.lastTwelveMonths.first().period.first, QDate(today.year(), today.month(), 1).addMonths(-11));
        QCOMPARE(summary.lastTwelveMonths.last().period.first, QDate(today.year(), today.month(), 1));
        Money sum;
        for (const CostsSummary::Month &month : summary.lastTwelveMonths)
            sum = addedUp(sum, month.total.cost);
        QCOMPARE(sum, pounds(qPrintable(charted)));
        // The newest month of the chart and this month's total must agree in all they hold, not in
        // cost alone.
        QCOMPARE(summary.lastTwelveMonths.last().total, summary.thisMonth);
    }

    // Totals never add two currencies: each period shows each apart, pounds
    // first where it has calls in pounds; the estimate is each currency's;
    // the limit and the chart take the one asked for.
    void totalsInEachCurrencyApart()
    {
        // The first call of the log is in yen, so pounds coming first in the texts below cannot be
        // owed to the order of the calls.
        const QList<Call> calls{callIn(2026, 11, 20, "120", "¥", 0), call(2026, 12, 1, 9, 0, 0, "0.90"),
                                callIn(2026, 12, 2, "0.40", "€", 2), callIn(2026, 12, 9, "0.60", "€", 2)};
        const CostsSummary summary = CostsSummary::of(calls, QDate(2026, 12, 10));
        QCOMPARE(summary.thisMonth.text(), QStringLiteral("£0.90 (1 call); €1.00 (2 calls)"));
        // The plain cost is the one in pounds; it does not take in the euros of the same month.
        QCOMPARE(summary.thisMonth.cost, pounds("0.90"));
        QCOMPARE(summary.thisMonth.costIn(Currency{QStringLiteral("€"), 2}), pounds("1"));
        QCOMPARE(summary.thisMonth.costIn(Currency()), pounds("0.90"));
        // A currency with no calls in the period gives zero, not the cost in some other currency.
        QCOMPARE(summary.thisMonth.costIn(Currency{QStringLiteral("$"), 2}), Money());
        // 10 days of 31: £0.90 is £2.79 a month, €1.00 is €3.10.
        QCOMPARE(summary.estimateText(), QStringLiteral("£2.79; €3.10"));
        // A period in one other currency alone shows no pounds.
        QCOMPARE(summary.lastMonth.text(), QStringLiteral("¥120 (1 call)"));
        QCOMPARE(summary.all.text(), QStringLiteral("£0.90 (1 call); ¥120 (1 call); €1.00 (2 calls)"));
        QCOMPARE(summary.all.calls, 4);
        // With no calls at all, pounds as ever.
        QCOMPARE(CostsSummary::of({}, QDate(2026, 12, 10)).thisMonth.text(), QStringLiteral("£0.00 (0 calls)"));
    }

    // A bill's month runs from its first day to the day before the next
    // month's; with the 1st it is the calendar month.
    void billMonths_data()
    {
        QTest::addColumn<int>("firstDay");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("label");
        QTest::newRow("the 1st: December")
            << 1 << QDate(2026, 12, 20) << QDate(2026, 12, 1) << QDate(2026, 12, 31) << "December 2026";
        QTest::newRow("the 1st: February")
            << 1 << QDate(2027, 2, 10) << QDate(2027, 2, 1) << QDate(2027, 2, 28) << "February 2027";
        QTest::newRow("the 1st: a leap February")
            << 1 << QDate(2028, 2, 29) << QDate(2028, 2, 1) << QDate(2028, 2, 29) << "February 2028";
        QTest::newRow("the 15th: the day before")
            << 15 << QDate(2026, 12, 14) << QDate(2026, 11, 15) << QDate(2026, 12, 14) << "15 Nov \u2013 14 Dec 2026";
        // A month that spans the new year names both years; one within a single year names it
        // once, at the end.
        QTest::newRow("the 15th: the day itself") << 15 << QDate(2026, 12, 15) << QDate(2026, 12, 15)
                                                  << QDate(2027, 1, 14) << "15 Dec 2026 \u2013 14 Jan 2027";
        // Before the 15th the day belongs to the month that began in December, so both the month
        // and the year have to step back.
        QTest::newRow("the 15th: after the year's end") << 15 << QDate(2027, 1, 14) << QDate(2026, 12, 15)
                                                        << QDate(2027, 1, 14) << "15 Dec 2026 \u2013 14 Jan 2027";
        QTest::newRow("the 15th: February, 28 days")
            << 15 << QDate(2027, 2, 15) << QDate(2027, 2, 15) << QDate(2027, 3, 14) << "15 Feb \u2013 14 Mar 2027";
        QTest::newRow("the 28th: across the year's end")
            << 28 << QDate(2027, 1, 5) << QDate(2026, 12, 28) << QDate(2027, 1, 27) << "28 Dec 2026 \u2013 27 Jan 2027";
        QTest::newRow("the 28th: 27 February")
            << 28 << QDate(2027, 2, 27) << QDate(2027, 1, 28) << QDate(2027, 2, 27) << "28 Jan \u2013 27 Feb 2027";
        QTest::newRow("the 28th: 28 February")
            << 28 << QDate(2027, 2, 28) << QDate(2027, 2, 28) << QDate(2027, 3, 27) << "28 Feb \u2013 27 Mar 2027";
        // The bill's month holds the leap day and has 29 days, ending on 27 March as in any other
        // year.
        QTest::newRow("the 28th: a leap day")
            << 28 << QDate(2028, 2, 29) << QDate(2028, 2, 28) << QDate(2028, 3, 27) << "28 Feb \u2013 27 Mar 2028";
        QTest::newRow("the 28th: 31 March")
            << 28 << QDate(2027, 3, 31) << QDate(2027, 3, 28) << QDate(2027, 4, 27) << "28 Mar \u2013 27 Apr 2027";
        // Days 1 to 28 are in every month, but 29 is not in most Februaries, so it could not start
        // each bill's month. Such a value falls back to the calendar month and does not fail.
        QTest::newRow("the 29th is out of range: the 1st")
            << 29 << QDate(2027, 3, 31) << QDate(2027, 3, 1) << QDate(2027, 3, 31) << "March 2027";
        QTest::newRow("the 0th is out of range: the 1st")
            << 0 << QDate(2027, 3, 31) << QDate(2027, 3, 1) << QDate(2027, 3, 31) << "March 2027";
    }
    void billMonths()
    {
        QFETCH(int, firstDay);
        QFETCH(QDate, day);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QString, label);
        const BillPeriod month = BillPeriod::containing(day, firstDay);
        QCOMPARE(month.first, first);
        QCOMPARE(month.last, last);
        QCOMPARE(month.label(), label);
        // The index can be had straight from a day or from the month that contains it. The two
        // ways must agree, or a call could be counted in a different month from the one shown.
        QCOMPARE(BillPeriod::indexOf(day, firstDay), month.index());
        // The months follow each other without a gap or a day twice.
        QCOMPARE(month.previous().last.addDays(1), month.first);
        // Starts from the end of this month rather than from its length, so the check holds for
        // months of 28 to 31 days alike.
        QCOMPARE(month.shifted(1).first, month.last.addDays(1));
        // The index rises by exactly one from month to month, across the new year too.
        QCOMPARE(BillPeriod::containing(month.last.addDays(1), firstDay).index(), month.index() + 1);
    }

    // The totals follow the bill's month: calls on the 14th and the 15th of
    // December fall in two months where the bill starts on the 15th.
    void totalsByTheBillsMonth_data()
    {
        QTest::addColumn<int>("firstDay");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("thisMonth");
        QTest::addColumn<QString>("estimate");
        QTest::addColumn<QString>("lastMonth");
        QTest::addColumn<QDate>("firstCharted");
        QTest::addColumn<QString>("charted");
        // Calls: 28 Nov 2026 £0.40, 14 Dec £0.13, 15 Dec £0.09, 2 Jan 2027 £0.20, 27 Jan £0.10, 28 Jan £0.50.
        QTest::newRow("the 1st, 20 December") << 1 << QDate(2026, 12, 20) << "0.22"
                                              << "0.341"
                                              << "0.40" << QDate(2026, 1, 1) << "0.62";
        // 20 December is the 6th of the 31 days from 15 December, so the estimate is 0.09 * 31 / 6
        // = 0.465. Last month, from 15 November to 14 December, takes the calls of 28 November and
        // 14 December: 0.40 + 0.13.
        QTest::newRow("the 15th, 20 December") << 15 << QDate(2026, 12, 20) << "0.09"
                                               << "0.465"
                                               << "0.53" << QDate(2026, 1, 15) << "0.62";
        // The last day of the same bill's month: 0.09 + 0.20 = 0.29 is both the total and the
        // estimate, and last month is unchanged.
        QTest::newRow("the 15th, 14 January") << 15 << QDate(2027, 1, 14) << "0.29"
                                              << "0.29"
                                              << "0.53" << QDate(2026, 1, 15) << "0.82";
        // 28 December to 27 January holds £0.20 and £0.10. The month before it, from 28 November,
        // holds the first three calls: 0.40 + 0.13 + 0.09 = 0.62.
        QTest::newRow("the 28th, 27 January") << 28 << QDate(2027, 1, 27) << "0.30"
                                              << "0.30"
                                              << "0.62" << QDate(2026, 1, 28) << "0.92";
        // One day later a new month begins with the £0.50 alone. As the first of 31 days it gives
        // 0.50 * 31 = 15.50, and what was this month in the row above is now last month.
        QTest::newRow("the 28th, 28 January") << 28 << QDate(2027, 1, 28) << "0.50"
                                              << "15.50"
                                              << "0.30" << QDate(2026, 2, 28) << "1.42";
    }
    void totalsByTheBillsMonth()
    {
        QFETCH(int, firstDay);
        QFETCH(QDate, today);
        QFETCH(QString, thisMonth);
        QFETCH(QString, estimate);
        QFETCH(QString, lastMonth);
        QFETCH(QDate, firstCharted);
        QFETCH(QString, charted);
        const QList<Call> calls{call(2026, 11, 28, 10, 0, 0, "0.40"), call(2026, 12, 14, 10, 0, 0, "0.13"),
                                call(2026, 12, 15, 10, 0, 0, "0.09"), call(2027, 1, 2, 10, 0, 0, "0.20"),
                                call(2027, 1, 27, 10, 0, 0, "0.10"),  call(2027, 1, 28, 10, 0, 0, "0.50")};
        // Calls after today are taken out first, so the summary sees the log as it would stand on
        // that day.
        QList<Call> logged;
        for (const Call &c : calls)
            if (c.date <= today)
                logged.append(c);
        const CostsSummary summary = CostsSummary::of(logged, today, firstDay);
        QCOMPARE(summary.period, BillPeriod::containing(today, firstDay));
        QCOMPARE(summary.thisMonth.cost, pounds(qPrintable(thisMonth)));
        QCOMPARE(summary.monthEstimate, pounds(qPrintable(estimate)));
        QCOMPARE(summary.lastMonth.cost, pounds(qPrintable(lastMonth)));
        QCOMPARE(summary.lastTwelveMonths.first().period.first, firstCharted);
        QCOMPARE(summary.lastTwelveMonths.last().period, summary.period);
        QCOMPARE(summary.lastTwelveMonths.last().total, summary.thisMonth);
        // The chart holds twelve months, oldest first, so 11 is this month and 10 the one before.
        // Both must be cut at the same first day as the totals beside them.
        QCOMPARE(summary.lastTwelveMonths[10].total, summary.lastMonth);
        Money sum;
        for (const CostsSummary::Month &month : summary.lastTwelveMonths)
            sum = addedUp(sum, month.total.cost);
        QCOMPARE(sum, pounds(qPrintable(charted)));
    }

    // The estimate is the month's pace so far over the days of the bill's
    // month, today counted as gone: the running call, given as spent, counts.
    void theEstimate_data()
    {
        QTest::addColumn<QString>("spent");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("firstDay");
        QTest::addColumn<QString>("estimate");
        QTest::newRow("the first day of 31") << "0.10" << QDate(2026, 12, 1) << 1 << "3.10";
        // 15 February to 14 March 2027 has 28 days and the 21st is the 7th of them: 0.70 * 28 / 7
        // = 2.80. The calendar month would count 21 days gone and give another figure.
        QTest::newRow("a week of a 28-day bill month") << "0.70" << QDate(2027, 2, 21) << 15 << "2.80";
        QTest::newRow("the first day of a 28-day bill month") << "0.05" << QDate(2027, 2, 15) << 15 << "1.40";
        QTest::newRow("the last day: what was spent") << "1.23" << QDate(2027, 1, 14) << 15 << "1.23";
        // One ten-thousandth times 31 / 3 is 10.33 ten-thousandths, kept as 10, or 0.0010. The
        // estimate is rounded to the ten-thousandth, not to the penny.
        QTest::newRow("a third of a ten-thousandth rounds down") << "0.0001" << QDate(2026, 12, 3) << 1 << "0.001";
        // 31 / 2 is 15.5 ten-thousandths, which becomes 16.
        QTest::newRow("a half rounds away from zero") << "0.0001" << QDate(2026, 12, 2) << 1 << "0.0016";
        QTest::newRow("nothing spent") << "0" << QDate(2026, 12, 20) << 15 << "0";
    }
    void theEstimate()
    {
        QFETCH(QString, spent);
        QFETCH(QDate, today);
        QFETCH(int, firstDay);
        QFETCH(QString, estimate);
        // The day has to lie within the period given, since the days gone are counted from the
        // period's start; here the period is taken from that same day.
        QCOMPARE(monthEstimate(pounds(qPrintable(spent)), today, BillPeriod::containing(today, firstDay)),
                 pounds(qPrintable(estimate)));
    }

    // The first three columns are as they always were; the call's whole
    // record follows where it has one, and empty fields where not.
    void csvBytes()
    {
        // Not in order of date, to show that the rows come out in the order of the calls given.
        const QList<Call> calls{call(2026, 12, 9, 10, 0, 34, "0.13"), call(2027, 1, 1, 0, 0, 0, "12.35"),
                                call(2026, 12, 9, 7, 5, 9, "-0.95")};
        // Twelve columns, so a call with no record still needs 11 commas: 2 between its own three
        // fields and 9 for the empty ones. With fewer, its row would be shorter than the header.
        const QByteArray header = "Date,Start time,Cost (GBP),End date,End time,Length,Seconds,Minutes charged,"
                                  "Bytes received,Bytes sent,Started by,Ended by\r\n";
        QCOMPARE(CallsCsv::format(calls), header
                                              + "2026-12-09,10:00:34,0.13,,,,,,,,,\r\n"
                                                "2027-01-01,00:00:00,12.35,,,,,,,,,\r\n"
                                                "2026-12-09,07:05:09,-0.95,,,,,,,,,\r\n");
        // With no calls the header is still written.
        QCOMPARE(CallsCsv::format({}), header);
        AppFolder folder;
        // The records cover a call that ends on the next day, a cost finer than the penny
        // (12.3450, which the log shows as 12.35), fields left out, and started_by and ended_by
        // values that would add a column or be read as a formula by a spreadsheet.
        folder.write(QStringLiteral("Calls.details"),
                     "start=2026-12-31T23:59:00+00:00 end=2027-01-01T00:01:15+00:00 seconds=135 minutes=2 cost=0.13 "
                     "started_by=connection ended_by=hand interface=ppp9 received=100352 sent=50176\r\n"
                     "start=2027-01-01T00:00:00+00:00 end=2027-01-01T01:00:00+00:00 seconds=3600 minutes=60 "
                     "cost=12.3450 started_by=a,b ended_by=program-end\r\n"
                     "start=2027-01-02T00:00:00+00:00 end=2027-01-02T00:01:00+00:00 seconds=60 minutes=1 "
                     "cost=0.01 started_by==HYPERLINK(\"http://x\",\"y\") ended_by=@SUM(1+1)*cmd|x\r\n"
                     "start=2027-01-02T00:02:00+00:00 end=2027-01-02T00:03:00+00:00 seconds=60 minutes=1 "
                     "cost=0.01 started_by=+1 ended_by=-1\r\n");
        // Hands out each record once, so it changes as it is used: a second export needs a new
        // one, made from the folder again.
        CallDetailsOfLog details(folder.dir());
        // The call at midnight is given twice but has one record. The first takes it, matched by
        // date, start and the cost to the penny, and the second gets empty fields instead of the
        // same record again. In the first row, 23:59:00 to 00:01:15 the next day is 135 s, written
        // 0:02:15.
        QCOMPARE(CallsCsv::format({call(2026, 12, 31, 23, 59, 0, "0.13"), call(2027, 1, 1, 0, 0, 0, "12.35"),
                                   call(2027, 1, 1, 0, 0, 0, "12.35"), call(2027, 1, 2, 0, 0, 0, "0.01"),
                                   call(2027, 1, 2, 0, 2, 0, "0.01")},
                                  &details),
                 header
                     + "2026-12-31,23:59:00,0.13,2027-01-01,00:01:15,0:02:15,135,2,100352,50176,connection,hand\r\n"
                       "2027-01-01,00:00:00,12.35,2027-01-01,01:00:00,1:00:00,3600,60,,,,program-end\r\n"
                       "2027-01-01,00:00:00,12.35,,,,,,,,,\r\n"
                       // Only the words Tolvane writes are taken: never a formula.
                       "2027-01-02,00:00:00,0.01,2027-01-02,00:01:00,0:01:00,60,1,,,,\r\n"
                       "2027-01-02,00:02:00,0.01,2027-01-02,00:03:00,0:01:00,60,1,,,,\r\n");
    }

    // During a call each notice comes once, when due. The limit is £1.00;
    // the log holds £0.60 this month; rates 4p by day, 1.5p in the evening.
    void noticesComeOnceWhenDue_data()
    {
        QTest::addColumn<QDateTime>("start");
        // How long the call is run for. Each row goes somewhat past its last notice, so a notice
        // that came a second time soon after would be seen; the row of the cheaper rate stops 10 s
        // short of midnight.
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QList<CallNotices::Kind>>("kinds");
        QTest::addColumn<QList<int>>("atSecond"); // when each came, counted from Start
        using K = CallNotices::Kind;
        const QDate wednesday(2026, 12, 9);
        // 0.60 + 0.05 + 4p a minute: 0.81 after 4 minutes, 1.01 after 9.
        QTest::newRow("80 % and then 100 % of the limit")
            << QDateTime(wednesday, QTime(10, 0)) << 600 << QList<K>{K::LimitNear, K::LimitReached}
            << QList<int>{240, 540};
        // Evening rate: 0.60 + 0.05 + 1.5p a minute reaches 0.80 after 10 minutes, 1.00 after 24.
        QTest::newRow("an hour, in the evening") << QDateTime(wednesday, QTime(20, 0)) << 3 * 3600 + 10
                                                 << QList<K>{K::LimitNear, K::LimitReached, K::Hour, K::Hour, K::Hour}
                                                 << QList<int>{600, 1440, 3600, 7200, 10800};
        // 07:50 on a weekday: the standard rate at 08:00 is dearer; told at 07:55.
        QTest::newRow("a dearer rate ahead")
            << QDateTime(wednesday, QTime(7, 50)) << 5 * 60 + 30 << QList<K>{K::DearerRate} << QList<int>{300};
        // Friday 23:50: at midnight the weekend rate is cheaper; nothing to tell.
        QTest::newRow("a cheaper rate ahead")
            << QDateTime(QDate(2026, 12, 11), QTime(23, 50)) << 590 << QList<K>{} << QList<int>{};
    }
    void noticesComeOnceWhenDue()
    {
        QFETCH(QDateTime, start);
        QFETCH(int, seconds);
        QFETCH(QList<CallNotices::Kind>, kinds);
        QFETCH(QList<int>, atSecond);
        FakeClock clock;
        clock.set(start.date(), start.time().hour(), start.time().minute(), 0);
        CallMeter meter;
        // Rates by day, in the evening and at the weekend, in that order. They are set before
        // start() so that the whole call is charged by them.
        meter.setRates({pounds("0.04"), pounds("0.015"), pounds("0.01")});
        // The meter is given both the clock's date and time and a count of milliseconds, and each
        // tick below passes the same pair. FakeClock moves the two together.
        meter.start(clock.now(), clock.elapsedMs());
        CallNotices notices;
        notices.startCall();
        LimitNotices limit;
        // The first amount is the limit of the month, and the others are left unset. The £0.60 is
        // what the log holds already, before this call adds to it.
        limit.watch({pounds("1.00"), {}, {}}, {pounds("0.60")}, {}, {});
        QList<CallNotices::Kind> seen;
        QList<int> when;
        // Ticks once for each second, as nothing may be skipped: the expected times are exact
        // seconds, and a longer step would make a notice come late.
        for (int second = 1; second <= seconds; ++second) {
            clock.advance(1);
            meter.tick(clock.now(), clock.elapsedMs());
            // The sum handed over is the log's amount and the running call together; it is not
            // added up inside. At 240 s by day it is 0.60 + 0.05 + 4 * 0.04 = 0.81, past 80 % of
            // £1.00. Notices of the limit go before those of the meter if both fall in one second.
            const QList<CallNotices::Notice> due =
                CallNotices::ofLimits(limit.due({addedUp(pounds("0.60"), meter.cost())}))
                + notices.due(meter, clock.now());
            for (const CallNotices::Notice &notice : due) {
                seen << notice.kind;
                when << second;
                QVERIFY(!notice.text.isEmpty());
            }
        }
        QCOMPARE(seen, kinds);
        QCOMPARE(when, atSecond);
    }

    // A bank holiday is charged as a Saturday, so its 08:00 is no dearer:
    // no notice before it, as before a Saturday's. The day after, the
    // weekday's rates return, and so does the notice.
    void aHolidayIsNoDearerRate_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<Holidays::Region>("region");
        QTest::addColumn<int>("dearerNotices");
        // The two regions differ only in whether 28 December 2026 is a holiday, so each pair of
        // rows with the same start shows the effect of that alone.
        const Holidays::Region none = Holidays::Region::None, england = Holidays::Region::EnglandAndWales;
        // Monday 28 December 2026 is the Boxing Day substitute.
        const QDateTime sunday(QDate(2026, 12, 27), QTime(23, 50));
        const QDateTime holidayMorning(QDate(2026, 12, 28), QTime(7, 50));
        const QDateTime holidayNight(QDate(2026, 12, 28), QTime(23, 50));
        // At midnight the weekend's 1p gives way to the evening's 2p. That is dearer, though it is
        // not the day rate, so a notice is due.
        QTest::newRow("Sunday into an ordinary Monday's evening rate") << sunday << none << 1;
        // The holiday goes on at the weekend rate after midnight, so nothing changes and nothing
        // is told.
        QTest::newRow("Sunday into a holiday") << sunday << england << 0;
        QTest::newRow("an ordinary Monday's 08:00") << holidayMorning << none << 1;
        QTest::newRow("a holiday's 08:00") << holidayMorning << england << 0;
        // The holiday ends at midnight, when the rate goes from 1p to Tuesday's 2p in the evening:
        // a notice is due before it, as on a Sunday night.
        QTest::newRow("a holiday into Tuesday's evening rate") << holidayNight << england << 1;
    }
    void aHolidayIsNoDearerRate()
    {
        QFETCH(QDateTime, start);
        QFETCH(Holidays::Region, region);
        QFETCH(int, dearerNotices);
        FakeClock clock;
        clock.set(start.date(), start.time().hour(), start.time().minute(), 0);
        CallMeter meter;
        meter.setRates({pounds("0.04"), pounds("0.02"), pounds("0.01")});
        // Given to the meter before the call starts. The notices are handed no holidays of their
        // own: they learn of them through the meter passed to due().
        meter.setHolidays(Holidays(region, {}));
        meter.start(clock.now(), clock.elapsedMs());
        CallNotices notices;
        notices.startCall();
        QList<CallNotices::Notice> told;
        // Eleven minutes from ten to the hour run past the change of rate, so the count also shows
        // that the notice is not given again once the new rate has begun.
        for (int second = 1; second <= 11 * 60; ++second) {
            clock.advance(1);
            meter.tick(clock.now(), clock.elapsedMs());
            told += notices.due(meter, clock.now());
        }
        QCOMPARE(told.size(), dearerNotices);
        for (const CallNotices::Notice &notice : told)
            QCOMPARE(notice.kind, CallNotices::Kind::DearerRate);
    }

    void theNoticesSay()
    {
        FakeClock clock;
        // Six minutes before the standard rate: the first minute brings the clock to 07:55, where
        // the notice of a dearer rate is due.
        clock.set(QDate(2026, 12, 9), 7, 54, 0);
        CallMeter meter;
        meter.setRates({pounds("0.04"), pounds("0.015"), pounds("0.01")});
        meter.start(clock.now(), clock.elapsedMs());
        CallNotices notices;
        notices.startCall();
        LimitNotices limit;
        // The 1 in the third argument marks the month's first notice as sent. Without it, passing
        // £0.08 during this call would count as news as well.
        limit.watch({pounds("0.10"), {}, {}}, {}, {1, 0, 0}, {}); // the 80 % notice went out earlier this month
        clock.advance(60);
        meter.tick(clock.now(), clock.elapsedMs());
        const QList<CallNotices::Notice> due =
            CallNotices::ofLimits(limit.due({meter.cost()})) + notices.due(meter, clock.now());
        // The cost is 0.05 + 0.015 = 0.065 here, still under the limit, so the dearer rate is all
        // there is to tell.
        QCOMPARE(due.size(), 1);
        QCOMPARE(due[0].kind, CallNotices::Kind::DearerRate);
        // Only the beginning is compared, up to where the time follows; the rate in it is the one
        // to come, not the one now charged.
        QVERIFY2(due[0].text.startsWith(QStringLiteral("The standard rate of £0.04 a minute begins at ")),
                 qPrintable(due[0].text));
        clock.advance(120);
        meter.tick(clock.now(), clock.elapsedMs()); // 0.05 + 0.015 * 3 = 0.095, then 0.135 at 07:58
        clock.advance(60);
        meter.tick(clock.now(), clock.elapsedMs());
        const QList<CallNotices::Notice> later =
            CallNotices::ofLimits(limit.due({meter.cost()})) + notices.due(meter, clock.now());
        // The notice of the dearer rate was given at 07:55 and is not repeated, though 08:00 is
        // still ahead.
        QCOMPARE(later.size(), 1);
        // Four whole minutes have been charged at the evening rate: 0.05 + 4 * 0.015 = 0.11, over
        // the limit of £0.10.
        QCOMPARE(later[0].text,
                 QStringLiteral("This month's calls have reached your monthly limit of £0.10: £0.11 so far."));
        // The mark has gone from 1 to 2, so it tells the notice at 80 % from the one at the limit.
        // It is the same kind of value that watch() was given, and so can be handed back to it for
        // a later call.
        QCOMPARE(limit.sent()[0], 2);
    }
};

// All of this runs without a GUI, as neither the summary, the CSV nor the notices need a window.
QTEST_GUILESS_MAIN(TestCostsSummary)
#include "tst_costssummary.moc"
