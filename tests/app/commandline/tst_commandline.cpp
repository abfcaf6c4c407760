// tolvane --summary: what it prints of a hand-made log and settings, and
// the exit status a script reads (0 below 80 % of the limit, 2 from 80 %,
// 3 from 100 %, 1 where the log cannot be read).
#include "app/commandline/callslist.h"
#include "app/commandline/commandline.h"
#include "app/commandline/meterstatus.h"
#include "calllog/callscsv.h"
#include "calllog/pendingcalls.h"
#include "foundations/clockvalues.h"

#include "appfolder.h"
#include "testdata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QtTest>

#include <unistd.h>

namespace {

// What --calls prints of the folder's calls.
QByteArray callsList(const QDir &folder, bool json)
{
    // Collects the list in memory. A failure comes back as "status N", which can't equal a real
    // list, so a comparison that fails shows the status in its message.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    const CallsList list = writeCallsList(folder, json, out);
    return list.status == 0 ? out.data() : QByteArray("status ") + QByteArray::number(list.status);
}

} // namespace

// Each test writes the files of a folder by hand, calls the functions behind the options directly
// and checks their text, JSON and status. The day or moment is passed in wherever a result depends
// on it, so the expected figures do not change with the day the tests are run.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Dates and amounts are compared as text, so the locale is fixed and the machine's own
    // settings can't alter them.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void theSummaryOption()
    {
        // The program's own name comes first, as in the arguments a process is given.
        const QStringList arguments{QStringLiteral("tolvane"), QStringLiteral("--summary")};
        QCOMPARE(readCommandLine(arguments).action, CommandLine::Action::Summary);
    }

    // Each row has the first three lines of the report and then its limit lines, which
    // theSummary() checks at opposite ends of the text. The estimate spreads the spend so far over
    // the whole month, today included: £0.22 in 20 days of 31 gives 0.341, shown as £0.34.
    void theSummary_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("lines"); // the month and the limit
        QTest::addColumn<int>("status");
        // Calls: 14 December £0.13, 15 December £0.09 with its whole record
        // (1:02:05 long); today 20 December 2026.
        const QString december = "This month, December 2026: £0.22 (2 calls), 1 h 2 min online, 1 call of unknown "
                                 "length\n"
                                 "Estimate for the month: £0.34\n"
                                 "Last month, November 2026: £0.00 (0 calls), 0 min online\n";
        // With the bill starting on the 15th, the call of 14 December moves into the month before.
        // Six days have passed, 15 to 20 December, so £0.09 / 6 * 31 = 0.465, shown as £0.47.
        const QString fromThe15th = "This month, 15 Dec 2026 \u2013 14 Jan 2027: £0.09 (1 call), 1 h 2 min online\n"
                                    "Estimate for the month: £0.47\n"
                                    "Last month, 15 Nov \u2013 14 Dec 2026: £0.13 (1 call), 0 min online, 1 call of "
                                    "unknown length\n";
        // The markers are filled in steps, as each arg() call replaces the lowest numbers still
        // there: the amount first, then the percentage.
        const QString limit = "Monthly limit: %1, %2 % of it spent\n";
        // Each limit then with what is left and the pace: 26 days are left
        // of the bill month on 20 December, 12 of the calendar month.
        const QString money = "Money: %1 a month, %2 used (%3 %), %4 left: %5\n";
        // Today counts as a day left: 20 to 31 December are 12 days and 1 to 14 January another
        // 14. A couple of pence over 26 days is under half a penny a day, so the pace shows £0.00.
        const QString pennies = "£0.00 a day for the 26 days left";
        QTest::newRow("no settings") << QByteArray() << december + "Monthly limit: none\n" << 0;
        QTest::newRow("the bill from the 15th")
            << QByteArray("[Bill]\nFirstDay=15\n") << fromThe15th + "Monthly limit: none\n"
            << 0;
        // 0.09 / 0.114 is 78.9 %, cut down to 78. The limit keeps its exact value though it is
        // shown as £0.11, and the £0.024 left is shown as £0.02.
        QTest::newRow("below 80 %") << QByteArray("[General]\nMonthlyLimit=0.114\n[Bill]\nFirstDay=15\n")
                                    << fromThe15th + limit.arg("£0.11").arg(78)
                                           + money.arg("£0.11", "£0.09").arg(78).arg("£0.02", pennies)
                                    << 0;
        // 0.09 / 0.1125 is 0.8 exactly, the first value that gives status 2. A limit rounded to
        // whole pence would give 81 %, so this row also needs the fractions of a penny kept.
        QTest::newRow("80 % exactly") << QByteArray("[General]\nMonthlyLimit=0.1125\n[Bill]\nFirstDay=15\n")
                                      << fromThe15th + limit.arg("£0.11").arg(80)
                                             + money.arg("£0.11", "£0.09").arg(80).arg("£0.02", pennies)
                                      << 2;
        // 0.09 / 0.0901 is 99.9 %. Cutting down keeps the printed 99 in step with status 2, where
        // rounding would print 100. £0.0001 is still left, so the pace is a daily amount and not
        // "nothing left".
        QTest::newRow("99 %") << QByteArray("[General]\nMonthlyLimit=0.0901\n[Bill]\nFirstDay=15\n")
                              << fromThe15th + limit.arg("£0.09").arg(99)
                                     + money.arg("£0.09", "£0.09").arg(99).arg("£0.00", pennies)
                              << 2;
        // Spending the limit to the penny already counts as reaching it: status 3, and "nothing
        // left" in place of a pace.
        QTest::newRow("100 % exactly") << QByteArray("[General]\nMonthlyLimit=0.09\n[Bill]\nFirstDay=15\n")
                                       << fromThe15th + limit.arg("£0.09").arg(100)
                                              + money.arg("£0.09", "£0.09").arg(100).arg("£0.00", "nothing left")
                                       << 3;
        // 0.22 / 0.20 is 110 %. Past the limit the percentage goes on rising, but what is left
        // stops at £0.00 and does not turn negative.
        QTest::newRow("the calendar month, over")
            << QByteArray("[General]\nMonthlyLimit=0.20\n")
            << december + limit.arg("£0.20").arg(110)
                   + money.arg("£0.20", "£0.22").arg(110).arg("£0.00", "nothing left")
            << 3;
        // The month's 3,725 seconds online; its calls carried nothing known.
        QTest::newRow("minutes and megabytes")
            << QByteArray("[Limits]\nMinutes=100\nMegabytes=1\n[Bill]\nFirstDay=15\n")
            << fromThe15th
                   + "Monthly limit: none\n"
                     "Minutes online: 100 minutes a month, 62 minutes used (62 %), 37 minutes left: 1 minute a day "
                     "for the 26 days left\n"
                     "Megabytes: 1 MB a month, 0.0 MB used (0 %), 1.0 MB left: 0.0 MB a day for the 26 days left\n"
            << 0;
        // 3,725 seconds are 62.08 minutes: 88.7 % of 70, cut to 88, with 7.9 minutes left, cut to
        // 7. Status 2 comes from this limit alone, as no money limit is set. The daily pace, 7.9 /
        // 26, is below one minute and shows 0.
        QTest::newRow("80 % of the minutes")
            << QByteArray("[Limits]\nMinutes=70\n[Bill]\nFirstDay=15\n")
            << fromThe15th
                   + "Monthly limit: none\n"
                     "Minutes online: 70 minutes a month, 62 minutes used (88 %), 7 minutes left: 0 minutes a day for "
                     "the 26 days left\n"
            << 2;
        // 62.08 / 60 is 103.5 %, cut to 103. Passing the minutes alone is enough for status 3.
        QTest::newRow("past the minutes")
            << QByteArray("[Limits]\nMinutes=60\n[Bill]\nFirstDay=15\n")
            << fromThe15th
                   + "Monthly limit: none\n"
                     "Minutes online: 60 minutes a month, 62 minutes used (103 %), 0 minutes left: nothing left\n"
            << 3;
    }
    // Runs one row of settings over the same two calls. Only the call of 15 December has a record
    // in Calls.details, so the other one counts in the cost but not in the time online.
    void theSummary()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, lines);
        QFETCH(int, status);
        AppFolder folder;
        folder.write(QStringLiteral("Calls.log"),
                     logLine("14/12/2026", "10:00:00", "0.13") + logLine("15/12/2026", "10:00:00", "0.09"));
        folder.write(QStringLiteral("Calls.details"),
                     "start=2026-12-15T10:00:00+00:00 end=2026-12-15T11:02:05+00:00 seconds=3725 minutes=62 "
                     "cost=0.09\r\n");
        // With no settings the file is not made at all, so that row covers a folder without
        // Tolvane.ini.
        if (!settings.isEmpty())
            folder.write(QStringLiteral("Tolvane.ini"), settings);
        const SummaryReport report = summaryReport(folder.dir(), QDate(2026, 12, 20));
        QCOMPARE(report.error, QString());
        // Fields 0 to 2 are the month, the estimate and the last month, which must open the
        // report; the rest, from field 3 on, must close it. The year and the total stand between
        // them and are checked on their own.
        QVERIFY2(report.text.startsWith(lines.section(u'\n', 0, 2) + u'\n'), qPrintable(report.text));
        QVERIFY2(report.text.endsWith(u'\n' + lines.section(u'\n', 3)), qPrintable(report.text));
        // Both calls are in 2026, so these totals are the same in each row, wherever the bill
        // month begins.
        QVERIFY2(report.text.contains(QStringLiteral("This year, 2026: £0.22 (2 calls), 1 h 2 min online, 1 call of "
                                                     "unknown length\nAll calls: £0.22 (2 calls), 1 h 2 min online, 1 "
                                                     "call of unknown length\n")),
                 qPrintable(report.text));
        const QJsonObject json = QJsonDocument::fromJson(report.json).object();
        // The JSON gives the exact 3,725 seconds where the text has "1 h 2 min", and counts the
        // call without a record apart instead of taking its length as 0.
        for (const char *period : {"this_year", "all_calls"}) {
            QCOMPARE(json.value(period).toObject().value("seconds_online").toInteger(), 3725);
            QCOMPARE(json.value(period).toObject().value("calls_of_unknown_length").toInteger(), 1);
        }
        QCOMPARE(report.status, status);
        // The JSON gives each limit's figures, and has no "limits" where none is set.
        const QJsonArray limits = json.value("limits").toArray();
        // " a month, " stands once in each line about a limit and nowhere else in the report, so
        // counting it gives the number of limits printed. The two forms must agree on how many
        // there are.
        QCOMPARE(limits.size(), qsizetype(report.text.count(QStringLiteral(" a month, "))));
        QCOMPARE(json.contains("limits"), !limits.isEmpty());
        // Puts the text's wording together again from the JSON fields, so the two can't differ in
        // a figure, in its rounding or in the pace.
        for (const QJsonValue &each : limits)
            QVERIFY2(report.text.contains(each.toObject().value("used_shown").toString() + " used ("
                                          + QString::number(each.toObject().value("percent_used").toInteger()) + " %), "
                                          + each.toObject().value("left_shown").toString()
                                          + " left: " + each.toObject().value("pace").toString()),
                     qPrintable(report.text));
    }

    // No log yet is no calls; a log that cannot be read is an error, never
    // a month of nothing; lines that are not calls are left out and told.
    void whatTheLogHolds()
    {
        // The same folder goes through three states: empty, with a log that cannot be read, and
        // with a log holding one bad line.
        AppFolder folder;
        SummaryReport report = summaryReport(folder.dir(), QDate(2026, 12, 20));
        QCOMPARE(report.status, 0);
        QVERIFY(report.text.contains(QStringLiteral("All calls: £0.00 (0 calls), 0 min online")));

        folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=1\n");
        // A folder by the log's name exists but can't be read as a file. Unlike a file with its
        // permissions taken away, this also fails for a root user.
        QVERIFY(folder.dir().mkdir(QStringLiteral("Calls.log")));
        report = summaryReport(folder.dir(), QDate(2026, 12, 20));
        QCOMPARE(report.status, 1);
        QVERIFY2(report.error.contains(QStringLiteral("Calls.log")), qPrintable(report.error));
        // No partial report comes with the error, so a script that reads only the text can't take
        // it for a month without calls.
        QVERIFY(report.text.isEmpty());

        QVERIFY(folder.dir().rmdir(QStringLiteral("Calls.log")));
        folder.write(QStringLiteral("Calls.log"), "damaged\r\n" + logLine("01/12/2026", "10:00:00", "0.95"));
        report = summaryReport(folder.dir(), QDate(2026, 12, 20));
        // £0.95 of a £1 limit is 95 %, hence 2. The damaged line adds a warning and leaves the
        // status to the limit; status 1 is kept for a log that cannot be read.
        QCOMPARE(report.status, 2);
        QCOMPARE(report.warning, QStringLiteral("1 line of the log is not a call and is left out."));
    }

    // A log too large to read is said in the same words by every reader of
    // it on the command line. The file is sparse: it takes no room.
    void aLogTooLargeIsSaidOneWay()
    {
        AppFolder folder;
        QFile log(folder.path(QStringLiteral("Calls.log")));
        QVERIFY(log.open(QIODevice::WriteOnly));
        // Growing a new file with resize() leaves a hole, so the disk holds almost nothing while
        // the size reads as 505 MiB.
        QVERIFY(log.resize(qint64(505) << 20));
        log.close();
        const QString said = QStringLiteral("the log '%1' is too large to read (505.0 MiB).")
                                 .arg(folder.path(QStringLiteral("Calls.log")));
        // The same sentence is expected from the summary, the list of calls, the CSV and the
        // status. A change to its wording in one of them fails here.
        QCOMPARE(summaryReport(folder.dir(), QDate(2026, 12, 20)).error, said);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QCOMPARE(writeCallsList(folder.dir(), false, out).error, said);
        QCOMPARE(CallsCsv::ofLog(folder.dir()).error, said);
        QCOMPARE(MeterStatus::fromFiles(folder.dir(), true, QDateTime(QDate(2026, 12, 9), QTime(10, 0)), true).error,
                 said);
    }

    // A call charged by a tariff of one's own counts its units, not minutes.
    void aCallOnATariffOfOnesOwnCountsItsUnits()
    {
        AppFolder folder;
        // The call lasts 135 seconds and costs £1.40. Units of 20 seconds would make it 6.75,
        // charged as 7, at £0.20 each.
        folder.write(QStringLiteral("Calls.log"), logLine("09/12/2026", "10:00:34", "1.40"));
        // The tariff field is what turns "min charged" into "units charged"; the number itself
        // still comes from the minutes field. Spaces separate the fields of a record, so the one
        // inside the name is written as %20.
        folder.write(QStringLiteral("Calls.details"),
                     "start=2026-12-09T10:00:34+00:00 end=2026-12-09T10:02:49+00:00 seconds=135 minutes=7 "
                     "cost=1.4 tariff=Handset%20data\r\n");
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        writeCallsList(folder.dir(), false, out);
        QCOMPARE(QString::fromUtf8(out.data()),
                 QStringLiteral("09/12/2026 10:00:34\u201310:02:49  0:02:15  7 units charged  \u00a31.40\n"));
    }

    // Files dense with separators are read by their records: the call in
    // them is found, and a line of nothing but commas holds nothing to
    // leave out.
    void filesDenseWithSeparators()
    {
        // Each run of separators is 1,048,576 bytes long. A reader that made a field for each
        // comma or an entry for each empty line would build about a million of them to find one
        // call.
        AppFolder folder;
        folder.write(QStringLiteral("Calls.log"), QByteArray(1 << 20, ',') + "\r\n"
                                                      + logLine("09/12/2026", "10:00:34", "0.13") + "hand,made,,,\r\n"
                                                      + QByteArray(1 << 20, '\n'));
        folder.write(QStringLiteral("Calls.details"),
                     QByteArray(1 << 20, '\n')
                         + "start=2026-12-09T10:00:34+00:00 end=2026-12-09T10:02:49+00:00 seconds=135 minutes=3 "
                           "cost=0.13\r\n"
                         + QByteArray(1 << 20, '\n'));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        const CallsList list = writeCallsList(folder.dir(), false, out);
        QCOMPARE(QString::fromUtf8(out.data()),
                 QStringLiteral("09/12/2026 10:00:34\u201310:02:49  0:02:15  3 min charged  \u00a30.13\n"));
        // Just "hand,made,,," counts as left out. The line of commas and the empty lines hold no
        // text, so warning about them would tell the user of a loss that did not happen.
        QCOMPARE(list.leftOut, 1);
        const SummaryReport report = summaryReport(folder.dir(), QDate(2026, 12, 20));
        // 135 seconds are 2 whole minutes online, though the same call is listed as 3 minutes
        // charged: time online is cut down, and the charge comes from the record.
        QVERIFY2(report.text.contains(QStringLiteral("All calls: £0.13 (1 call), 2 min online\n")),
                 qPrintable(report.text));
        QCOMPARE(report.warning, QStringLiteral("1 line of the log is not a call and is left out."));
    }

    // Each call's record in a file too large to read: told, and the calls
    // are listed and summed with their lengths not known. The file is sparse.
    void recordsTooLargeAreTold()
    {
        AppFolder folder;
        folder.write(QStringLiteral("Calls.log"), logLine("09/12/2026", "10:00:34", "0.13"));
        QFile details(folder.path(QStringLiteral("Calls.details")));
        QVERIFY(details.open(QIODevice::WriteOnly));
        // One byte more than 1 GiB, which the message still gives as 1.0 GiB.
        QVERIFY(details.resize((qint64(1) << 30) + 1));
        details.close();
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        const CallsList list = writeCallsList(folder.dir(), false, out);
        QVERIFY2(list.recordsTooLarge.contains(QStringLiteral("Calls.details")), qPrintable(list.recordsTooLarge));
        QVERIFY(list.recordsTooLarge.contains(QStringLiteral("too large to read (1.0 GiB)")));
        QVERIFY(out.data().contains("length not known"));
        const SummaryReport report = summaryReport(folder.dir(), QDate(2026, 12, 20));
        // The list and the summary give the same words, and here they are a warning and not an
        // error. The log has the costs, so the totals hold without the records and the status
        // stays 0.
        QCOMPARE(report.warning, list.recordsTooLarge);
        QCOMPARE(report.status, 0);
    }

    // tolvane --status from the files, where no meter answers on the bus:
    // a hand-made folder for each state a panel can see.
    void theStatusFromTheFiles_data()
    {
        // The rows differ in whether a meter runs, whether an interface is set, and the age and
        // kind of the record in Calls.pending. Where the record counts towards the spend it adds
        // £0.45 to the log's £0.60, giving 1.05.
        QTest::addColumn<bool>("meterRunning");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("recordAge"); // seconds since the call's record was written; -1: none
        QTest::addColumn<bool>("running");  // the record's call is running, not owed to the log
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("state");
        // This bill month's spend: the log's £0.60, the calls owed to it and
        // a call a run left (the next start logs them), the running call.
        QTest::addColumn<QString>("spent");
        QTest::newRow("no meter") << false << QByteArray("[Connection]\nInterface=ppp0\n") << -1 << true
                                  << "not running"
                                  << "not running"
                                  << "0.6";
        QTest::newRow("idle") << true << QByteArray() << -1 << true << "idle"
                              << "idle"
                              << "0.6";
        // Without a call, the interface in the settings is what makes the state "waiting"; the row
        // above has none and is "idle".
        QTest::newRow("waiting") << true << QByteArray("[Connection]\nInterface=ppp0\n") << -1 << true
                                 << "waiting for ppp0"
                                 << "waiting"
                                 << "0.6";
        // The call began at 10:00:34 and the moment asked about is 10:12:40, so 12 minutes and 6
        // seconds have passed, told as 12.
        QTest::newRow("a call") << true << QByteArray("[Connection]\nInterface=ppp0\n") << 20 << true
                                << "£0.45, 12 min online"
                                << "call"
                                << "1.05";
        // A fresh record does not show a running call where no meter runs, but its cost still
        // belongs to the month.
        QTest::newRow("a record no meter keeps") << false << QByteArray() << 20 << true << "not running"
                                                 << "not running"
                                                 << "1.05";
        // At 600 seconds the record is too old to be the running meter's own call, where one 20
        // seconds old is taken as such. It then counts neither as a call nor in the spend.
        QTest::newRow("a record left for long") << true << QByteArray() << 600 << true << "idle"
                                                << "idle"
                                                << "0.6";
        // Stopped, and owed to a log that could not take it: no call runs.
        QTest::newRow("an owed call") << true << QByteArray() << 20 << false << "idle"
                                      << "idle"
                                      << "1.05";
    }
    // Builds the folder a row describes, asks for the status at a fixed moment and checks the line
    // and the JSON against each other's facts.
    void theStatusFromTheFiles()
    {
        QFETCH(bool, meterRunning);
        QFETCH(QByteArray, settings);
        QFETCH(int, recordAge);
        QFETCH(bool, running);
        QFETCH(QString, line);
        QFETCH(QString, state);
        QFETCH(QString, spent);
        AppFolder folder;
        folder.write(QStringLiteral("Calls.log"), logLine("01/12/2026", "09:00:00", "0.60"));
        // The limit is added just where the row has settings, so the rows without any also cover a
        // status with no limit.
        if (!settings.isEmpty())
            folder.write(QStringLiteral("Tolvane.ini"), settings + "[General]\nMonthlyLimit=25\n");
        const QDateTime now(QDate(2026, 12, 9), QTime(10, 12, 40));
        if (recordAge >= 0) {
            // Written as the meter writes it.
            const CallLog::Call call{QDate(2026, 12, 9), 10 * 3600 + 34, Money::fromTenThousandths(4500), {}};
            // The record goes through PendingCalls itself, so this test follows any change in how
            // the meter writes the file.
            PendingCalls record(folder.dir());
            record.load();
            if (running) {
                QVERIFY(record.keepRunning(call).ok);
            } else {
                // For an owed call the file begins with the call's log line and is loaded; then it
                // is kept again with no running call. It must still exist after that, because the
                // owed call is waiting in it.
                folder.write(QStringLiteral("Calls.pending"), CallLog::record(call));
                record.load();
                QVERIFY(record.keepRunning(std::nullopt).ok);
                QVERIFY(folder.exists(QStringLiteral("Calls.pending")));
            }
            QFile file(folder.path(QStringLiteral("Calls.pending")));
            // setFileTime() needs an open file, and ReadWrite opens it without emptying it as
            // WriteOnly would.
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The record's age is taken from the time the file was last modified, so that time is
            // set relative to the test's own "now" and not left at the machine's clock.
            QVERIFY(file.setFileTime(now.addSecs(-recordAge), QFileDevice::FileModificationTime));
        }
        const MeterStatus status = MeterStatus::fromFiles(folder.dir(), meterRunning, now, true);
        QCOMPARE(status.error, QString());
        QCOMPARE(status.line(now), line);
        const QJsonObject json = QJsonDocument::fromJson(status.json(now)).object();
        QCOMPARE(json.value("state").toString(), state);
        // The fields about a call are filled in the "call" state alone. In the other states the
        // cost and start read as empty text even where a record exists.
        const bool call = state == QLatin1String("call");
        QCOMPARE(json.value("started").toString(),
                 call ? isoTime(QDateTime(QDate(2026, 12, 9), QTime(10, 0, 34))) : QString());
        QCOMPARE(json.value("cost").toString(), call ? QStringLiteral("0.45") : QString());
        QCOMPARE(json.value("cost_shown").toString(), call ? QStringLiteral("£0.45") : QString());
        // toInt(-1) gives -1 where the value is no number, which tells "no call" apart from a call
        // in its first minute, whose value is 0.
        QCOMPARE(json.value("minutes_online").toInt(-1), call ? 12 : -1);
        QCOMPARE(json.value("waiting_for").toString(), state == QLatin1String("waiting") ? "ppp0" : QString());
        // Exact amounts are written without trailing zeros, so £0.60 is "0.6" here; the fields
        // ending in "_shown" have the form a person reads.
        QCOMPARE(json.value("month_spent").toString(), spent);
        QCOMPARE(json.value("monthly_limit").toString(), settings.isEmpty() ? QString() : QStringLiteral("25"));
        // The key is there even with no limit set, so a reader of the JSON can rely on finding it.
        QVERIFY(json.contains("monthly_limit_shown"));
    }

    // An interface named with a terminal's control codes (Linux takes such
    // a name) is shown, never run; the JSON escapes it its own way.
    void theStatusShowsControlCodesAsText()
    {
        AppFolder folder;
        folder.write(QStringLiteral("Tolvane.ini"), "[Connection]\nInterface=ppp\x1b[2J\n");
        const QDateTime now(QDate(2026, 12, 9), QTime(10, 0));
        const MeterStatus status = MeterStatus::fromFiles(folder.dir(), true, now, false);
        // The escape byte becomes four visible characters, a backslash, x, 1 and b. The rest of
        // the sequence is plain text already and stays as it is.
        QCOMPARE(status.line(now), QStringLiteral("waiting for ppp\\x1b[2J"));
        QVERIFY(status.json(now).contains("ppp\\u001b[2J"));
    }

    // Moments as the JSON and the bus give them: the offset always in digits.
    void momentsWithTheirOffset_data()
    {
        // The clock time is the same in each row and just the offset changes: the offset says
        // where the clock stood and must not shift the time. For UTC, Qt's own ISO format would
        // write "Z", where "+00:00" is wanted here.
        QTest::addColumn<int>("offset"); // seconds ahead of UTC
        QTest::addColumn<QString>("told");
        QTest::newRow("UTC") << 0 << "2026-12-09T10:00:34+00:00";
        QTest::newRow("summer time") << 3600 << "2026-12-09T10:00:34+01:00";
        // The minus sign covers hours and minutes together: 12,600 seconds behind is -03:30.
        // Dividing with rounding down would give -04 and a wrong remainder.
        QTest::newRow("behind, by half hours") << -(3 * 3600 + 1800) << "2026-12-09T10:00:34-03:30";
    }
    void momentsWithTheirOffset()
    {
        QFETCH(int, offset);
        QFETCH(QString, told);
        QCOMPARE(isoTime(QDateTime(QDate(2026, 12, 9), QTime(10, 0, 34), QTimeZone(offset))), told);
    }

    // Files that cannot be read: said, and the status says so (1).
    void theStatusWhereTheFilesCannotBeRead()
    {
        AppFolder folder;
        QVERIFY(folder.dir().mkdir(QStringLiteral("Calls.log")));
        const QDateTime now(QDate(2026, 12, 9), QTime(10, 0));
        // The last argument says whether the log is wanted for the month's spend. Without it the
        // log is not read, so an unreadable one is no error; with it the same folder gives one.
        QVERIFY(MeterStatus::fromFiles(folder.dir(), true, now, false).error.isEmpty());
        QVERIFY(MeterStatus::fromFiles(folder.dir(), true, now, true).error.contains(QStringLiteral("Calls.log")));
        QVERIFY(folder.dir().rmdir(QStringLiteral("Calls.log")));
        QVERIFY(folder.dir().mkdir(QStringLiteral("Tolvane.ini")));
        // The settings are needed in both cases, since they name the interface, so this fails even
        // where the log is not asked for.
        QVERIFY(MeterStatus::fromFiles(folder.dir(), true, now, false).error.contains(QStringLiteral("Tolvane.ini")));
    }

    // --calls: every call of the log, with its whole record where one has
    // its date, start time and cost; a record with no log line is never
    // listed, and a log line with none is a call whose length is not known.
    void everyCallWithItsWholeRecord()
    {
        // Three log lines and three records that match only in part: the call of 8 December has no
        // record, and the record of 11:00 has no log line.
        AppFolder folder;
        folder.write(QStringLiteral("Calls.log"), logLine("08/12/2026", "21:00:00", "0.13")
                                                      + logLine("09/12/2026", "10:00:34", "0.13")
                                                      + logLine("09/12/2026", "23:59:00", "0.07"));
        folder.write(
            QStringLiteral("Calls.details"),
            "start=2026-12-09T10:00:34+00:00 end=2026-12-09T10:02:49+00:00 seconds=135 minutes=3 cost=0.13 "
            "started_by=connection ended_by=hand interface=ppp9 received=100352 sent=50176\r\n"
            "start=2026-12-09T11:00:00+00:00 end=2026-12-09T11:01:00+00:00 seconds=60 minutes=1 cost=0.05\r\n"
            "start=2026-12-09T23:59:00+00:00 end=2026-12-10T00:01:30+00:00 seconds=150 minutes=2 cost=0.07\r\n");
        // The minutes charged are told apart from the length; a call across
        // midnight ends on its own day.
        const QString text = QString::fromUtf8(callsList(folder.dir(), false));
        // 100,352 / 1024 is 98 and 50,176 / 1024 is 49. The last call's end has its date written
        // because it differs from the start's. Its 150 seconds stand beside 2 minutes charged, as
        // the charge is taken from the record and not worked out from the length.
        QCOMPARE(text, QStringLiteral("08/12/2026 21:00:00  length not known  \u00a30.13\n"
                                      "09/12/2026 10:00:34\u201310:02:49  0:02:15  3 min charged  \u00a30.13  ppp9  "
                                      "98 KB in, 49 KB out\n"
                                      "09/12/2026 23:59:00\u201310/12/2026 00:01:30  0:02:30  2 min charged  "
                                      "\u00a30.07\n"));
        QJsonParseError error;
        const QJsonArray calls = QJsonDocument::fromJson(callsList(folder.dir(), true), &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(calls.size(), 3);
        // isNull() is false for a missing key, so this asks for "seconds" to be there with the
        // value null: an unknown length must not look like 0.
        QVERIFY(calls[0].toObject().value(QStringLiteral("seconds")).isNull());
        QCOMPARE(calls[0].toObject().value(QStringLiteral("start")).toString(),
                 isoTime(QDateTime(QDate(2026, 12, 8), QTime(21, 0))));
        const QJsonObject second = calls[1].toObject();
        // keys() comes back in alphabetical order, so the names are listed that way. "tariff" is
        // among them though this record has none: the names don't depend on what a call's record
        // holds.
        QCOMPARE(second.keys(),
                 (QStringList{"bytes_received", "bytes_sent", "cost", "cost_shown", "date", "end", "ended_by",
                              "interface", "minutes_charged", "seconds", "start", "started_by", "tariff"}));
        QCOMPARE(second.value(QStringLiteral("seconds")).toInteger(), 135);
        QCOMPARE(second.value(QStringLiteral("bytes_received")).toInteger(), 100352);
        QCOMPARE(second.value(QStringLiteral("started_by")).toString(), QStringLiteral("connection"));
    }

    // What a call carried, as a person reads it: to the nearest in units of
    // 1024, with a decimal from a megabyte up.
    void sizesAsAPersonReadsThem_data()
    {
        // The rows stand on both sides of each rounding step. 1535 / 1024 is just below 1.5 and
        // goes down, 1536 is 1.5 and goes up. 1.05 MB is 1,101,004.8 bytes, so 1,101,004 shows 1.0
        // and 1,101,005 shows 1.1.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("under a kilobyte") << qint64(1023) << "1023 bytes";
        QTest::newRow("a kilobyte exactly") << qint64(1024) << "1 KB";
        QTest::newRow("just under half way") << qint64(1535) << "1 KB";
        QTest::newRow("half way, up") << qint64(1536) << "2 KB";
        QTest::newRow("a megabyte and a half") << qint64(1572864) << "1.5 MB";
        QTest::newRow("just under 1.05 MB") << qint64(1101004) << "1.0 MB";
        QTest::newRow("1.05 MB, up") << qint64(1101005) << "1.1 MB";
        QTest::newRow("gigabytes") << (qint64(5) << 30) << "5.0 GB";
    }
    void sizesAsAPersonReadsThem()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        AppFolder folder;
        folder.write(QStringLiteral("Calls.log"), logLine("09/12/2026", "10:00:34", "0.13"));
        folder.write(QStringLiteral("Calls.details"),
                     "start=2026-12-09T10:00:34+00:00 end=2026-12-09T10:02:49+00:00 seconds=135 minutes=3 cost=0.13 "
                     "received="
                         + QByteArray::number(bytes) + " sent=2048\r\n");
        // Checks just the end of the line, after the two spaces that set the traffic apart; sent
        // is fixed at 2048 bytes, so the received size is all that varies.
        QVERIFY2(QString::fromUtf8(callsList(folder.dir(), false))
                     .endsWith(QStringLiteral("  ") + shown + QStringLiteral(" in, 2 KB out\n")),
                 callsList(folder.dir(), false).constData());
    }

    // A call with no record starts at its logged time where the clock was
    // then: on the day the clocks go forward, before and after the change.
    void aCallWithNoRecordOnTheDayTheClocksChange_data()
    {
        // In London the clocks go from 01:00 to 02:00 on 29 March 2026. Taking one offset for the
        // whole day, at midnight or at the present moment, would get one of the two rows wrong.
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<QString>("start");
        QTest::newRow("before, in winter time") << QByteArray("00:30:00") << "2026-03-29T00:30:00+00:00";
        QTest::newRow("after, in summer time") << QByteArray("10:00:00") << "2026-03-29T10:00:00+01:00";
    }
    void aCallWithNoRecordOnTheDayTheClocksChange()
    {
        QFETCH(QByteArray, time);
        QFETCH(QString, start);
        // A null value means TZ was not set, which differs from set but empty; that decides below
        // between removing the variable and writing it back.
        const QByteArray zoneBefore = qgetenv("TZ");
        qputenv("TZ", "Europe/London");
        AppFolder folder;
        folder.write(QStringLiteral("Calls.log"), logLine("29/03/2026", time.constData(), "0.13"));
        const QJsonArray calls = QJsonDocument::fromJson(callsList(folder.dir(), true)).array();
        // The zone is put back before the first check, because a QCOMPARE that fails returns at
        // once and would leave the later tests in London time.
        if (zoneBefore.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zoneBefore);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].toObject().value(QStringLiteral("start")).toString(), start);
    }

    // A name in a record is listed as it is, escaped where JSON asks,
    // however long, and with the control codes a terminal would obey
    // written out in the text; a log line that is not a call is passed over.
    void namesInTheListAsTheyAre_data()
    {
        // The same name is expected in two forms: unchanged once the JSON is parsed, and with its
        // control codes spelled out in the text. Quotes and backslashes are no danger to a
        // terminal and stay as they are in the text.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("listed"); // in the text; empty: as it is
        QTest::newRow("quotes, a backslash and a tab") << QByteArray("a\"b\\c\td") << QByteArray("a\"b\\c\\x09d");
        QTest::newRow("beyond ASCII, then a quote") << QByteArray("r\xc3\xa9seau\"1") << QByteArray();
        // 3 MiB in one name, so that it can't fit in one piece and must be written out across
        // several.
        QTest::newRow("longer than the list's buffer") << QByteArray(3 << 20, 'x') << QByteArray();
        QTest::newRow("a screen cleared") << QByteArray("ppp\x1b[2J") << QByteArray("ppp\\x1b[2J");
        QTest::newRow("the window's title set") << QByteArray("\x1b]0;owned\x07") << QByteArray("\\x1b]0;owned\\x07");
        // C2 9B is the UTF-8 form of U+009B, which a terminal may obey as it would ESC and "["
        // together. The literal is split because "2" is a hex digit and would otherwise be read as
        // part of the escape before it.
        QTest::newRow("a one-byte escape, beyond ASCII") << QByteArray("\xc3\xa9\xc2\x9b"
                                                                       "2J\x7f")
                                                         << QByteArray("\xc3\xa9\\x9b"
                                                                       "2J\\x7f");
    }
    void namesInTheListAsTheyAre()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, listed);
        AppFolder folder;
        folder.write(QStringLiteral("Calls.log"), "not a call\r\n" + logLine("09/12/2026", "10:00:34", "0.13"));
        folder.write(QStringLiteral("Calls.details"),
                     "start=2026-12-09T10:00:34+00:00 end=2026-12-09T10:02:49+00:00 seconds=135 minutes=3 cost=0.13 "
                     "interface="
                         + name + "\r\n");
        QJsonParseError error;
        const QJsonArray calls = QJsonDocument::fromJson(callsList(folder.dir(), true), &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(calls.size(), 1);
        // Comparing the parsed value shows that the escaping can be undone exactly, with nothing
        // cut or replaced.
        QCOMPARE(calls[0].toObject().value(QStringLiteral("interface")).toString(), QString::fromUtf8(name));
        const QByteArray text = callsList(folder.dir(), false);
        QVERIFY2(text.endsWith("\u00a30.13  " + (listed.isEmpty() ? name : listed) + "\n"), text.right(60).constData());
        // The line left out is counted, as --summary counts it.
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QCOMPARE(writeCallsList(folder.dir(), false, out).leftOut, 1);
    }

    // --summary --json: the same figures with stable names, exact and as shown.
    void theSummaryAsJson()
    {
        // Uses the bill month from the 15th, so the JSON must show both days of a month that
        // crosses the year, while "this_year" stays the calendar year 2026 and holds both calls.
        AppFolder folder;
        folder.write(QStringLiteral("Calls.log"), logLine("14/12/2026", "10:00:00", "0.13") + "damaged\r\n"
                                                      + logLine("15/12/2026", "10:00:00", "0.09"));
        folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=0.11\n[Bill]\nFirstDay=15\n");
        const SummaryReport report = summaryReport(folder.dir(), QDate(2026, 12, 20));
        QCOMPARE(report.status, 2);
        const QJsonObject json = QJsonDocument::fromJson(report.json).object();
        const QJsonObject month = json.value("this_month").toObject();
        QCOMPARE(month.value("first_day").toString(), QStringLiteral("2026-12-15"));
        QCOMPARE(month.value("last_day").toString(), QStringLiteral("2027-01-14"));
        QCOMPARE(month.value("spent").toString(), QStringLiteral("0.09"));
        QCOMPARE(month.value("spent_shown").toString(), QStringLiteral("£0.09"));
        QCOMPARE(month.value("calls").toInt(), 1);
        QCOMPARE(json.value("last_month").toObject().value("spent").toString(), QStringLiteral("0.13"));
        QCOMPARE(json.value("this_year").toObject().value("year").toInt(), 2026);
        QCOMPARE(json.value("all_calls").toObject().value("calls").toInt(), 2);
        QCOMPARE(json.value("estimate_shown").toString(), QStringLiteral("£0.47"));
        QCOMPARE(json.value("monthly_limit").toObject().value("amount").toString(), QStringLiteral("0.11"));
        // 0.09 / 0.11 is 81.8 %, cut down to 81 as in the text. It is past 80, which is why the
        // status above is 2.
        QCOMPARE(json.value("monthly_limit").toObject().value("percent_spent").toInt(), 81);
        QCOMPARE(json.value("lines_left_out").toInt(), 1);
    }

    // --top-up: an amount and a day as the user writes them; nothing is
    // recorded where either is not one, and a file that is not the user's
    // own is never written.
    void aTopUpFromTheCommandLine_data()
    {
        // Status 0 means recorded, 2 that the amount or the day was refused, and 1 that the file
        // could not be written. The texts are compared from their start, so a row may give just
        // the beginning of a long message.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("expires");
        QTest::addColumn<bool>("aLink");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("with an expiry") << "20"
                                        << "2027-06-15" << false << 0
                                        << "Topped up £20.00, to be spent by 15 Jun 2027.\nPrepaid balance: £20.00 "
                                           "left (£20.00 of it to be spent by 15 Jun 2027)\n  £20.00 topped up on 9 "
                                           "Dec 2026, to be spent by 15 Jun 2027: £0.00 spent, £20.00 left\n";
        // The pound sign may be written or left out, and "7.5" is taken as £7.50. An empty day
        // means that the top-up does not expire.
        QTest::newRow("never expiring") << "£7.5"
                                        << "" << false << 0
                                        << "Topped up £7.50, with no expiry.\nPrepaid balance: £7.50 left\n  £7.50 "
                                           "topped up on 9 Dec 2026, no expiry: £0.00 spent, £7.50 left\n";
        // The day given is the last one on which the money can be spent, so today is still
        // accepted; the row for 8 December, a day earlier, is refused.
        QTest::newRow("its last day today") << "1"
                                            << "2026-12-09" << false << 0 << "Topped up £1.00";
        QTest::newRow("too many decimals") << "5.555"
                                           << "" << false << 2
                                           << "'5.555' is not an amount: write a number above 0 with at most 2 "
                                              "decimals, such as 20.00. No top-up was recorded.";
        QTest::newRow("a day already past") << "5"
                                            << "2026-12-08" << false << 2
                                            << "2026-12-08 is already past: a top-up that has expired cannot be "
                                               "spent. No top-up was recorded.";
        QTest::newRow("a day not written as asked")
            << "5"
            << "15/06/2027" << false << 2 << "'15/06/2027' is not a day: write it as YYYY-MM-DD";
        QTest::newRow("the file a link") << "5"
                                         << "" << true << 1 << "The top-up could not be recorded in";
    }
    void aTopUpFromTheCommandLine()
    {
        QFETCH(QString, amount);
        QFETCH(QString, expires);
        QFETCH(bool, aLink);
        QFETCH(int, status);
        QFETCH(QString, said);
        AppFolder folder;
        QTemporaryDir elsewhere;
        const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("other"));
        // On Unix QFile::link() makes a symbolic link, so TopUps.txt leads to an empty file in
        // another folder. Writing through it would change a file the folder does not own.
        if (aLink) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QVERIFY(QFile::link(target, folder.path(QStringLiteral("TopUps.txt"))));
        }
        const TopUpReport report = topUp(folder.dir(), amount, expires, QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
        QCOMPARE(report.status, status);
        QVERIFY2((status == 0 ? report.text : report.error).startsWith(said),
                 qPrintable(status == 0 ? report.text : report.error));
        // With a link, the file it leads to must still be empty. Otherwise TopUps.txt exists
        // exactly where the top-up was recorded: a refused amount or day leaves not even an empty
        // file behind.
        if (aLink)
            QCOMPARE(QFileInfo(target).size(), 0);
        else
            QCOMPARE(folder.exists(QStringLiteral("TopUps.txt")), status == 0);
    }

    // The balance in each report: --summary and its JSON, --top-ups and
    // its JSON, and --status (the running call taken from it).
    void theBalanceInEachReport()
    {
        // Three calls and three top-ups, where what is left depends on the order in time of both
        // and on the day the first top-up expires.
        AppFolder folder;
        folder.write(QStringLiteral("Calls.log"), logLine("01/12/2026", "09:00:00", "9.00")
                                                      + logLine("03/12/2026", "09:00:00", "6.50")
                                                      + logLine("08/12/2026", "09:00:00", "1.20"));
        folder.write(QStringLiteral("TopUps.txt"), "added=2026-12-02T10:00:00+00:00 amount=5 expires=2026-12-07\r\n"
                                                   "added=2026-12-02T11:00:00+00:00 amount=10\r\n"
                                                   "added=2026-12-05T11:00:00+00:00 amount=20 expires=2027-03-01\r\n");
        // The first call was before any top-up; the second takes £5 from the
        // first and £1.50 from the second; the third, after the first
        // expired, £1.20 from the second.
        const SummaryReport summary = summaryReport(folder.dir(), QDate(2026, 12, 9));
        // £10.00 less £1.50 and £1.20 leaves £7.30, and with the untouched £20.00 that makes
        // £27.30. The call of 8 December is taken from the second top-up, the older one, though
        // the third is the one that expires.
        QVERIFY2(summary.text.endsWith(
                     "Prepaid balance: £27.30 left (£20.00 of it to be spent by 1 Mar 2027)\n"
                     "  £5.00 topped up on 2 Dec 2026, expired after 7 Dec 2026: £5.00 spent, £0.00 left\n"
                     "  £10.00 topped up on 2 Dec 2026, no expiry: £2.70 spent, £7.30 left\n"
                     "  £20.00 topped up on 5 Dec 2026, to be spent by 1 Mar 2027: £0.00 spent, £20.00 left\n"),
                 qPrintable(summary.text));
        const QJsonObject prepaid = QJsonDocument::fromJson(summary.json).object().value("prepaid").toObject();
        QCOMPARE(prepaid.value("left").toString(), QStringLiteral("27.3"));
        QCOMPARE(prepaid.value("next_expiry").toString(), QStringLiteral("2027-03-01"));
        // The amount that goes with next_expiry: what is still left of the top-up expiring on that
        // day, not the whole balance.
        QCOMPARE(prepaid.value("expiring").toString(), QStringLiteral("20"));
        const QJsonArray topUps = prepaid.value("top_ups").toArray();
        QCOMPARE(topUps.size(), 3);
        QCOMPARE(topUps[0].toObject().value("expired").toBool(), true);
        QCOMPARE(topUps[1].toObject().value("spent").toString(), QStringLiteral("2.7"));
        QCOMPARE(topUps[2].toObject().value("added").toString(), QStringLiteral("2026-12-05T11:00:00+00:00"));
        const SummaryReport listed = topUpsReport(folder.dir(), QDate(2026, 12, 9));
        // The list of top-ups is the same text that closes the summary, and its JSON the same
        // object as "prepaid", so both options tell one balance.
        QVERIFY(summary.text.endsWith(listed.text));
        QCOMPARE(QJsonDocument::fromJson(listed.json).object(), prepaid);
        // A call running since 10:00:34 at £0.45 is taken from it too.
        const CallLog::Call call{QDate(2026, 12, 9), 10 * 3600 + 34, Money::fromTenThousandths(4500), {}};
        PendingCalls record(folder.dir());
        record.load();
        QVERIFY(record.keepRunning(call).ok);
        const QDateTime now(QDate(2026, 12, 9), QTime(10, 12, 40));
        const MeterStatus status = MeterStatus::fromFiles(folder.dir(), true, now, false);
        // £27.30 less the running £0.45 is £26.85. The call is not in the log yet, so leaving it
        // out would show more than the user has.
        QCOMPARE(status.line(now), QStringLiteral("£0.45, 12 min online; £26.85 prepaid left"));
        const QJsonObject json = QJsonDocument::fromJson(status.json(now)).object();
        QCOMPARE(json.value("balance_left").toString(), QStringLiteral("26.85"));
        QCOMPARE(json.value("balance_left_shown").toString(), QStringLiteral("£26.85"));
        QCOMPARE(json.value("balance_next_expiry").toString(), QStringLiteral("2027-03-01"));
        // Still 20 with the call running, because its cost comes out of the older top-up without
        // an expiry.
        QCOMPARE(json.value("balance_expiring").toString(), QStringLiteral("20"));
        // None recorded: nothing said of it.
        AppFolder none;
        // Each report says "none" in its own way: the summary has no "prepaid" key, the list of
        // top-ups is a bare null, and the status keeps its key with the value null.
        QVERIFY(!summaryReport(none.dir(), QDate(2026, 12, 9)).json.contains("prepaid"));
        QCOMPARE(topUpsReport(none.dir(), QDate(2026, 12, 9)).json, QByteArray("null\n"));
        QVERIFY(QJsonDocument::fromJson(MeterStatus::fromFiles(none.dir(), true, now, false).json(now))
                    .object()
                    .value("balance_left")
                    .isNull());
    }

    // An export never takes the place of the program or of a file Tolvane
    // keeps, whatever name, case, relative path, link or second name leads
    // to it; it says so and leaves the file whole. A file of the user's own
    // is written.
    void anExportNeverReplacesTolvanesOwn_data()
    {
        // Rows that name a plain file use it as the target as it stands; the others are marks that
        // the test turns into a path, a link or a renamed file. A refusal names the file by
        // Tolvane's own spelling, whatever way led to it.
        QTest::addColumn<QString>("target"); // in the folder, or "program"
        QTest::addColumn<QString>("told");   // empty: written
        QTest::newRow("the log") << "Calls.log"
                                 << "Tolvane's own file 'Calls.log'";
        QTest::newRow("the log, relative") << "relative Calls.log"
                                           << "Tolvane's own file 'Calls.log'";
        QTest::newRow("the log through a linked folder") << "linked folder"
                                                         << "Tolvane's own file 'Calls.log'";
        QTest::newRow("the log by a second name") << "hard link"
                                                  << "Tolvane's own file 'Calls.log'";
        QTest::newRow("the rates, in other letters") << "phonerates.txt"
                                                     << "Tolvane's own file 'PhoneRates.Txt'";
        QTest::newRow("the settings") << "Tolvane.ini"
                                      << "Tolvane's own file 'Tolvane.ini'";
        QTest::newRow("the running call's record") << "Calls.pending"
                                                   << "Tolvane's own file 'Calls.pending'";
        QTest::newRow("a record set aside") << "Calls.pending.unreadable"
                                            << "Tolvane's own file 'Calls.pending'";
        QTest::newRow("the lock") << ".tolvane.lock"
                                  << "Tolvane's own file '.tolvane.lock'";
        QTest::newRow("the log before it exists") << "new Calls.log"
                                                  << "Tolvane's own file 'Calls.log'";
        QTest::newRow("the program") << "program"
                                     << "is the Tolvane program itself";
        // A system-wide install keeps its rates beside the program, with
        // the user's files elsewhere.
        QTest::newRow("the rates beside the program") << "beside the program"
                                                      << "Tolvane's own file 'PhoneRates.Txt'";
        QTest::newRow("a file of the user's") << "calls.csv"
                                              << "";
        // Named like the log, but no file of Tolvane's.
        QTest::newRow("Calls.log.csv") << "Calls.log.csv"
                                       << "";
    }
    // Sets up the path a row describes, exports to it and makes sure that a refused export has
    // left the file behind that path as it was.
    void anExportNeverReplacesTolvanesOwn()
    {
        QFETCH(QString, target);
        QFETCH(QString, told);
        AppFolder folder;
        const QByteArray log = logLine("14/12/2026", "10:00:00", "0.13");
        folder.write(QStringLiteral("Calls.log"), log);
        // Each gets the same short content, so a write to any of them would show in the comparison
        // of bytes.
        for (const char *name : {"PhoneRates.Txt", "Tolvane.ini", "Calls.pending", ".tolvane.lock",
                                 "Calls.pending.unreadable", "calls.csv"})
            folder.write(QString::fromLatin1(name), "mine\r\n");
        QTemporaryDir elsewhere;
        QString path = folder.path(target);
        // The file that must stay whole. It differs from the path given to the export where that
        // path is just another way to reach the log.
        QString checked = path;
        if (target == QLatin1String("relative Calls.log")) {
            // A relative path is resolved against the process's current folder, so that has to be
            // the test's folder first.
            QDir::setCurrent(folder.dir().path());
            path = QStringLiteral("./Calls.log");
            checked = folder.path(QStringLiteral("Calls.log"));
        } else if (target == QLatin1String("linked folder")) {
            QVERIFY(QFile::link(folder.dir().path(), elsewhere.filePath(QStringLiteral("linked"))));
            path = elsewhere.filePath(QStringLiteral("linked/Calls.log"));
            checked = folder.path(QStringLiteral("Calls.log"));
        } else if (target == QLatin1String("hard link")) {
            path = elsewhere.filePath(QStringLiteral("calls-copy.csv"));
            // A hard link is a second name for the same file, in another folder and with nothing
            // in its path that leads back to the log. Comparing names or resolved paths can't find
            // it; the identity of the file can. The system call is used because QFile::link()
            // makes symbolic links.
            QVERIFY(::link(QFile::encodeName(folder.path(QStringLiteral("Calls.log"))).constData(),
                           QFile::encodeName(path).constData())
                    == 0);
            checked = folder.path(QStringLiteral("Calls.log"));
        } else if (target == QLatin1String("phonerates.txt")) {
            // Just the lower-case spelling is left on disk, so it must be refused by a comparison
            // that ignores case and not by finding PhoneRates.Txt itself.
            QVERIFY(QFile::rename(folder.path(QStringLiteral("PhoneRates.Txt")), path));
        } else if (target == QLatin1String("new Calls.log")) {
            // No log is left in the folder, yet its name in other letters must still be refused: a
            // CSV there would be read as the log at the next start.
            QVERIFY(QFile::rename(folder.path(QStringLiteral("Calls.log")), folder.path(QStringLiteral("old.log"))));
            path = folder.path(QStringLiteral("calls.LOG"));
            checked = path;
        } else if (target == QLatin1String("program")) {
            // The running test is "the program" here, so a check that failed would overwrite its
            // own executable.
            path = QCoreApplication::applicationFilePath();
            checked = path;
        } else if (target == QLatin1String("beside the program")) {
            path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("PhoneRates.Txt"));
            checked = path;
            QFile rates(path);
            QVERIFY(rates.open(QIODevice::WriteOnly) && rates.write("0.04\r\n0.015\r\n0.01\r\n") > 0);
        }
        // A failed check returns from the function early; the guard still removes the rates file
        // then, so it does not stay beside the test program for later runs.
        const auto removeBeside = qScopeGuard([&] {
            if (target == QLatin1String("beside the program"))
                QFile::remove(checked);
        });
        QFile before(checked);
        // Stays null if there was no file to open, which the last check uses to tell "not there"
        // from "there with content".
        const QByteArray bytes = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
        // Asks for the most permissive kind of replacing, to show that not even this opens the way
        // to Tolvane's own files.
        const CallsCsv::OfLog exported = CallsCsv::exportLog(folder.dir(), path, CallsCsv::Replace::Any);
        if (told.isEmpty()) {
            QVERIFY2(exported.ok, qPrintable(exported.error));
            // Looks for the CSV's header in the file itself, so a success that wrote nothing, or
            // wrote elsewhere, would fail here.
            QVERIFY(folder.read(target).startsWith(CallsCsv::header()));
            return;
        }
        QVERIFY(!exported.ok);
        QVERIFY2(exported.error.contains(told), qPrintable(exported.error));
        QFile after(checked);
        QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), bytes);
        // The file exists after the refusal just if it did before, so a refused export must not
        // leave an empty new file either.
        QCOMPARE(QFileInfo::exists(checked), !bytes.isNull());
    }

    // A CSV into a folder that is not there says which folder is missing.
    void anExportIntoAFolderThatIsNotThereSaysSo()
    {
        AppFolder folder;
        folder.write(QStringLiteral("Calls.log"), logLine("09/12/2026", "10:00:34", "0.13"));
        const QString missing = folder.path(QStringLiteral("no such folder"));
        const CallsCsv::OfLog exported =
            CallsCsv::exportLog(folder.dir(), missing + QStringLiteral("/calls.csv"), CallsCsv::Replace::OnlyCsv);
        // The message ends with the folder and not with the CSV's full path, which tells the user
        // which part of the path to correct.
        QVERIFY(!exported.ok);
        QVERIFY2(exported.error.endsWith(QStringLiteral("the folder '%1' is not there.").arg(missing)),
                 qPrintable(exported.error));
    }

    // Unasked (no --force), an export replaces only a CSV it wrote: never a
    // program or another copy's log, which it would otherwise ruin.
    void anExportReplacesOnlyItsOwnCsvUnasked_data()
    {
        // Two rows are replaced or created and three refused. The rows "text" and "program" have
        // the same bytes and differ in the permission to run, so they show that the two refusals
        // have different grounds.
        QTest::addColumn<QString>("there"); // what stands at the target
        QTest::addColumn<QString>("told");  // empty: replaced
        QTest::newRow("nothing") << ""
                                 << "";
        QTest::newRow("a CSV of Tolvane's") << "csv"
                                            << "";
        QTest::newRow("another copy's log") << "log"
                                            << "is not a CSV that Tolvane wrote";
        QTest::newRow("a text of the user's") << "text"
                                              << "is not a CSV that Tolvane wrote";
        QTest::newRow("a program") << "program"
                                   << "is a program";
    }
    void anExportReplacesOnlyItsOwnCsvUnasked()
    {
        QFETCH(QString, there);
        QFETCH(QString, told);
        AppFolder folder;
        folder.write(QStringLiteral("Calls.log"), logLine("14/12/2026", "10:00:00", "0.13"));
        QTemporaryDir elsewhere;
        // The name has no .csv ending in any row, so it can't be what tells a CSV of Tolvane's
        // from another file; the content has to.
        const QString path = elsewhere.filePath(QStringLiteral("target"));
        QFile file(path);
        if (!there.isEmpty()) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A genuine CSV is the header with a row below it. The last literal is split because
            // the E of "ELF" is a hex digit and would be taken into the escape.
            file.write(there == QLatin1String("csv")   ? CallsCsv::header() + "2026-01-01,10:00:00,0.05\r\n"
                       : there == QLatin1String("log") ? logLine("01/01/2026", "10:00:00", "9.99")
                                                       : QByteArray("\x7f"
                                                                    "ELF or a letter\n"));
            file.close();
            // Set after the file is closed and full, so nothing but the permission sets this row
            // apart from the plain text.
            if (there == QLatin1String("program"))
                QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        }
        const QByteArray before = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        const CallsCsv::OfLog exported = CallsCsv::exportLog(folder.dir(), path, CallsCsv::Replace::OnlyCsv);
        // Opened afresh by its path, so it reads what stands there now even if the export put a
        // new file in place of the old one. For the row "nothing" this also proves that a file was
        // made.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        file.close();
        if (told.isEmpty()) {
            QVERIFY2(exported.ok, qPrintable(exported.error));
            QVERIFY(after.startsWith(CallsCsv::header()));
            return;
        }
        QVERIFY(!exported.ok);
        QVERIFY2(exported.error.contains(told), qPrintable(exported.error));
        // A refusal must come before any writing: the old content is still there to the byte.
        QCOMPARE(after, before);
        // Said so, it replaces them all the same.
        QVERIFY(CallsCsv::exportLog(folder.dir(), path, CallsCsv::Replace::Any).ok);
    }
};

// Runs with a QCoreApplication and no window system, so these tests need no display. The
// application object is also what gives the path of the program used above.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
