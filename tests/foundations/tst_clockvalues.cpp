/*
 * Checks the elapsed-time clock against the kernel, the calendar arithmetic against QDate, and the
 * display of times against both fixed strings and general rules. A displayed time takes two steps:
 * timeOfDayFormat() or durationFormat() derives a format from a locale, and displayForm() applies
 * it to a count of seconds. The table pins exact results for a dozen locales, and the last test
 * holds the same two formats to rules that must be true in all of them.
 */
#include "foundations/clock.h"
#include "foundations/clockvalues.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace ClockValues;

class TestClockValues : public QObject
{
    Q_OBJECT

private slots:
    // Elapsed time is the boot-time clock, which the kernel's uptime also
    // counts: it goes on while the machine sleeps.
    void systemClockCountsElapsedTimeSinceBoot()
    {
        // The first number in this file is the seconds since boot, with two decimals. Systems
        // without the file skip the test.
        QFile uptime(QStringLiteral("/proc/uptime"));
        if (!uptime.open(QIODevice::ReadOnly))
            QSKIP("no /proc/uptime here");
        // The kernel's figure is read between two clock readings and must lie between them, so a
        // slow machine widens the range instead of failing the test.
        const double before = SystemClock().elapsedMs() / 1000.0;
        const double up = uptime.readAll().split(' ').first().toDouble();
        const double after = SystemClock().elapsedMs() / 1000.0;
        // The kernel gives only hundredths of a second, so its figure can fall slightly below the
        // first reading; 0.02 allows for that.
        QVERIFY2(before - 0.02 <= up && up <= after + 0.02,
                 qPrintable(QStringLiteral("%1 not between %2 and %3").arg(up).arg(before).arg(after)));
    }

    // Sunday is 1 and Saturday 7, unlike QDate::dayOfWeek(), where Monday is 1 and Sunday 7. For n
    // = 1 the date is the 6th, for n = 7 the 12th.
    void weekdayNumbers()
    {
        // 6 December 2026 is a Sunday.
        for (int n = 1; n <= 7; ++n)
            QCOMPARE(weekdayNumber(QDate(2026, 12, 5 + n)), n);
    }
    // The quick calendar agrees with Qt's on every day a four-digit year
    // writes, and refuses what Qt refuses.
    void datesAndTheirParts()
    {
        // Walks through more than three and a half million days. Each direction is compared with
        // QDate by itself, so an error in partsOf() cannot be cancelled by the opposite one in
        // dateOf().
        for (QDate date(1, 1, 1); date <= QDate(9999, 12, 31); date = date.addDays(1)) {
            const DateParts parts = partsOf(date);
            QCOMPARE(QDate(parts.year, parts.month, parts.day), date);
            QCOMPARE(dateOf(parts.year, parts.month, parts.day), date);
        }
        // Beyond those years, and not dates at all.
        QCOMPARE(partsOf(QDate(10000, 1, 1)).year, 10000);
        // QDate has no year 0: the day before 1 January of year 1 is 31 December of year -1. That
        // leaves 0 free to mean no date in the next check.
        QCOMPARE(partsOf(QDate(-1, 12, 31)).year, -1);
        QCOMPARE(partsOf(QDate()).year, 0);
        // Each row breaks one rule, such as 29 February in a common year, a 31st in a month of 30
        // days, or a month, day or year of 0. The leap day of 2028 below is the valid counterpart
        // of the first.
        for (const auto &[year, month, day] :
             {std::tuple(2027, 2, 29), std::tuple(2026, 4, 31), std::tuple(2026, 0, 1), std::tuple(2026, 13, 1),
              std::tuple(2026, 1, 0), std::tuple(0, 1, 1), std::tuple(-1, -1, -1), std::tuple(2026, 1, 32)})
            QVERIFY(!dateOf(year, month, day).isValid());
        QCOMPARE(dateOf(2028, 2, 29), QDate(2028, 2, 29));
    }

    // The expected strings rest on the locale data built into Qt, so a Qt with other data can
    // change a row without any change in the code under test.
    void displayForms_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("midnight");
        QTest::addColumn<QString>("afternoon");
        QTest::addColumn<QString>("twoSecondsOnline");
        QTest::newRow("C") << "C"
                           << "00:00:00"
                           << "21:15:09"
                           << "00:00:02";
        QTest::newRow("en_GB") << "en_GB"
                               << "00:00:00"
                               << "21:15:09"
                               << "00:00:02";
        QTest::newRow("de_DE") << "de_DE"
                               << "00:00:00"
                               << "21:15:09"
                               << "00:00:02";
        // A duration drops AM and PM and also counts from 0: two seconds with the 12-hour clock's
        // hour would read 12:00:02.
        QTest::newRow("en_US") << "en_US"
                               << "12:00:00 AM"
                               << "9:15:09 PM"
                               << "0:00:02";
        // Zones in brackets or after a comma leave neither behind.
        QTest::newRow("fa_IR") << "fa_IR"
                               << "۰:۰۰:۰۰"
                               << "۲۱:۱۵:۰۹"
                               << "۰:۰۰:۰۲";
        QTest::newRow("ca_ES") << "ca_ES"
                               << "0:00:00"
                               << "21:15:09"
                               << "0:00:02";
        QTest::newRow("be_BY") << "be_BY"
                               << "00:00:00"
                               << "21:15:09"
                               << "00:00:02";
        // Here the marker stands before the time, so removing it must leave nothing at the front.
        QTest::newRow("zh_HK") << "zh_HK"
                               << "上午12:00:00"
                               << "下午9:15:09"
                               << "0:00:02";
        // Same language as the row above but a 24-hour clock: the territory matters, not just the
        // language.
        QTest::newRow("zh_TW") << "zh_TW"
                               << "0:00:00"
                               << "21:15:09"
                               << "0:00:02";
        QTest::newRow("zh_CN") << "zh_CN"
                               << "00:00:00"
                               << "21:15:09"
                               << "00:00:02";
        // The units are literal text in the format. The duration keeps them while the marker goes
        // and 12 becomes 0.
        QTest::newRow("ko_KR") << "ko_KR"
                               << "오전 12시 0분 0초"
                               << "오후 9시 15분 9초"
                               << "0시 0분 2초";
        // Quoted text stays, even a quoted letter that would otherwise be a field.
        QTest::newRow("fr_CA") << "fr_CA"
                               << "00 h 00 min 00 s"
                               << "21 h 15 min 09 s"
                               << "00 h 00 min 02 s";
    }
    void displayForms()
    {
        QFETCH(QString, locale);
        QFETCH(QString, midnight);
        QFETCH(QString, afternoon);
        QFETCH(QString, twoSecondsOnline);
        const QLocale l(locale);
        QCOMPARE(displayForm(0, l, timeOfDayFormat(l)), midnight);
        // displayForm() counts seconds from midnight, so 21:15:09 is 21 * 3600 + 15 * 60 + 9 =
        // 76509.
        QCOMPARE(displayForm(timeOfDay(21, 15, 9), l, timeOfDayFormat(l)), afternoon);
        QCOMPARE(displayForm(2, l, durationFormat(l)), twoSecondsOnline);
    }

    // In every locale Qt knows, a time has its seconds, no zone, no empty
    // bracket pair and no blank or comma at either end; a duration has no
    // AM or PM and counts its hours from 0 to 23.
    void displayFormsInEveryLocale()
    {
        // Finds an opening and a closing bracket with at most blanks between them, in the ordinary
        // and the full-width forms used in East Asian text.
        static const QRegularExpression emptyBrackets(
            QStringLiteral("[(\\[\\x{FF08}\\x{FF3B}]\\s*[)\\]\\x{FF09}\\x{FF3D}]"));
        // Midnight and noon are where 12-hour clocks show 12, 9:05:10 has parts of one digit, and
        // 23:59:59 is the day's last second.
        const int times[] = {0,
                             timeOfDay(0, 0, 2),
                             timeOfDay(9, 5, 10),
                             timeOfDay(12, 0, 0),
                             timeOfDay(13, 4, 5),
                             timeOfDay(23, 59, 59)};
        for (const QLocale &l :
             QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            const QString timeFormat = timeOfDayFormat(l);
            const QString duration = durationFormat(l);
            QVERIFY2(timeFormat.contains(u's') && duration.contains(u's'), qPrintable(l.name() + u' ' + timeFormat));
            for (int t : times) {
                for (const QString &shown : {displayForm(t, l, timeFormat), displayForm(t, l, duration)}) {
                    // A loop has no row names, so the failure message must say which locale and
                    // string were wrong.
                    const QString where = l.name() + QStringLiteral(": \"") + shown + u'"';
                    QVERIFY2(!shown.contains(QStringLiteral("UTC")), qPrintable(where));
                    QVERIFY2(!emptyBrackets.match(shown).hasMatch(), qPrintable(where));
                    QVERIFY2(!shown.front().isSpace() && !shown.back().isSpace(), qPrintable(where));
                    QVERIFY2(!shown.startsWith(u',') && !shown.endsWith(u','), qPrintable(where));
                }
            }
            const QString afternoon = displayForm(timeOfDay(13, 4, 5), l, duration);
            // Every string contains the empty one, so a locale without a PM text has to be let
            // through first.
            QVERIFY2(l.pmText().isEmpty() || !afternoon.contains(l.pmText()), qPrintable(l.name() + u' ' + afternoon));
            // On a 12-hour clock without its marker, 13:04:05 and 01:04:05 would look the same; a
            // difference shows that the hours run to 23.
            QVERIFY2(afternoon != displayForm(timeOfDay(1, 4, 5), l, duration),
                     qPrintable(l.name() + u' ' + afternoon));
        }
    }
};

// Locales and dates need no window, so the test runs without a display.
QTEST_GUILESS_MAIN(TestClockValues)
#include "tst_clockvalues.moc"
