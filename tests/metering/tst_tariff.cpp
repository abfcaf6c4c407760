/*
 * Checks how a weekday and a time of day choose a tariff band, and how that band then picks one of
 * three rates. The rows for a weekday sit one second before, on and after 08:00 and 18:00, so a
 * boundary that shifts by a second fails. No clock or window takes part.
 */
#include "foundations/clockvalues.h"
#include "metering/tariff.h"

#include <QtTest>

using ClockValues::timeOfDay;

// Registers the enum with Qt's meta-type system, through which the data table stores its cells.
Q_DECLARE_METATYPE(TariffBand)

class TestTariff : public QObject
{
    Q_OBJECT

private slots:
    void band_data()
    {
        QTest::addColumn<int>("weekday");
        QTest::addColumn<int>("time");
        QTest::addColumn<TariffBand>("band");
        // Days count from Sunday as 1 to Saturday as 7. QDate::dayOfWeek() counts from Monday as
        // 1, so its 6 for a Saturday would be taken for Friday here.
        const int wednesday = 4, friday = 6, saturday = 7, sunday = 1, monday = 2;
        QTest::newRow("Wed 07:59:59") << wednesday << timeOfDay(7, 59, 59) << TariffBand::Evening;
        QTest::newRow("Wed 08:00:00 starts the day") << wednesday << timeOfDay(8, 0, 0) << TariffBand::Standard;
        QTest::newRow("Wed 08:00:01") << wednesday << timeOfDay(8, 0, 1) << TariffBand::Standard;
        QTest::newRow("Wed 17:59:59") << wednesday << timeOfDay(17, 59, 59) << TariffBand::Standard;
        QTest::newRow("Wed 18:00:00 starts the evening") << wednesday << timeOfDay(18, 0, 0) << TariffBand::Evening;
        QTest::newRow("Wed 18:00:01") << wednesday << timeOfDay(18, 0, 1) << TariffBand::Evening;
        // Midnight is second 0 and belongs to the new day, so the weekend ends with Sunday's
        // 23:59:59.
        QTest::newRow("Mon midnight") << monday << 0 << TariffBand::Evening;
        QTest::newRow("Fri 23:59:59") << friday << timeOfDay(23, 59, 59) << TariffBand::Evening;
        QTest::newRow("Sat 00:00:00") << saturday << 0 << TariffBand::Weekend;
        QTest::newRow("Sat noon") << saturday << timeOfDay(12, 0, 0) << TariffBand::Weekend;
        QTest::newRow("Sun 10:00") << sunday << timeOfDay(10, 0, 0) << TariffBand::Weekend;
        QTest::newRow("Sun 23:59:59") << sunday << timeOfDay(23, 59, 59) << TariffBand::Weekend;
    }
    void band()
    {
        QFETCH(int, weekday);
        QFETCH(int, time);
        QFETCH(TariffBand, band);
        QCOMPARE(tariffBand(weekday, time), band);
    }

    void rateForBand()
    {
        // Three different amounts (£0.04, £0.015, £0.01), so that mixing up two bands fails.
        const Rates rates{Money::fromTenThousandths(400), Money::fromTenThousandths(150),
                          Money::fromTenThousandths(100)};
        QCOMPARE(rateFor(TariffBand::Standard, rates), Money::fromTenThousandths(400));
        QCOMPARE(rateFor(TariffBand::Evening, rates), Money::fromTenThousandths(150));
        QCOMPARE(rateFor(TariffBand::Weekend, rates), Money::fromTenThousandths(100));
    }
};

QTEST_GUILESS_MAIN(TestTariff)
#include "tst_tariff.moc"
