#include "calllog/calldetails.h"
#include "foundations/clockvalues.h"
#include "foundations/ui.h"
#include "mainwindowfixture.h"
#include "sessionparts.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

namespace {

QString text(frmTolvane &w, const char *label)
{
    return w.findChild<QLabel *>(QLatin1String(label))->text();
}

const QDate Wednesday(2026, 12, 9);
const QDate Friday(2026, 12, 11);
const QDate Saturday(2026, 12, 12);

} // namespace

class TestFrmTolvane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Gui::setUpApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void startsIdleWithTheClockShown()
    {
        MainWindowFixture f;
        f.clock.set(Wednesday, 9, 30, 15);
        frmTolvane &w = f.open(); // with the usual rates: 4p by day, 1.5p evenings, 1p weekends
        QCOMPARE(w.windowTitle(), QStringLiteral("Tolvane"));
        QCOMPARE(text(w, "lblStart"), QStringLiteral("00:00:00"));
        QCOMPARE(text(w, "lblTimeOnline"), QStringLiteral("00:00:00"));
        QCOMPARE(text(w, "lblTimeNow"), QStringLiteral("09:30:15"));
        QCOMPARE(text(w, "lblRate"), QStringLiteral("£0.04"));
        // The cost is already £0.05 but the label keeps its first text.
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.00"));
        QCOMPARE(w.session().meter().cost(), pounds("0.05"));
        QVERIFY(w.cmdStart->isEnabled());
        QVERIFY(!w.cmdStop->isEnabled());
        QVERIFY(!secondTimer(w.session())->isActive());
        QVERIFY(f.boxes.shown.isEmpty());
    }

    void withoutRatesTheRateReadsZero()
    {
        MainWindowFixture f("0\r\n0\r\n0\r\n");
        frmTolvane &w = f.open();
        QCOMPARE(text(w, "lblRate"), QStringLiteral("£0"));
    }

    void theTimerIsPreciseAndRunsOnlyDuringACall()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        QCOMPARE(secondTimer(w.session())->timerType(), Qt::PreciseTimer);
        f.start();
        QVERIFY(secondTimer(w.session())->isActive());
        QVERIFY(!w.cmdStart->isEnabled());
        QVERIFY(w.cmdStop->isEnabled());
        w.session().stop();
        QVERIFY(!secondTimer(w.session())->isActive());
        QVERIFY(w.cmdStart->isEnabled());
        QVERIFY(!w.cmdStop->isEnabled());
    }

    // The real timer on the real clock, with a minute shortened to a fifth
    // of a second: its ticks charge the minutes and show the time online.
    void theTimersDriveTheMeter()
    {
        AppFolder folder;
        folder.write(QStringLiteral("PhoneRates.Txt"), "0.04,0.04,0.04\r\n"); // one rate at any hour
        SystemClock clock;
        RecordingMessageBoxes boxes;
        CallSession session(clock, folder.dir());
        frmTolvane w(session, boxes);
        w.startUp(StartUpReport::begin(session), false);
        w.session().setMinuteLength(200);
        w.session().start();
        // Out of sight, the timer fires at the end of each (short) minute.
        QTRY_COMPARE_WITH_TIMEOUT(text(w, "lblCosts"), QStringLiteral("£0.13"), LongWait);
        QTRY_COMPARE_WITH_TIMEOUT(text(w, "lblTimeOnline"), QStringLiteral("00:00:01"), LongWait);
    }

    // A tariff in another currency: every figure of the window, and the
    // minimised title, in it from the start.
    void aTariffInAnotherCurrencyIsShownInIt()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Tariff.ini"),
                       "[Tariff]\nCurrency = \xe2\x82\xac\nConnection = 0.10\nPrice = 0.20\n");
        f.clock.set(Wednesday, 9, 30, 15);
        frmTolvane &w = f.open();
        QCOMPARE(text(w, "lblRate"), QStringLiteral("€0.2"));
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("€0.00"));
        w.session().start();
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("€0.1"));
        f.run(60);
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("€0.3"));
        w.showMinimized();
        QTRY_COMPARE(w.windowTitle(), QStringLiteral("€0.3"));
    }

    void chargesEachMinuteAtTheRateInForce()
    {
        MainWindowFixture f;
        frmTolvane &w = f.startCall(Wednesday, 10, 0, 0);
        QCOMPARE(text(w, "lblStart"), QStringLiteral("10:00:00"));
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.05"));
        f.run(59);
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.05"));
        QCOMPARE(text(w, "lblTimeOnline"), QStringLiteral("00:00:59"));
        f.run(1);
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.09"));
        f.run(60);
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.13"));
        QCOMPARE(w.session().meter().cost(), pounds("0.13"));
        QCOMPARE(text(w, "lblTimeNow"), QStringLiteral("10:02:00"));
        QCOMPARE(text(w, "lblTimeOnline"), QStringLiteral("00:02:00"));
    }

    void theMinuteInWhichTheBandChangesIsChargedAtTheNewRate()
    {
        MainWindowFixture f;
        frmTolvane &w = f.startCall(Wednesday, 17, 59, 30);
        f.run(60); // ends 18:00:30
        QCOMPARE(w.session().meter().cost(), pounds("0.065"));
        QCOMPARE(text(w, "lblRate"), QStringLiteral("£0.015"));
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.065"));
    }

    void intoTheWeekendAcrossMidnight()
    {
        MainWindowFixture f;
        frmTolvane &w = f.startCall(Friday, 23, 59, 30);
        f.run(40);
        QCOMPARE(text(w, "lblStart"), QStringLiteral("23:59:30"));
        QCOMPARE(text(w, "lblTimeNow"), QStringLiteral("00:00:10"));
        QCOMPARE(text(w, "lblTimeOnline"), QStringLiteral("00:00:40"));
        f.run(20);
        QCOMPARE(w.session().meter().cost(), pounds("0.06")); // the first minute ended on Saturday
        QCOMPARE(text(w, "lblRate"), QStringLiteral("£0.01"));
    }

    void aCallLongerThanADayShowsTimeOnlineModuloADay()
    {
        MainWindowFixture f;
        frmTolvane &w = f.startCall(Wednesday, 10, 0, 0);
        for (int i = 0; i < 25 * 60; ++i) {
            f.clock.advance(60);
            w.session().tick();
        }
        QCOMPARE(text(w, "lblTimeOnline"), QStringLiteral("01:00:00"));
        QCOMPARE(text(w, "lblStart"), QStringLiteral("10:00:00"));
    }

    // A tick that comes late (a stall, or the timer's clock having stopped
    // while the machine slept) shows what it finds, and the next one comes
    // back onto the seconds counted from Start.
    void aLateTickBringsTheTimerBackOntoTheSecondsFromStart()
    {
        MainWindowFixture f;
        frmTolvane &w = f.startCall(Wednesday, 17, 58, 30);
        w.show();
        f.clock.advanceMs(190'300);
        w.session().tick();
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.12"));
        QCOMPARE(text(w, "lblTimeOnline"), QStringLiteral("00:03:10"));
        QCOMPARE(secondTimer(w.session())->interval(), 700);
        f.clock.advanceMs(700);
        w.session().tick();
        QCOMPARE(secondTimer(w.session())->interval(), 1000);
        QVERIFY(secondTimer(w.session())->isActive());
    }

    // Calls through the things a real clock does. Time Online is the real
    // time since Start, every minute is charged once at the rate in force
    // when it ended (on the wall clock), and the log keeps the wall-clock
    // date and start time. The clock is London's: summer time ended on
    // 25 October 2026 (02:00 BST became 01:00 GMT) and begins on 28 March
    // 2027 (01:00 GMT becomes 02:00 BST).
    void clockEvents_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("before"); // seconds metered before the event
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("amount"); // seconds the event moves the clock
        QTest::addColumn<int>("after");  // seconds metered after it
        QTest::addColumn<QString>("timeOnline");
        QTest::addColumn<QString>("costs");
        QTest::addColumn<QByteArray>("logged");
        const auto at = [](QDate date, int h, int m, int s) { return QDateTime(date, QTime(h, m, s)); };
        QTest::newRow("summer time ends") << at(QDate(2026, 10, 25), 1, 58, 30) << 200 << "" << 0 << 0 << "00:03:20"
                                          << "£0.08" << logLine("25/10/2026", "01:58:30", "0.08");
        QTest::newRow("summer time begins") << at(QDate(2027, 3, 28), 0, 58, 30) << 200 << "" << 0 << 0 << "00:03:20"
                                            << "£0.08" << logLine("28/03/2027", "00:58:30", "0.08");
        QTest::newRow("wall clock stepped +1 h") << at(Wednesday, 10, 0, 0) << 90 << "step" << 3600 << 90 << "00:03:00"
                                                 << "£0.17" << logLine("09/12/2026", "10:00:00", "0.17");
        QTest::newRow("wall clock stepped -1 h")
            << at(Wednesday, 10, 30, 0) << 90 << "step" << -3600 << 90 << "00:03:00"
            << "£0.17" << logLine("09/12/2026", "10:30:00", "0.17");
        QTest::newRow("midnight") << at(Friday, 23, 59, 30) << 100 << "" << 0 << 0 << "00:01:40"
                                  << "£0.06" << logLine("11/12/2026", "23:59:30", "0.06");
        // Asleep: no timer fires, and the first second's tick after waking
        // charges every minute slept through.
        QTest::newRow("10 minutes asleep") << at(Wednesday, 10, 0, 0) << 30 << "sleep" << 600 << 2 << "00:10:32"
                                           << "£0.45" << logLine("09/12/2026", "10:00:00", "0.45");
        // 17:56 to 17:59 at the day rate, 18:00 to 18:05 at the evening rate.
        QTest::newRow("asleep across 18:00") << at(Wednesday, 17, 55, 0) << 30 << "sleep" << 600 << 1 << "00:10:31"
                                             << "£0.3" << logLine("09/12/2026", "17:55:00", "0.30");
        // 23:56 to 23:59 on Friday evening, 00:00 to 00:05 on Saturday.
        QTest::newRow("asleep into Saturday") << at(Friday, 23, 55, 0) << 30 << "sleep" << 600 << 2 << "00:10:32"
                                              << "£0.17" << logLine("11/12/2026", "23:55:00", "0.17");
    }
    void clockEvents()
    {
        QFETCH(QDateTime, start);
        QFETCH(int, before);
        QFETCH(QString, event);
        QFETCH(int, amount);
        QFETCH(int, after);
        QFETCH(QString, timeOnline);
        QFETCH(QString, costs);
        QFETCH(QByteArray, logged);
        MainWindowFixture f;
        frmTolvane &w = f.startCall(start.date(), start.time().hour(), start.time().minute(), start.time().second());
        f.run(before);
        if (event == QLatin1String("step"))
            f.clock.step(amount);
        else if (event == QLatin1String("sleep"))
            f.clock.sleep(amount);
        f.run(after);
        QCOMPARE(text(w, "lblTimeOnline"), timeOnline);
        QCOMPARE(text(w, "lblCosts"), costs);
        QCOMPARE(text(w, "lblStart"), start.time().toString(QStringLiteral("HH:mm:ss")));
        w.session().stop();
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")), logged);
    }

    void wakingShowsTheCaughtUpCostInTheMinimisedTitle()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.show();
        f.start();
        w.setWindowState(Qt::WindowMinimized);
        f.run(30);
        f.clock.sleep(300);
        f.run(1);
        QCOMPARE(w.windowTitle(), QStringLiteral("£0.25"));
    }

    void minimisedTitleShowsTheCost()
    {
        MainWindowFixture f;
        frmTolvane &w = f.startCall(Wednesday, 10, 0, 0);
        w.show();
        w.setWindowState(Qt::WindowMinimized);
        QCOMPARE(w.windowTitle(), QStringLiteral("£0.05"));
        f.run(60);
        QCOMPARE(w.windowTitle(), QStringLiteral("£0.09"));
        f.run(60);
        QCOMPARE(w.windowTitle(), QStringLiteral("£0.13"));
        w.session().stop();
        QCOMPARE(w.windowTitle(), QStringLiteral("£0.13"));
        w.setWindowState(Qt::WindowNoState);
        QCOMPARE(w.windowTitle(), QStringLiteral("Tolvane"));
        f.run(60);
        QCOMPARE(w.windowTitle(), QStringLiteral("Tolvane"));
    }

    void stopKeepsTheLastValuesAndStartBeginsAfresh()
    {
        MainWindowFixture f;
        frmTolvane &w = f.startCall(Wednesday, 10, 0, 0);
        f.run(125);
        w.session().stop();
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.13"));
        QCOMPARE(text(w, "lblTimeOnline"), QStringLiteral("00:02:05"));
        f.clock.advance(300);
        QCOMPARE(text(w, "lblTimeNow"), QStringLiteral("10:02:05"));
        f.start();
        QCOMPARE(w.session().meter().cost(), pounds("0.05"));
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.05"));
        QCOMPARE(text(w, "lblStart"), QStringLiteral("10:07:05"));
        QCOMPARE(text(w, "lblTimeOnline"), QStringLiteral("00:02:05"));
        f.run(1);
        QCOMPARE(text(w, "lblTimeOnline"), QStringLiteral("00:00:01"));
    }

    void exitEndsTheProgramFromEveryRoute_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("button") << "button";
        QTest::newRow("File > Exit") << "menu";
        QTest::newRow("close box") << "close";
    }
    void exitEndsTheProgramFromEveryRoute()
    {
        QFETCH(QString, route);
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.show();
        f.start();
        QSignalSpy ended(&w, &frmTolvane::ended);
        if (route == QLatin1String("button"))
            w.cmdExit->click();
        else if (route == QLatin1String("menu"))
            w.mnuFileExit->trigger();
        else
            w.close();
        QCOMPARE(ended.count(), 1);
        QVERIFY(w.session().hasEnded());
        QVERIFY(!w.isVisible());
        QVERIFY(!secondTimer(w.session())->isActive());
    }

    // Every way out of the program during a call logs the call as Stop
    // would, once, before the program ends.
    void everyWayOutLogsTheRunningCall_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("Exit") << "button";
        QTest::newRow("File > Exit") << "menu";
        QTest::newRow("close box") << "close";
        QTest::newRow("end of the session") << "session";
    }
    void everyWayOutLogsTheRunningCall()
    {
        QFETCH(QString, route);
        MainWindowFixture f("0.95\r\n0.95\r\n0.95\r\n");
        frmTolvane &w = f.startCall(Saturday, 10, 0, 0);
        w.show();
        f.run(61);
        if (route == QLatin1String("button"))
            w.cmdExit->click();
        else if (route == QLatin1String("menu"))
            w.mnuFileExit->trigger();
        else if (route == QLatin1String("close"))
            w.close();
        else
            w.endWithoutWindows();
        QVERIFY(w.session().hasEnded());
        QCOMPARE(w.session().exitCode(), 0);
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")), logLine("12/12/2026", "10:00:00", "1.00"));
        QVERIFY(!f.folder.exists(QStringLiteral("Calls.pending")));
        QVERIFY(f.boxes.shown.isEmpty());
        w.close(); // a second way out changes nothing
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")), logLine("12/12/2026", "10:00:00", "1.00"));
    }

    void aWayOutWhoseAppendFailsSaysWhyAndKeepsTheCall()
    {
        MainWindowFixture f;
        QVERIFY(f.folder.dir().mkdir(QStringLiteral("Calls.log")));
        frmTolvane &w = f.startCall(Wednesday, 10, 0, 0);
        w.show();
        f.run(60);
        w.close();
        QVERIFY(w.session().hasEnded());
        QCOMPARE(w.session().exitCode(), 1);
        QCOMPARE(f.boxes.shown.size(), 1);
        QCOMPARE(f.boxes.shown[0].icon, MessageBoxes::Icon::Error);
        QVERIFY2(f.boxes.shown[0].text.contains(QStringLiteral("Calls.pending")), qPrintable(f.boxes.shown[0].text));
        QCOMPARE(callsKept(f.folder.read(QStringLiteral("Calls.pending"))), logLine("09/12/2026", "10:00:00", "0.09"));
    }

    // The button Enter would press is drawn as focused from the moment the
    // window is active, not only after a Tab.
    void theFocusedButtonIsDrawnFocused()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w, LongWait));
        QVERIFY(w.cmdExit->hasFocus());
        QStyleOptionButton option;
        option.initFrom(w.cmdExit);
        QVERIFY(option.state & QStyle::State_HasFocus);
        QVERIFY(option.state & QStyle::State_KeyboardFocusChange);
    }

    // Neither the log nor the record beside it can take the call: the end
    // offers to try again, and where the user declines, the program says
    // which call is lost and ends with status 1.
    void aCallThatCanBeNeitherLoggedNorKeptIsOfferedARetry()
    {
        MainWindowFixture f;
        QVERIFY(f.folder.dir().mkdir(QStringLiteral("Calls.log")));
        QVERIFY(f.folder.dir().mkdir(QStringLiteral("Calls.pending")));
        frmTolvane &w = f.startCall(Wednesday, 10, 0, 0);
        w.show();
        f.boxes.shown.clear(); // that the running call cannot be kept, told at Start
        f.run(60);
        f.boxes.answers << MessageBoxes::Answer::Yes << MessageBoxes::Answer::No;
        w.close();
        f.boxes.settle();
        QVERIFY(w.session().hasEnded());
        QCOMPARE(w.session().exitCode(), 1);
        const QStringList questions = [&] {
            QStringList texts;
            for (const RecordingMessageBoxes::Shown &box : f.boxes.shown)
                if (box.question)
                    texts << box.text;
            return texts;
        }();
        QCOMPARE(questions.size(), 2);
        QVERIFY2(questions[0].contains(QStringLiteral("09/12/2026      -      10:00:00      -      £0.09")),
                 qPrintable(questions[0]));
        QVERIFY(questions[0].contains(QStringLiteral("Try again")));
    }

    // Rates or a log of another user's are told at the start, before
    // anything else, and left as they are.
    void filesOfAnotherUserAreToldAtTheStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("the rates") << "PhoneRates.Txt";
        QTest::newRow("the log") << "Calls.log";
    }
    void filesOfAnotherUserAreToldAtTheStart()
    {
        QFETCH(QString, name);
        if (::geteuid() != 0)
            QSKIP("making a file another user owns needs root");
        MainWindowFixture f;
        const QByteArray contents =
            name == QLatin1String("Calls.log") ? logLine("01/12/2026", "09:00:00", "0.60") : UsualRates;
        f.folder.write(name, contents);
        QVERIFY(::chown(QFile::encodeName(f.folder.path(name)).constData(), 65534, 65534) == 0);
        // Rates that are not the user's are no rates: the question follows.
        if (name == QLatin1String("PhoneRates.Txt"))
            f.boxes.answers.append(MessageBoxes::Answer::No);
        f.open();
        QVERIFY(!f.boxes.shown.isEmpty());
        QCOMPARE(f.boxes.shown[0].icon, MessageBoxes::Icon::Warning);
        QVERIFY2(f.boxes.shown[0].text.startsWith(QStringLiteral("'%1' belongs to another user").arg(name)),
                 qPrintable(f.boxes.shown[0].text));
        QCOMPARE(f.folder.read(name), contents);
    }

    // While a call runs its record is kept beside the log as of its last
    // charged minute; a meter started after a crash appends it, once.
    void aCallCutOffIsLoggedAtTheNextStartOnce()
    {
        MainWindowFixture f;
        f.startCall(Wednesday, 10, 0, 34);
        f.run(59);
        QCOMPARE(callsKept(f.folder.read(QStringLiteral("Calls.pending"))),
                 runningRecord(logLine("09/12/2026", "10:00:34", "0.05")));
        f.run(1);
        QCOMPARE(callsKept(f.folder.read(QStringLiteral("Calls.pending"))),
                 runningRecord(logLine("09/12/2026", "10:00:34", "0.09")));
        f.run(60);
        f.run(30); // the record is as of the last charged minute
        QCOMPARE(f.folder.read(QStringLiteral("Calls.pending")),
                 runningRecord(logLine("09/12/2026", "10:00:34", "0.13"))
                     + "start=2026-12-09T10:00:34+00:00 end=2026-12-09T10:02:34+00:00 seconds=120 minutes=2 "
                       "cost=0.13 started_by=hand ended_by=recovered\r\n");
        // The program is killed here: nothing more runs. A new one starts.
        MainWindowFixture next;
        next.folder.write(QStringLiteral("Calls.pending"), f.folder.read(QStringLiteral("Calls.pending")));
        next.open();
        QCOMPARE(next.folder.read(QStringLiteral("Calls.log")), logLine("09/12/2026", "10:00:34", "0.13"));
        // It keeps its whole record, recovered, as of its last charged minute.
        const QList<CallDetails> details = detailsKept(next.folder.dir());
        QCOMPARE(details.size(), 1);
        QCOMPARE(details[0].endedBy, QStringLiteral("recovered"));
        QCOMPARE(details[0].seconds, 120);
        QVERIFY(!next.folder.exists(QStringLiteral("Calls.pending")));
        QCOMPARE(next.boxes.shown.size(), 1);
        QVERIFY2(next.boxes.shown[0].text.contains(QStringLiteral("09/12/2026      -      10:00:34      -      £0.13")),
                 qPrintable(next.boxes.shown[0].text));
        next.window.reset();
        next.open();
        QCOMPARE(next.folder.read(QStringLiteral("Calls.log")), logLine("09/12/2026", "10:00:34", "0.13"));
        QCOMPARE(next.boxes.shown.size(), 1);
    }

    // Killed after the append and before the record's removal: the log
    // already holds the call after the size noted, and it is not appended again.
    void aCallAlreadyAtTheLogsEndIsNotAppendedAgain()
    {
        MainWindowFixture f;
        const QByteArray earlier = logLine("08/12/2026", "09:00:00", "0.50");
        f.folder.write(QStringLiteral("Calls.log"), earlier + logLine("09/12/2026", "10:00:34", "0.17"));
        f.folder.write(QStringLiteral("Calls.pending"), "Calls.log bytes before: " + QByteArray::number(earlier.size())
                                                            + "\r\n" + logLine("09/12/2026", "10:00:34", "0.17"));
        f.open();
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")), earlier + logLine("09/12/2026", "10:00:34", "0.17"));
        QVERIFY(!f.folder.exists(QStringLiteral("Calls.pending")));
        QVERIFY(f.boxes.shown.isEmpty());
    }

    // A power cut during an append left half a line: a call logged after it
    // starts on a line of its own, and what is not a record is never appended.
    void recoveryAfterAHalfWrittenLine()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), "\"08/12/2026      -      09:0");
        f.folder.write(QStringLiteral("Calls.pending"), logLine("09/12/2026", "10:00:34", "0.13") + "\"garbage\"\r\n");
        f.open();
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")),
                 "\"08/12/2026      -      09:0\r\n" + logLine("09/12/2026", "10:00:34", "0.13"));
    }

    // Outside a call the window shows the time now and the rate in force,
    // every second while it is in sight, and runs no timer otherwise.
    void theIdleWindowKeepsTheClockWhileInSight()
    {
        MainWindowFixture f;
        f.clock.set(Wednesday, 17, 59, 58);
        frmTolvane &w = f.open();
        QVERIFY(!secondTimer(w.session())->isActive());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, LongWait));
        QVERIFY(secondTimer(w.session())->isActive());
        QCOMPARE(secondTimer(w.session())->interval(), 1000);
        QCOMPARE(text(w, "lblRate"), QStringLiteral("£0.04"));
        f.clock.advance(2);
        w.session().tick();
        QCOMPARE(text(w, "lblTimeNow"), QStringLiteral("18:00:00"));
        QCOMPARE(text(w, "lblRate"), QStringLiteral("£0.015"));
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.00"));
        w.setWindowState(Qt::WindowMinimized);
        QVERIFY(!secondTimer(w.session())->isActive());
        w.setWindowState(Qt::WindowNoState);
        QVERIFY(secondTimer(w.session())->isActive());
        w.hide();
        QVERIFY(!secondTimer(w.session())->isActive());
        // During a call the timer runs in any case.
        f.start();
        QVERIFY(secondTimer(w.session())->isActive());
        w.session().stop();
        QVERIFY(!secondTimer(w.session())->isActive());
    }

    // The call is logged at the largest amount, never lost.
    void anOverflowingCostStopsTheMeterWithAMessage()
    {
        // A third of the largest amount a minute, by day.
        MainWindowFixture f("307445734561825.8602\r\n0\r\n0\r\n");
        f.clock.set(Wednesday, 10, 0, 0);
        frmTolvane &w = f.open();
        f.start();
        f.run(120);
        QCOMPARE(f.boxes.shown.size(), 0);
        f.run(60);
        QCOMPARE(f.boxes.shown.size(), 1);
        QCOMPARE(f.boxes.shown.first().icon, MessageBoxes::Icon::Error);
        QVERIFY(f.boxes.shown.first().text.contains(QStringLiteral("largest amount")));
        QVERIFY2(f.boxes.shown.first().text.contains(QStringLiteral("added to the log at that amount")),
                 qPrintable(f.boxes.shown.first().text));
        QCOMPARE(w.session().meter().cost(), CallMeter::LargestCost);
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")), logLine("09/12/2026", "10:00:00", "922337203685477.58"));
        // Its whole record says the meter ended it, at the largest cost.
        const QList<CallDetails> details = detailsKept(f.folder.dir());
        QCOMPARE(details.size(), 1);
        QCOMPARE(details[0].endedBy, QStringLiteral("overflow"));
        QCOMPARE(details[0].cost, CallMeter::LargestCost);
        QVERIFY(!f.folder.exists(QStringLiteral("Calls.pending")));
        QCOMPARE(w.lblCosts->text(), QStringLiteral("£922337203685477.58"));
        QVERIFY(!secondTimer(w.session())->isActive());
        QVERIFY(w.cmdStart->isEnabled());
        QVERIFY(!w.cmdStop->isEnabled());
        QVERIFY(!w.session().hasEnded());
    }

    void windowLayout()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, LongWait));
        QCOMPARE(w.centralWidget()->size(), Gui::twipsSize(5445, 3510));
        QCOMPARE(w.size(), Gui::twipsSize(5445, 3510) + QSize(0, w.menuBar()->height()));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(w.cmdStart->geometry(), Gui::twips(240, 2760, 1215, 495));
        QCOMPARE(w.cmdStop->geometry(), Gui::twips(1680, 2760, 1215, 495));
        QCOMPARE(w.cmdExit->geometry(), Gui::twips(3360, 2760, 1215, 495));
        QCOMPARE(w.Label1->geometry(), Gui::twips(240, 600, 1215, 255));
        QCOMPARE(w.lblStart->pos(), Gui::twips(1560, 600, 720, 240).topLeft());
        QCOMPARE(w.lblStart->height(), Gui::px(240));
        QCOMPARE(QFontInfo(w.Label1->font()).family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(w.Label1->font().pointSizeF(), 9.75);
        QCOMPARE(w.cmdStart->font().pointSizeF(), 8.25);
        QCOMPARE(w.cmdStart->text(), QStringLiteral("&Start"));
        QCOMPARE(w.cmdStop->text(), QStringLiteral("S&top"));
        QCOMPARE(w.cmdExit->text(), QStringLiteral("E&xit"));
        QCOMPARE(w.mnuFile->title(), QStringLiteral("&File"));
        QCOMPARE(w.mnuFileExit->text(), QStringLiteral("E&xit"));
        QCOMPARE(w.mnuOptions->title(), QStringLiteral("&Options"));
        QCOMPARE(w.mnuChangeRates->text(), QStringLiteral("C&hange Rates"));
        QCOMPARE(w.mnuOptionsDisplayLog->text(), QStringLiteral("&Display Log"));
        QCOMPARE(w.mnuHelp->title(), QStringLiteral("&Help"));
        QCOMPARE(w.mnuAbout->text(), QStringLiteral("&About"));
        // Tab order Exit, Start, Stop with the focus on Exit.
        QCOMPARE(QApplication::focusWidget(), w.cmdExit);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.cmdStart);
        w.cmdStop->setEnabled(true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.cmdStop);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.cmdExit);
    }

    void valueLabelsGrowToTheRight()
    {
        MainWindowFixture f("123456.7891\r\n123456.7891\r\n123456.7891\r\n");
        frmTolvane &w = f.open();
        QCOMPARE(w.lblRate->x(), Gui::px(4080));
        QVERIFY(w.lblRate->width() >= w.lblRate->sizeHint().width());
        QVERIFY(w.lblRate->width() > Gui::px(465));
    }

    void accessKeysPressTheButtons()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w, LongWait));
        QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(w.session().meter().isRunning(), LongWait);
        QTest::keyClick(&w, Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!w.session().meter().isRunning(), LongWait);
        QSignalSpy ended(&w, &frmTolvane::ended);
        QTest::keyClick(&w, Qt::Key_X, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, LongWait);
    }
};

QTEST_MAIN(TestFrmTolvane)
#include "tst_frmtolvane.moc"
