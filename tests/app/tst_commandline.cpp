// tolvane --summary: what it prints of a hand-made log and settings, and
// the exit status a script reads (0 below 80 % of the limit, 2 from 80 %,
// 3 from 100 %, 1 where the log cannot be read).
#include "app/commandline.h"

#include "appfolder.h"
#include "testdata.h"

#include <QtTest>

// Each test fills a scratch folder with a log and sometimes a settings file, then asks for the
// report as of a fixed day, 20 December 2026, so the results don't change with the real date. The
// report comes back as text, status, error and warning, and these are compared directly, with no
// process started. A table drives the month, estimate and limit cases, while a separate test takes
// one folder through an absent, an unreadable and a partly damaged log.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // The expected texts hold English month names and pound signs, so the default locale is set
    // before any test runs, whatever the machine's own is.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void theSummaryOption()
    {
        const QStringList arguments{QStringLiteral("tolvane"), QStringLiteral("--summary")};
        QCOMPARE(readCommandLine(arguments).action, CommandLine::Action::Summary);
    }

    void theSummary_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("lines"); // the month and the limit
        QTest::addColumn<int>("status");
        // Calls: 14 December £0.13, 15 December £0.09; today 20 December 2026.
        const QString december = "This month, December 2026: £0.22 (2 calls)\n"
                                 "Estimate for the month: £0.34\n"
                                 "Last month, November 2026: £0.00 (0 calls)\n";
        // With the 15th as first day, the 20th is day 6 of 31, so 0.09 × 31 / 6 = 0.465 is shown
        // as £0.47. The call of the 14th falls in the period before.
        const QString fromThe15th = "This month, 15 Dec 2026 \u2013 14 Jan 2027: £0.09 (1 call)\n"
                                    "Estimate for the month: £0.47\n"
                                    "Last month, 15 Nov \u2013 14 Dec 2026: £0.13 (1 call)\n";
        const QString limit = "Monthly limit: %1, %2 % of it spent\n";
        QTest::newRow("no settings") << QByteArray() << december + "Monthly limit: none\n" << 0;
        QTest::newRow("the bill from the 15th")
            << QByteArray("[Bill]\nFirstDay=15\n") << fromThe15th + "Monthly limit: none\n"
            << 0;
        // The share is cut down, not rounded: 0.09 / 0.114 is 78.9 %, told as 78. It is taken from
        // the limit as set; the £0.11 shown would give 81 % and status 2.
        QTest::newRow("below 80 %") << QByteArray("[General]\nMonthlyLimit=0.114\n[Bill]\nFirstDay=15\n")
                                    << fromThe15th + limit.arg("£0.11").arg(78) << 0;
        QTest::newRow("80 % exactly") << QByteArray("[General]\nMonthlyLimit=0.1125\n[Bill]\nFirstDay=15\n")
                                      << fromThe15th + limit.arg("£0.11").arg(80) << 2;
        // 0.09 / 0.0901 is 99.9 %; rounding up would tell 100 % while the status is still 2.
        QTest::newRow("99 %") << QByteArray("[General]\nMonthlyLimit=0.0901\n[Bill]\nFirstDay=15\n")
                              << fromThe15th + limit.arg("£0.09").arg(99) << 2;
        QTest::newRow("100 % exactly") << QByteArray("[General]\nMonthlyLimit=0.09\n[Bill]\nFirstDay=15\n")
                                       << fromThe15th + limit.arg("£0.09").arg(100) << 3;
        // Without a first day both calls count: 0.22 / 0.20 is 110 %, so the share isn't capped at
        // 100.
        QTest::newRow("the calendar month, over")
            << QByteArray("[General]\nMonthlyLimit=0.20\n") << december + limit.arg("£0.20").arg(110) << 3;
    }
    void theSummary()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, lines);
        QFETCH(int, status);
        AppFolder folder;
        folder.write(QStringLiteral("Calls.log"),
                     logLine("14/12/2026", "10:00:00", "0.13") + logLine("15/12/2026", "10:00:00", "0.09"));
        if (!settings.isEmpty())
            folder.write(QStringLiteral("Tolvane.ini"), settings);
        const SummaryReport report = summaryReport(folder.dir(), QDate(2026, 12, 20));
        QCOMPARE(report.error, QString());
        // The first three lines must open the text and the limit line must close it; the year and
        // the total stand between and are the same for every row, wherever the bill starts.
        QVERIFY2(report.text.startsWith(lines.section(u'\n', 0, 2) + u'\n'), qPrintable(report.text));
        QVERIFY2(report.text.endsWith(u'\n' + lines.section(u'\n', 3)), qPrintable(report.text));
        QVERIFY(report.text.contains(QStringLiteral("This year, 2026: £0.22 (2 calls)\nAll calls: £0.22 (2 calls)\n")));
        QCOMPARE(report.status, status);
    }

    // No log yet is no calls; a log that cannot be read is an error, never
    // a month of nothing; lines that are not calls are left out and told.
    void whatTheLogHolds()
    {
        AppFolder folder;
        SummaryReport report = summaryReport(folder.dir(), QDate(2026, 12, 20));
        QCOMPARE(report.status, 0);
        QVERIFY(report.text.contains(QStringLiteral("All calls: £0.00 (0 calls)")));

        folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=1\n");
        // A folder by the log's name exists but can't be read as a file, even by root, unlike a
        // file with its permissions removed.
        QVERIFY(folder.dir().mkdir(QStringLiteral("Calls.log")));
        report = summaryReport(folder.dir(), QDate(2026, 12, 20));
        QCOMPARE(report.status, 1);
        QVERIFY2(report.error.contains(QStringLiteral("Calls.log")), qPrintable(report.error));
        QVERIFY(report.text.isEmpty());

        QVERIFY(folder.dir().rmdir(QStringLiteral("Calls.log")));
        folder.write(QStringLiteral("Calls.log"), "damaged\r\n" + logLine("01/12/2026", "10:00:00", "0.95"));
        report = summaryReport(folder.dir(), QDate(2026, 12, 20));
        // The readable call still counts towards the limit: £0.95 of £1 is 95 %, hence 2, and the
        // damaged line only adds a warning.
        QCOMPARE(report.status, 2);
        QCOMPARE(report.warning, QStringLiteral("1 line of the log could not be read and is left out."));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
