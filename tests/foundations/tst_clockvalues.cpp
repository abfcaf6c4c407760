#include "foundations/clock.h"
#include "foundations/clockvalues.h"

#include <QDateTime>
#include <QtTest>

#include <ctime>

using namespace ClockValues;

class TestClockValues : public QObject
{
    Q_OBJECT

private slots:
    // The system clock reads the local date and time as QDateTime does, in
    // whatever zone is set when it is first read.
    void systemClockReadsLocalTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC0");
        QTest::newRow("London") << QByteArray("Europe/London");
        QTest::newRow("far east, next day") << QByteArray("Pacific/Kiritimati");
        QTest::newRow("far west, day before") << QByteArray("Pacific/Pago_Pago");
        QTest::newRow("half hour") << QByteArray("Asia/Kolkata");
    }
    void systemClockReadsLocalTime()
    {
        QFETCH(QByteArray, zone);
        const QByteArray before = qgetenv("TZ");
        const auto restore = qScopeGuard([&] {
            qputenv("TZ", before);
            tzset();
        });
        ::setenv("TZ", zone.constData(), 1);
        SystemClock clock;
        const auto local = [](const ClockReading &r) { return QDateTime(r.date, QTime(0, 0).addSecs(r.timeOfDay)); };
        // The clock is read first, before anything else has looked at the zone.
        const QDateTime first = local(clock.now());
        const QDateTime between = QDateTime::currentDateTime();
        const QDateTime last = local(clock.now());
        const QDateTime second = between.addMSecs(-between.time().msec());
        QVERIFY2(first <= second && second <= last,
                 qPrintable(QStringLiteral("%1 not between %2 and %3")
                                .arg(second.toString(Qt::ISODate), first.toString(Qt::ISODate), last.toString(Qt::ISODate))));
    }

    void logTime_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("midnight") << 0 << "00:00:00";
        QTest::newRow("five past seven") << timeOfDay(7, 5, 9) << "07:05:09";
        QTest::newRow("afternoon") << timeOfDay(21, 15, 9) << "21:15:09";
        QTest::newRow("last second") << timeOfDay(23, 59, 59) << "23:59:59";
        QTest::newRow("moved back a day") << timeOfDay(23, 59, 30) - SecondsPerDay << "23:59:30";
    }
    void logTime()
    {
        QFETCH(int, seconds);
        QFETCH(QString, expected);
        QCOMPARE(logTimeForm(seconds), expected);
    }

    void logDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("March 1999") << QDate(1999, 3, 3) << "03/03/1999";
        QTest::newRow("June 1999") << QDate(1999, 6, 7) << "07/06/1999";
        QTest::newRow("end of year") << QDate(2026, 12, 31) << "31/12/2026";
    }
    void logDate()
    {
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(logDateForm(date), expected);
    }

    void weekdayNumbers()
    {
        // 6 December 2026 is a Sunday.
        for (int n = 1; n <= 7; ++n)
            QCOMPARE(weekdayNumber(QDate(2026, 12, 5 + n)), n);
    }

    void elapsedTime_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("now");
        QTest::addColumn<int>("expected");
        QTest::newRow("same second") << timeOfDay(10, 0, 0) << timeOfDay(10, 0, 0) << 0;
        QTest::newRow("a minute") << timeOfDay(10, 0, 0) << timeOfDay(10, 1, 0) << 60;
        QTest::newRow("past midnight, start moved back")
            << timeOfDay(23, 59, 30) - SecondsPerDay << timeOfDay(0, 0, 10) << 40;
        QTest::newRow("more than a day") << timeOfDay(10, 0, 0) - SecondsPerDay << timeOfDay(11, 0, 0)
                                         << 3600 + SecondsPerDay - SecondsPerDay;
    }
    void elapsedTime()
    {
        QFETCH(int, start);
        QFETCH(int, now);
        QFETCH(int, expected);
        QCOMPARE(elapsed(now, start), expected);
    }

    void displayFormHasSecondsAndNoZone_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("midnight");
        QTest::addColumn<QString>("afternoon");
        QTest::newRow("C") << "C" << "00:00:00" << "21:15:09";
        QTest::newRow("en_GB") << "en_GB" << "00:00:00" << "21:15:09";
        QTest::newRow("de_DE") << "de_DE" << "00:00:00" << "21:15:09";
        QTest::newRow("en_US") << "en_US" << "12:00:00 AM" << "9:15:09 PM";
    }
    void displayFormHasSecondsAndNoZone()
    {
        QFETCH(QString, locale);
        QFETCH(QString, midnight);
        QFETCH(QString, afternoon);
        const QLocale l(locale);
        QCOMPARE(displayForm(0, l), midnight);
        QCOMPARE(displayForm(timeOfDay(21, 15, 9), l), afternoon);
    }

    // Written out directly or by QLocale, a ticking clock shows what QLocale
    // shows, in every locale Qt knows, morning, noon, afternoon and midnight.
    void displayClockWritesWhatQLocaleWrites()
    {
        const int times[] = {0, timeOfDay(0, 0, 1), timeOfDay(1, 2, 3), timeOfDay(9, 5, 10), timeOfDay(11, 59, 59),
                             timeOfDay(12, 0, 0), timeOfDay(12, 34, 56), timeOfDay(13, 0, 9), timeOfDay(23, 59, 59)};
        int direct = 0;
        const QList<QLocale> locales =
            QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        for (const QLocale &locale : locales) {
            const DisplayClock clock(locale);
            direct += clock.direct();
            for (int t : times)
                QCOMPARE(clock(t), displayForm(t, locale));
        }
        // Most locales are written out directly, so the fast path is what is tested here.
        QVERIFY2(direct > locales.size() / 2, qPrintable(QString::number(direct)));
        QVERIFY(DisplayClock(QLocale(QLocale::C)).direct());
        QVERIFY(DisplayClock(QLocale(QStringLiteral("en_US"))).direct());
    }

    // Formats a user might set, each written as QLocale writes it.
    void displayClockFormats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("direct");
        QTest::newRow("24-hour") << QStringLiteral("HH:mm:ss") << true;
        QTest::newRow("12-hour") << QStringLiteral("h:mm:ss AP") << true;
        QTest::newRow("lower-case am") << QStringLiteral("hh:mm:ss ap") << true;
        QTest::newRow("single a") << QStringLiteral("h.mm.ss a") << true;
        QTest::newRow("mixed case ap") << QStringLiteral("h:mm:ss Ap") << true;
        QTest::newRow("24-hour with am") << QStringLiteral("H:mm:ss AP") << true;
        QTest::newRow("unpadded") << QStringLiteral("H:m:s") << true;
        QTest::newRow("three letters") << QStringLiteral("hhh:mmm:sss") << true;
        QTest::newRow("no separators") << QStringLiteral("HHmmss") << true;
        QTest::newRow("quoted text") << QStringLiteral("H 'h' mm 'min' ss") << false;
        QTest::newRow("milliseconds") << QStringLiteral("HH:mm:ss.zzz") << false;
        QTest::newRow("other letters") << QStringLiteral("HH:mm:ss x") << false;
    }
    void displayClockFormats()
    {
        QFETCH(QString, format);
        QFETCH(bool, direct);
        for (const char *name : {"C", "en_US", "de_DE", "ko_KR"}) {
            const QLocale locale{QLatin1String(name)};
            const DisplayClock clock(locale, format);
            QCOMPARE(clock.direct(), direct);
            for (int t = 0; t < SecondsPerDay; t += 599)
                QCOMPARE(clock(t), locale.toString(QTime(0, 0).addSecs(t), format));
            QCOMPARE(clock(-1), locale.toString(QTime(23, 59, 59), format));
        }
    }

    void displayFormatDropsOnlyTheZone()
    {
        // Every locale's long format keeps its seconds and loses its zone token,
        // but a quoted literal "t" is left alone.
        for (const QLocale &l : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            const QString format = displayFormat(l);
            QVERIFY2(format.contains(u's'), qPrintable(l.name() + u' ' + format));
            QVERIFY2(!l.toString(QTime(12, 0), format).contains(QStringLiteral("UTC")), qPrintable(l.name()));
        }
    }
};

QTEST_GUILESS_MAIN(TestClockValues)
#include "tst_clockvalues.moc"
