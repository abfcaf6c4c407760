#include "metering/minutemeter.h"

#include <QTimeZone>
#include <QtTest>

namespace {

const QTimeZone London("Europe/London");

QDateTime london(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), London);
}

// London's time, hoursAhead of UTC: 0 in winter (GMT), 1 in summer (BST).
QDateTime offset(int y, int mo, int d, int h, int mi, int s, int hoursAhead)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::OffsetFromUTC, hoursAhead * 3600).toTimeZone(London);
}

} // namespace

class TestMinuteMeter : public QObject
{
    Q_OBJECT

private slots:
    // Which minutes a tick charges, and the wall-clock time each one ended,
    // counted back from the tick's own reading of the wall clock.
    void dueMinuteEnds_data()
    {
        QTest::addColumn<qint64>("sinceStart"); // ms of real time since Start at the tick
        QTest::addColumn<int>("charged");       // minutes already charged
        QTest::addColumn<QDateTime>("wallNow");
        QTest::addColumn<QList<QDateTime>>("ends");
        QTest::newRow("59 s: nothing yet")
            << qint64(58'999) << 0 << london(2026, 12, 9, 10, 0, 58) << QList<QDateTime>{};
        QTest::newRow("on time") << qint64(60'002) << 0 << london(2026, 12, 9, 10, 1, 0)
                                 << QList<QDateTime>{london(2026, 12, 9, 10, 1, 0)};
        QTest::newRow("a moment early") << qint64(59'990) << 0 << london(2026, 12, 9, 10, 0, 59)
                                        << QList<QDateTime>{london(2026, 12, 9, 10, 0, 59)};
        QTest::newRow("already charged") << qint64(60'500) << 1 << london(2026, 12, 9, 10, 1, 0) << QList<QDateTime>{};
        QTest::newRow("after a sleep, across 18:00")
            << qint64(185'000) << 0 << london(2026, 12, 9, 18, 1, 5)
            << QList<QDateTime>{london(2026, 12, 9, 17, 59, 0), london(2026, 12, 9, 18, 0, 0),
                                london(2026, 12, 9, 18, 1, 0)};
        // Counted back in real seconds, each minute gets its own reading of
        // the wall clock, on either side of a change of summer time.
        QTest::newRow("across the end of summer time")
            << qint64(125'000) << 0 << offset(2026, 10, 25, 1, 0, 5, 0)
            << QList<QDateTime>{offset(2026, 10, 25, 1, 59, 0, 1), offset(2026, 10, 25, 1, 0, 0, 0)};
        QTest::newRow("across the start of summer time")
            << qint64(125'000) << 0 << offset(2027, 3, 28, 2, 1, 5, 1)
            << QList<QDateTime>{offset(2027, 3, 28, 2, 0, 0, 1), offset(2027, 3, 28, 2, 1, 0, 1)};
    }
    void dueMinuteEnds()
    {
        QFETCH(qint64, sinceStart);
        QFETCH(int, charged);
        QFETCH(QDateTime, wallNow);
        QFETCH(QList<QDateTime>, ends);
        MinuteMeter meter;
        meter.start(5'000'000);
        for (int i = 0; i < charged; ++i)
            meter.charge();
        const QList<QDateTime> got = meter.dueMinuteEnds(5'000'000 + sinceStart, wallNow);
        QCOMPARE(got.size(), ends.size());
        for (qsizetype i = 0; i < ends.size(); ++i) {
            // The same instant, and the same local reading in London.
            QCOMPARE(got[i].toMSecsSinceEpoch(), ends[i].toMSecsSinceEpoch());
            QCOMPARE(got[i].toTimeZone(London).time(), ends[i].toTimeZone(London).time());
        }
    }
};

QTEST_GUILESS_MAIN(TestMinuteMeter)
#include "tst_minutemeter.moc"
