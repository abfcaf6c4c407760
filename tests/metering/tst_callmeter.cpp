#include "metering/callmeter.h"

#include "fakeclock.h"
#include "testdata.h"

#include <QtTest>

namespace {

const QDate Wednesday(2026, 12, 9);
const QDate Friday(2026, 12, 11);

// The usual rates: 4p by day, 1.5p in the evening, 1p at the weekend.
const Rates Usual{pounds("0.04"), pounds("0.015"), pounds("0.01")};

// A meter on a fake clock, ticked as the window's one-second timer would.
struct Call
{
    FakeClock clock;
    CallMeter meter;
    int minutesCharged = 0;
    int ticks = 0;
    bool overflowed = false;

    explicit Call(QDateTime start, Rates rates = Usual)
    {
        clock.set(start.date(), start.time().hour(), start.time().minute(), start.time().second());
        meter.setRates(rates);
        meter.start(clock.now(), clock.elapsedMs());
    }
    void tick()
    {
        const CallMeter::Tick changed = meter.tick(clock.now(), clock.elapsedMs());
        minutesCharged += changed.minutesCharged;
        overflowed = overflowed || changed.overflowed;
        ++ticks;
    }
    void run(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1);
            tick();
        }
    }
};

QDateTime at(QDate date, int h, int m, int s)
{
    return QDateTime(date, QTime(h, m, s));
}

} // namespace

class TestCallMeter : public QObject
{
    Q_OBJECT

private slots:
    void aCallCostsTheSetUpChargeAtOnceThenEachMinuteAtItsEnd()
    {
        Call call(at(Wednesday, 10, 0, 0));
        QVERIFY(call.meter.isRunning());
        QCOMPARE(call.meter.cost(), pounds("0.05"));
        call.run(59);
        QCOMPARE(call.meter.cost(), pounds("0.05"));
        QCOMPARE(call.minutesCharged, 0);
        call.run(1);
        QCOMPARE(call.meter.cost(), pounds("0.09"));
        QCOMPARE(call.meter.minutesCharged(), 1);
        call.run(60);
        QCOMPARE(call.meter.cost(), pounds("0.13"));
        QCOMPARE(call.meter.secondsOnline(call.clock.elapsedMs()), 120);
        const CallMeter::Record logged = call.meter.stop();
        QVERIFY(!call.meter.isRunning());
        QCOMPARE(logged, (CallMeter::Record{Wednesday, 10 * 3600, pounds("0.13"), {}}));
        // A stopped meter charges nothing more.
        call.run(120);
        QCOMPARE(call.meter.cost(), pounds("0.13"));
    }

    // Each row: a call through something a real clock does. Every minute is
    // charged once, at the rate in force on the wall clock when it ended;
    // the time online is real time; the record keeps the wall-clock date and
    // start time. The clock is London's: summer time ended on 25 October
    // 2026 (02:00 BST became 01:00 GMT) and begins on 28 March 2027.
    void clockEvents_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("before"); // seconds ticked before the event
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("amount"); // seconds the event moves the clock
        QTest::addColumn<int>("after");  // seconds ticked after it
        QTest::addColumn<qint64>("online");
        QTest::addColumn<QString>("cost");
        QTest::newRow("summer time ends")
            << at(QDate(2026, 10, 25), 1, 58, 30) << 200 << "" << 0 << 0 << qint64(200) << "0.08";
        QTest::newRow("summer time begins")
            << at(QDate(2027, 3, 28), 0, 58, 30) << 200 << "" << 0 << 0 << qint64(200) << "0.08";
        QTest::newRow("wall clock stepped +1 h")
            << at(Wednesday, 10, 0, 0) << 90 << "step" << 3600 << 90 << qint64(180) << "0.17";
        QTest::newRow("wall clock stepped -1 h")
            << at(Wednesday, 10, 30, 0) << 90 << "step" << -3600 << 90 << qint64(180) << "0.17";
        // 07:01 after stepping back from 10:00 is the evening rate.
        QTest::newRow("wall clock set to 07:00")
            << at(Wednesday, 10, 0, 0) << 60 << "step" << -3 * 3600 - 60 << 60 << qint64(120) << "0.105";
        QTest::newRow("midnight into Saturday")
            << at(Friday, 23, 59, 30) << 100 << "" << 0 << 0 << qint64(100) << "0.06";
        QTest::newRow("10 minutes asleep")
            << at(Wednesday, 10, 0, 0) << 30 << "sleep" << 600 << 2 << qint64(632) << "0.45";
        QTest::newRow("asleep across 18:00")
            << at(Wednesday, 17, 55, 0) << 30 << "sleep" << 600 << 1 << qint64(631) << "0.3";
        QTest::newRow("asleep into Saturday")
            << at(Friday, 23, 55, 0) << 30 << "sleep" << 600 << 2 << qint64(632) << "0.17";
        // The machine stalls for 190 seconds and one late tick comes at
        // 18:01:40: minutes ended at 17:59:30 (day rate), 18:00:30 and
        // 18:01:30 (evening rate).
        QTest::newRow("one late tick across 18:00")
            << at(Wednesday, 17, 58, 30) << 0 << "stall" << 190 << 0 << qint64(190) << "0.12";
    }
    void clockEvents()
    {
        QFETCH(QDateTime, start);
        QFETCH(int, before);
        QFETCH(QString, event);
        QFETCH(int, amount);
        QFETCH(int, after);
        QFETCH(qint64, online);
        QFETCH(QString, cost);
        Call call(start);
        call.run(before);
        if (event == QLatin1String("step"))
            call.clock.step(amount);
        else if (event == QLatin1String("sleep") || event == QLatin1String("stall")) {
            call.clock.sleep(amount);
            call.tick();
        }
        call.run(after);
        QCOMPARE(call.meter.secondsOnline(call.clock.elapsedMs()), online);
        QCOMPARE(call.meter.cost(), pounds(qPrintable(cost)));
        QCOMPARE(call.meter.stop(),
                 (CallMeter::Record{
                     start.date(), start.time().msecsSinceStartOfDay() / 1000, pounds(qPrintable(cost)), {}}));
    }

    // A tick a moment early still closes its minute, once; the tick a
    // second before the minute's end does not.
    void ticksNearAMinuteEnd_data()
    {
        QTest::addColumn<qint64>("tickAtMs");
        QTest::addColumn<int>("charged");
        QTest::newRow("a second before") << qint64(59'000) << 0;
        QTest::newRow("ten ms early") << qint64(59'990) << 1;
        QTest::newRow("on time") << qint64(60'000) << 1;
        QTest::newRow("late") << qint64(60'900) << 1;
    }
    void ticksNearAMinuteEnd()
    {
        QFETCH(qint64, tickAtMs);
        QFETCH(int, charged);
        Call call(at(Wednesday, 10, 0, 0));
        call.clock.advanceMs(tickAtMs);
        call.tick();
        QCOMPARE(call.meter.minutesCharged(), charged);
        // The real end of the minute, ticked again, charges nothing more.
        call.clock.advanceMs(std::max<qint64>(0, 60'000 - tickAtMs));
        call.tick();
        QCOMPARE(call.meter.minutesCharged(), 1);
    }

    void theStartTimeIsHeldAsTheDayBeforesAfterMidnight()
    {
        Call call(at(Friday, 23, 59, 30));
        call.run(29);
        QCOMPARE(call.meter.startTime(), 23 * 3600 + 59 * 60 + 30);
        call.run(1);
        QCOMPARE(call.meter.startTime(), 23 * 3600 + 59 * 60 + 30 - 86400);
        QCOMPARE(call.meter.startDate(), Friday);
        // Once only: later ticks on the new day leave it there.
        call.run(90);
        QCOMPARE(call.meter.startTime(), 23 * 3600 + 59 * 60 + 30 - 86400);
        call.clock.step(-120);
        // A step back over midnight does not move it again.
        call.run(1);
        QCOMPARE(call.meter.startTime(), 23 * 3600 + 59 * 60 + 30 - 86400);
        QCOMPARE(call.meter.record().startTime, 23 * 3600 + 59 * 60 + 30);
    }

    void theNextTickLandsOnTheSecondsFromStart_data()
    {
        QTest::addColumn<qint64>("sinceStartMs");
        QTest::addColumn<qint64>("next");
        QTest::newRow("on a second") << qint64(5'000) << qint64(1000);
        QTest::newRow("300 ms late") << qint64(5'300) << qint64(700);
        QTest::newRow("just before a second") << qint64(5'999) << qint64(1);
    }
    void theNextTickLandsOnTheSecondsFromStart()
    {
        QFETCH(qint64, sinceStartMs);
        QFETCH(qint64, next);
        Call call(at(Wednesday, 10, 0, 0));
        QCOMPARE(call.meter.msToNextTick(call.clock.elapsedMs() + sinceStartMs), next);
    }

    void aCostBeyondTheLargestAmountEndsTheCallThere()
    {
        // A third of the largest amount a minute.
        Call call(at(Wednesday, 10, 0, 0), {Money::fromTenThousandths(std::numeric_limits<qint64>::max() / 3), {}, {}});
        call.run(120);
        QVERIFY(!call.overflowed);
        call.run(60);
        QVERIFY(call.overflowed);
        QVERIFY(!call.meter.isRunning());
        QCOMPARE(call.meter.cost(), CallMeter::LargestCost);
        QCOMPARE(call.meter.minutesCharged(), 2);
    }
};

QTEST_GUILESS_MAIN(TestCallMeter)
#include "tst_callmeter.moc"
