#include "tariffs/tarifffile.h"

#include "testdata.h"

#include <QTimeZone>
#include <QtTest>

namespace {

// The rates file's tariff written by hand in the tariff's own form: the
// model's default is this, not a second way of working out a cost.
const QByteArray RatesFileTariff = R"([Tariff]
Name = PhoneRates.Txt
Connection = 0.05
Unit = 60
Paid = when it ends
Price = 0.015
[Band weekend rate]
Days = Sat, Sun, Holidays
Price = 0.01
[Band standard rate]
Days = Mon-Fri
Hours = 08:00-18:00
Price = 0.04
[Band evening rate]
Days = Mon-Fri
Hours = 18:00-08:00
Price = 0.015
)";

const QTimeZone London("Europe/London");

QDateTime at(int year, int month, int day, int hours, int minutes, int seconds = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hours, minutes, seconds), London);
}

} // namespace

class TestTariffCost : public QObject
{
    Q_OBJECT

private slots:
    void theRatesFileIsATariffWrittenInTheSameForm()
    {
        const TariffFile::Reading reading = TariffFile::read(RatesFileTariff);
        QCOMPARE(reading.mistakes, QList<TariffFile::Mistake>());
        QVERIFY(reading.tariff);
        QCOMPARE(*reading.tariff, Tariff::fromRates({pounds("0.04"), pounds("0.015"), pounds("0.01")}));
    }

    // The band of the rates file's tariff in force at each side of its
    // changes: the first second of eight o'clock is already the day's, the
    // first of six o'clock the evening's.
    void theRatesFileBands_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("band");
        // 9 December 2026 is a Wednesday.
        QTest::newRow("Wed 07:59:59") << at(2026, 12, 9, 7, 59, 59) << "evening rate";
        QTest::newRow("Wed 08:00:00 starts the day") << at(2026, 12, 9, 8, 0, 0) << "standard rate";
        QTest::newRow("Wed 17:59:59") << at(2026, 12, 9, 17, 59, 59) << "standard rate";
        QTest::newRow("Wed 18:00:00 starts the evening") << at(2026, 12, 9, 18, 0, 0) << "evening rate";
        QTest::newRow("Mon midnight") << at(2026, 12, 7, 0, 0, 0) << "evening rate";
        QTest::newRow("Fri 23:59:59") << at(2026, 12, 11, 23, 59, 59) << "evening rate";
        QTest::newRow("Sat 00:00:00") << at(2026, 12, 12, 0, 0, 0) << "weekend rate";
        QTest::newRow("Sun 23:59:59") << at(2026, 12, 13, 23, 59, 59) << "weekend rate";
        QTest::newRow("Christmas Day, a Friday, at noon") << at(2026, 12, 25, 12, 0, 0) << "weekend rate";
    }
    void theRatesFileBands()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, band);
        const Tariff tariff = Tariff::fromRates({pounds("0.04"), pounds("0.015"), pounds("0.01")});
        const PriceBand *found = tariff.rules.first().bandAt(when, Holidays(Holidays::Region::EnglandAndWales, {}));
        QVERIFY(found);
        QCOMPARE(found->name, band);
    }

    // Each row: a tariff, a call, and its cost worked out by hand in the
    // row's comment. 9 December 2026 is a Wednesday; times are London's.
    void aCallCosts_data()
    {
        QTest::addColumn<QByteArray>("tariff");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("secondsBefore"); // in the bill month, before the call
        QTest::addColumn<qint64>("bytesBefore");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<qint64>("units");

        const QDateTime wednesday10 = at(2026, 12, 9, 10, 0);
        // The rates file's tariff.
        // 0.05 + 2 minutes by day (0.04 each), the 15 s after them not paid.
        QTest::newRow("rates: 2:15 by day") << RatesFileTariff << wednesday10 << qint64(135) << qint64(0) << qint64(0)
                                            << qint64(0) << "0.13" << qint64(2);
        // Minutes end at 17:59:30 (0.04), 18:00:30 and 18:01:30 (0.015 each).
        QTest::newRow("rates: across 18:00") << RatesFileTariff << at(2026, 12, 9, 17, 58, 30) << qint64(190)
                                             << qint64(0) << qint64(0) << qint64(0) << "0.12" << qint64(3);
        // The minute ends at 00:00:30 on Saturday: 0.05 + 0.01.
        QTest::newRow("rates: into Saturday") << RatesFileTariff << at(2026, 12, 11, 23, 59, 30) << qint64(100)
                                              << qint64(0) << qint64(0) << qint64(0) << "0.06" << qint64(1);
        // Christmas Day, a Friday and a bank holiday: the weekend rate, 0.05 + 2 x 0.01.
        QTest::newRow("rates: a bank holiday") << RatesFileTariff << at(2026, 12, 25, 10, 0) << qint64(120) << qint64(0)
                                               << qint64(0) << qint64(0) << "0.07" << qint64(2);
        // 59 s: no minute has ended, the connection alone.
        QTest::newRow("rates: under a minute") << RatesFileTariff << wednesday10 << qint64(59) << qint64(0) << qint64(0)
                                               << qint64(0) << "0.05" << qint64(0);
        QTest::newRow("rates: exactly a minute") << RatesFileTariff << wednesday10 << qint64(60) << qint64(0)
                                                 << qint64(0) << qint64(0) << "0.09" << qint64(1);

        // Satellite data in 20-second blocks, each paid when it begins.
        const QByteArray blocks = "[Tariff]\nCurrency = US$\nUnit = 20\nPaid = when it begins\nPrice = 0.58\n";
        // A call pays its first block at once.
        QTest::newRow("20 s blocks: nought seconds")
            << blocks << wednesday10 << qint64(0) << qint64(0) << qint64(0) << qint64(0) << "0.58" << qint64(1);
        QTest::newRow("20 s blocks: exactly one block")
            << blocks << wednesday10 << qint64(20) << qint64(0) << qint64(0) << qint64(0) << "0.58" << qint64(1);
        // 21 s begins the second block: 2 x 0.58.
        QTest::newRow("20 s blocks: one second over")
            << blocks << wednesday10 << qint64(21) << qint64(0) << qint64(0) << qint64(0) << "1.16" << qint64(2);
        QTest::newRow("20 s blocks: 41 s")
            << blocks << wednesday10 << qint64(41) << qint64(0) << qint64(0) << qint64(0) << "1.74" << qint64(3);

        // The first minute (1.50), then 30-second steps (0.75), paid as they begin.
        const QByteArray firstMinute =
            "[Tariff]\nUnit = 30 s\nFirst unit = 1 min\nPaid = when it begins\nPrice = 0.75\n";
        QTest::newRow("first minute: 60 s")
            << firstMinute << wednesday10 << qint64(60) << qint64(0) << qint64(0) << qint64(0) << "1.5" << qint64(1);
        QTest::newRow("first minute: 61 s")
            << firstMinute << wednesday10 << qint64(61) << qint64(0) << qint64(0) << qint64(0) << "2.25" << qint64(2);
        QTest::newRow("first minute: 91 s")
            << firstMinute << wednesday10 << qint64(91) << qint64(0) << qint64(0) << qint64(0) << "3" << qint64(3);

        // 60 seconds at least, then per second (0.003 a second).
        const QByteArray perSecond = "[Tariff]\nUnit = 1\nFirst unit = 60\nPaid = when it begins\nPrice = 0.003\n";
        QTest::newRow("per second: 10 s pays the first minute")
            << perSecond << wednesday10 << qint64(10) << qint64(0) << qint64(0) << qint64(0) << "0.18" << qint64(1);
        // 0.18 + 65 x 0.003.
        QTest::newRow("per second: 125 s")
            << perSecond << wednesday10 << qint64(125) << qint64(0) << qint64(0) << qint64(0) << "0.375" << qint64(66);

        // An opening block: the first 10 minutes for 4.90, then 0.49 a minute begun.
        const QByteArray opening = "[Tariff]\nCurrency = €\nUnit = 60\nFirst unit = 10 min\nFirst unit price = "
                                   "4.90\nPaid = when it begins\nPrice = 0.49\n";
        QTest::newRow("opening block: 5 min")
            << opening << wednesday10 << qint64(300) << qint64(0) << qint64(0) << qint64(0) << "4.9" << qint64(1);
        QTest::newRow("opening block: 10:01")
            << opening << wednesday10 << qint64(601) << qint64(0) << qint64(0) << qint64(0) << "5.39" << qint64(2);
        // 4.90 + 11 minutes begun after the block (10:00 to 20:30).
        QTest::newRow("opening block: 20:30")
            << opening << wednesday10 << qint64(1230) << qint64(0) << qint64(0) << qint64(0) << "10.29" << qint64(12);

        // 15-second steps at 0.40 with a minimum of 0.80.
        const QByteArray minimum = "[Tariff]\nUnit = 15\nPaid = when it begins\nPrice = 0.40\nMinimum = 0.80\n";
        QTest::newRow("minimum: 10 s") << minimum << wednesday10 << qint64(10) << qint64(0) << qint64(0) << qint64(0)
                                       << "0.8" << qint64(1);
        QTest::newRow("minimum: 31 s, past it")
            << minimum << wednesday10 << qint64(31) << qint64(0) << qint64(0) << qint64(0) << "1.2" << qint64(3);

        // 0.1499 to connect, then 0.0148 a minute begun by day, 0.0097 at other times.
        const QByteArray byTheHour = "[Tariff]\nCurrency = €\nConnection = 0.1499\nUnit = 60\nPrice = 0.0097\n"
                                     "[Band Day]\nDays = Mon-Fri\nHours = 08:00-18:00\nPrice = 0.0148\n";
        // Minutes end at 17:56 ... 18:05: four by day, six from 18:00:00 on.
        // 0.1499 + 4 x 0.0148 + 6 x 0.0097 = 0.1499 + 0.0592 + 0.0582.
        QTest::newRow("bands: each unit at its own band")
            << byTheHour << at(2026, 12, 9, 17, 55) << qint64(600) << qint64(0) << qint64(0) << qint64(0) << "0.2673"
            << qint64(10);
        // The band at the start holds: 0.1499 + 10 x 0.0148.
        QTest::newRow("bands: the band at the start")
            << QByteArray(byTheHour).replace("Price = 0.0097\n", "Price = 0.0097\nBand = at the start\n")
            << at(2026, 12, 9, 17, 55) << qint64(600) << qint64(0) << qint64(0) << qint64(0) << "0.2979" << qint64(10);
        // Saturday is no day of the band.
        QTest::newRow("bands: Saturday") << byTheHour << at(2026, 12, 12, 10, 0) << qint64(600) << qint64(0)
                                         << qint64(0) << qint64(0) << "0.2469" << qint64(10);

        // A night band across midnight, 0.005 a minute; 0.02 at other times.
        // Minutes end at 23:59, 00:00, 00:01, 00:02, 00:03: all at night.
        const QByteArray night = "[Tariff]\nPrice = 0.02\n[Band Night]\nHours = 22:00-06:00\nPrice = 0.005\n";
        QTest::newRow("across midnight") << night << at(2026, 12, 9, 23, 58) << qint64(300) << qint64(0) << qint64(0)
                                         << qint64(0) << "0.025" << qint64(5);
        // Minutes end at 05:58, 05:59 (night) and 06:00, 06:01 (0.02).
        QTest::newRow("out of the night at 06:00") << night << at(2026, 12, 10, 5, 57) << qint64(240) << qint64(0)
                                                   << qint64(0) << qint64(0) << "0.05" << qint64(4);

        // Summer time ends at 02:00 BST on 25 October 2026, back to 01:00
        // GMT. An hour from 01:00 costs 0.10 a minute, 0.01 at other times.
        // Minutes end at 01:59:30 BST, 01:00:30 GMT and 01:01:30 GMT, each
        // in that hour on the clock: 3 x 0.10.
        const QByteArray earlyHour = "[Tariff]\nPrice = 0.01\n[Band Early]\nHours = 01:00-02:00\nPrice = 0.10\n";
        const QDateTime beforeTheChange =
            QDateTime(QDate(2026, 10, 25), QTime(0, 58, 30), QTimeZone::utc()).toTimeZone(London);
        QTest::newRow("across the end of summer time")
            << earlyHour << beforeTheChange << qint64(200) << qint64(0) << qint64(0) << qint64(0) << "0.3" << qint64(3);

        // Christmas for nothing: a band of dates.
        const QByteArray christmas = "[Tariff]\nPrice = 0.02\n[Band Christmas]\nDates = 2026-12-24 to "
                                     "2026-12-26\nPrice = 0\n";
        QTest::newRow("a band of dates") << christmas << at(2026, 12, 24, 10, 0) << qint64(600) << qint64(0)
                                         << qint64(0) << qint64(0) << "0" << qint64(10);
        // Minutes end 23:56 ... 00:05 on the 27th: 23:56 to 23:59 free, six
        // from midnight on at 0.02.
        QTest::newRow("out of a band of dates at midnight")
            << christmas << at(2026, 12, 26, 23, 55) << qint64(600) << qint64(0) << qint64(0) << qint64(0) << "0.12"
            << qint64(10);

        // After the first hour 0.01 a minute; nothing after two hours.
        const QByteArray length =
            "[Tariff]\nPrice = 0.02\n[After 60 minutes]\nPrice = 0.01\n[After 2 hours]\nPrice = 0\n";
        // 60 x 0.02 + 30 x 0.01.
        QTest::newRow("length: 90 min") << length << wednesday10 << qint64(5400) << qint64(0) << qint64(0) << qint64(0)
                                        << "1.5" << qint64(90);
        // 1.20 + 60 x 0.01 + 30 x 0.
        QTest::newRow("length: 150 min, nothing after two hours")
            << length << wednesday10 << qint64(9000) << qint64(0) << qint64(0) << qint64(0) << "1.8" << qint64(150);

        // 6p a MB, at least 512 KB a call, counted up to a whole 0.5 MB; no time charge.
        const QByteArray perMB =
            "[Tariff]\nPrice = 0\n[Volume]\nPrice = 0.06\nPer = 1 MB\nStep = 0.5 MB\nMinimum = 512 KB\n";
        // 100 kB: the minimum, 512 kB, counted up to 1 MB.
        QTest::newRow("per MB: 100 kB") << perMB << wednesday10 << qint64(60) << qint64(100000) << qint64(0)
                                        << qint64(0) << "0.06" << qint64(1);
        QTest::newRow("per MB: nothing carried")
            << perMB << wednesday10 << qint64(60) << qint64(0) << qint64(0) << qint64(0) << "0.06" << qint64(1);
        // 1.2 MB counted up to 1.5 MB.
        QTest::newRow("per MB: 1.2 MB") << perMB << wednesday10 << qint64(60) << qint64(1200000) << qint64(0)
                                        << qint64(0) << "0.09" << qint64(1);
        // Beside a time charge: 0.05 + 2 x 0.04 + 0.06.
        QTest::newRow("per MB beside the time")
            << QByteArray(RatesFileTariff)
                   .append("[Volume]\nPrice = 0.06\nPer = 1 MB\nStep = 0.5 MB\nMinimum = 512 KB\n")
            << wednesday10 << qint64(135) << qint64(10) << qint64(0) << qint64(0) << "0.19" << qint64(2);
        // 5 a MB in 10 kB steps: 12,345 bytes count as 20 kB, 0.1.
        QTest::newRow("per MB: 10 kB steps")
            << QByteArray("[Tariff]\nPrice = 0\n[Volume]\nPrice = 5\nPer = 1 MB\nStep = 10 kB\n") << wednesday10
            << qint64(60) << qint64(12345) << qint64(0) << qint64(0) << "0.1" << qint64(1);

        // 100 minutes a month included, then 0.93 a minute.
        const QByteArray allowance = "[Tariff]\nPrice = 0.93\n[Allowance]\nMinutes = 100\n";
        QTest::newRow("allowance: within it")
            << allowance << wednesday10 << qint64(180) << qint64(0) << qint64(0) << qint64(0) << "0" << qint64(3);
        // 99 minutes used: the first minute is the last included, two are paid.
        QTest::newRow("allowance: across its end") << allowance << wednesday10 << qint64(180) << qint64(0)
                                                   << qint64(99 * 60) << qint64(0) << "1.86" << qint64(3);
        // 98 minutes used: two minutes included, the third paid.
        QTest::newRow("allowance: two minutes left") << allowance << wednesday10 << qint64(180) << qint64(0)
                                                     << qint64(98 * 60) << qint64(0) << "0.93" << qint64(3);
        QTest::newRow("allowance: used up") << allowance << wednesday10 << qint64(180) << qint64(0) << qint64(100 * 60)
                                            << qint64(0) << "2.79" << qint64(3);
        // 500 MB included, 499.5 used: 0.5 MB of the call paid at 0.06 a MB.
        QTest::newRow("allowance in MB: across its end")
            << QByteArray("[Tariff]\nPrice = 0\n[Volume]\nPrice = 0.06\n[Allowance]\nVolume = 500 MB\n") << wednesday10
            << qint64(60) << qint64(1000000) << qint64(0) << qint64(499500000) << "0.03" << qint64(1);

        // A price change on the 1st: a call keeps the rules it began under.
        const QByteArray priceChange = "[Tariff]\nUnit = 20\nPaid = when it begins\nPrice = 0.58\n"
                                       "[Tariff from 2027-01-01]\nPrice = 0.62\n";
        QTest::newRow("price change: the call before it") << priceChange << at(2026, 12, 31, 23, 59, 50) << qint64(30)
                                                          << qint64(0) << qint64(0) << qint64(0) << "1.16" << qint64(2);
        QTest::newRow("price change: the call after it") << priceChange << at(2027, 1, 1, 0, 0, 10) << qint64(30)
                                                         << qint64(0) << qint64(0) << qint64(0) << "1.24" << qint64(2);
    }
    void aCallCosts()
    {
        QFETCH(QByteArray, tariff);
        QFETCH(QDateTime, start);
        QFETCH(qint64, seconds);
        QFETCH(qint64, bytes);
        QFETCH(qint64, secondsBefore);
        QFETCH(qint64, bytesBefore);
        QFETCH(QString, cost);
        QFETCH(qint64, units);
        const TariffFile::Reading reading = TariffFile::read(tariff);
        QCOMPARE(reading.mistakes, QList<TariffFile::Mistake>());
        const Holidays holidays(Holidays::Region::EnglandAndWales, {});
        const CallCost worked = costOf(*reading.tariff, {start, seconds, bytes, secondsBefore, bytesBefore}, holidays);
        QCOMPARE(worked.total.plainForm(), pounds(qPrintable(cost)).plainForm());
        QCOMPARE(worked.unitsPaid, units);
        // A call's record holds its start at its offset from UTC: where that
        // offset held for the whole call, the cost is the same from it.
        if (start.offsetFromUtc() == start.addSecs(seconds).offsetFromUtc()) {
            const QDateTime atOffset = start.toOffsetFromUtc(start.offsetFromUtc());
            const CallCost again =
                costOf(*reading.tariff, {atOffset, seconds, bytes, secondsBefore, bytesBefore}, holidays);
            QCOMPARE(again.total.plainForm(), worked.total.plainForm());
        }
    }

    // A cost beyond the largest amount is that amount, said so, never a wrapped one.
    void aCostBeyondTheLargestAmountStopsThere()
    {
        const TariffFile::Reading reading =
            TariffFile::read("[Tariff]\nUnit = 1\nPaid = when it begins\nPrice = 90000000000000\n");
        QVERIFY(reading.tariff);
        const CallCost cost = costOf(*reading.tariff, {at(2026, 12, 9, 10, 0), 365LL * 86400, 0, 0, 0}, {});
        QVERIFY(cost.overflowed);
        QCOMPARE(cost.total, Tariff::LargestCost);
    }

    // The next unit: when it is paid and what it costs, during a call.
    void theNextUnit_data()
    {
        QTest::addColumn<QByteArray>("tariff");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("nextAt");
        QTest::addColumn<QString>("price");
        QTest::newRow("20 s blocks, 21 s in")
            << QByteArray("[Tariff]\nUnit = 20\nPaid = when it begins\nPrice = 0.58\n") << qint64(21) << qint64(40)
            << "0.58";
        QTest::newRow("rates by day, 30 s in") << RatesFileTariff << qint64(30) << qint64(60) << "0.04";
        QTest::newRow("first minute, then 30 s")
            << QByteArray("[Tariff]\nUnit = 30\nFirst unit = 60\nPaid = when it begins\nPrice = 0.75\n") << qint64(10)
            << qint64(60) << "0.75";
    }
    void theNextUnit()
    {
        QFETCH(QByteArray, tariff);
        QFETCH(qint64, seconds);
        QFETCH(qint64, nextAt);
        QFETCH(QString, price);
        const CallCost cost = costOf(*TariffFile::read(tariff).tariff, {at(2026, 12, 9, 10, 0), seconds, 0, 0, 0}, {});
        QCOMPARE(cost.nextUnitAt, nextAt);
        QCOMPARE(cost.nextUnitPrice, pounds(qPrintable(price)));
    }

    // Shown in the tariff's currency, rounded as the log rounds pounds.
    void amountsInACurrency_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("exact");
        QTest::newRow("pounds") << "£" << 2 << "0.125"
                                << "£0.13"
                                << "£0.125";
        QTest::newRow("euros, three decimals") << "€" << 3 << "4.9"
                                               << "€4.900"
                                               << "€4.900";
        QTest::newRow("US dollars") << "US$" << 2 << "1.7349"
                                    << "US$1.73"
                                    << "US$1.7349";
        QTest::newRow("no decimals") << "¥" << 0 << "12.5"
                                     << "¥13"
                                     << "¥12.5";
        QTest::newRow("below nought") << "£" << 2 << "-0.004"
                                      << "£0.00"
                                      << "-£0.004";
    }
    void amountsInACurrency()
    {
        QFETCH(QString, symbol);
        QFETCH(int, decimals);
        QFETCH(QString, amount);
        QFETCH(QString, shown);
        QFETCH(QString, exact);
        const Currency currency{symbol, decimals};
        const Money money = *Money::fromLeadingNumber(amount);
        QCOMPARE(currency.shown(money), shown);
        QCOMPARE(currency.exact(money), exact);
        if (currency.isPounds() && decimals == 2)
            QCOMPARE(currency.shown(money), money.twoDecimalForm());
    }
};

QTEST_GUILESS_MAIN(TestTariffCost)
#include "tst_tariffcost.moc"
