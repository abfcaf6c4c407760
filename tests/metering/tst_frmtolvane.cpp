/*
 * Drives the call-cost window from outside and checks its labels, fields, buttons and timers. Each
 * test that needs a window builds its own MainWindowFixture, sets the clock if the time matters,
 * opens the window and starts a call. Time then passes in two ways: f.run() lets the timers act as
 * seconds go by, while f.clock.advance() only moves the clock, so the test calls a tick handler
 * itself. With the rates used here a call opens at £0.05 and each completed minute adds the rate
 * of its band, which is where the expected amounts come from.
 */
#include "foundations/clockvalues.h"
#include "foundations/ui.h"
#include "mainwindowfixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// The result is dereferenced unchecked, so the text has to begin with a number that Money can
// parse.
Money pounds(const char *text) { return *Money::fromLeadingNumber(QString::fromLatin1(text)); }

QString text(frmTolvane &w, const char *label)
{
    // The label is looked up by its objectName. findChild gives null for a name that no QLabel
    // has, and the test would then crash instead of failing.
    return w.findChild<QLabel *>(QLatin1String(label))->text();
}

// Rates of 4p (day), 1.5p (evening) and 1p (weekend) a minute.
void setRates(frmTolvane &w)
{
    w.curStandardRate = pounds("0.04");
    w.curEveningRate = pounds("0.015");
    w.curWeekendRate = pounds("0.01");
    // Assigning the fields alone does not refresh the window. PhoneRate() has to follow so that
    // the rate for the present time is chosen and shown.
    w.PhoneRate();
}

// The rate depends on the day of the week, so these are real weekdays. Friday and Saturday must
// stay consecutive for the test that crosses midnight.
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
        // The expected texts are in UK form, such as £0.04, so the default locale is fixed here
        // and not taken from the machine running the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void startsIdleWithTheClockShown()
    {
        MainWindowFixture f;
        // Set before open(), because no timer runs until a call starts and no later tick would
        // correct the time shown.
        f.clock.set(Wednesday, 9, 30, 15);
        frmTolvane &w = f.open();
        setRates(w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Tolvane"));
        QCOMPARE(text(w, "lblStart"), QStringLiteral("00:00:00"));
        QCOMPARE(text(w, "lblTimeOnline"), QStringLiteral("00:00:00"));
        QCOMPARE(text(w, "lblTimeNow"), QStringLiteral("09:30:15"));
        QCOMPARE(text(w, "lblRate"), QStringLiteral("£0.04"));
        // The cost is already £0.05 but the label keeps its first text.
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.00"));
        QCOMPARE(w.curPhoneCosts, pounds("0.05"));
        QVERIFY(w.cmdStart->isEnabled());
        QVERIFY(!w.cmdStop->isEnabled());
        QVERIFY(!w.timSecond->isActive());
        QVERIFY(!w.timMinute->isActive());
        QVERIFY(f.boxes.shown.isEmpty());
    }

    void withoutRatesTheRateReadsZero()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        // All three are cleared, so the result does not depend on which band the clock falls in. A
        // zero rate reads £0, without the decimals of the £0.00 that the cost label starts with.
        w.curStandardRate = w.curEveningRate = w.curWeekendRate = Money();
        w.PhoneRate();
        QCOMPARE(text(w, "lblRate"), QStringLiteral("£0"));
    }

    void timersArePreciseAndRunOnlyDuringACall()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        // Qt's default coarse timers may be off by about 5%, which is up to 3 seconds on the
        // minute timer.
        QCOMPARE(w.timSecond->timerType(), Qt::PreciseTimer);
        QCOMPARE(w.timMinute->timerType(), Qt::PreciseTimer);
        QCOMPARE(w.timSecond->interval(), 1000);
        QCOMPARE(w.timMinute->interval(), 60000);
        f.start();
        QVERIFY(w.timSecond->isActive());
        QVERIFY(w.timMinute->isActive());
        QVERIFY(!w.cmdStart->isEnabled());
        QVERIFY(w.cmdStop->isEnabled());
        w.cmdStop_Click();
        QVERIFY(!w.timSecond->isActive());
        QVERIFY(!w.timMinute->isActive());
        QVERIFY(w.cmdStart->isEnabled());
        QVERIFY(!w.cmdStop->isEnabled());
    }

    void chargesEachMinuteAtTheRateInForce()
    {
        MainWindowFixture f;
        f.clock.set(Wednesday, 10, 0, 0);
        frmTolvane &w = f.open();
        setRates(w);
        f.start();
        QCOMPARE(text(w, "lblStart"), QStringLiteral("10:00:00"));
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.05"));
        // One second short of the boundary: a minute is charged when it is complete, so the cost
        // is still the opening 5p. The next second brings it to 5p + 4p = 9p.
        f.run(59);
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.05"));
        QCOMPARE(text(w, "lblTimeOnline"), QStringLiteral("00:00:59"));
        f.run(1);
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.09"));
        f.run(60);
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.13"));
        QCOMPARE(w.curPhoneCosts, pounds("0.13"));
        QCOMPARE(text(w, "lblTimeNow"), QStringLiteral("10:02:00"));
        QCOMPARE(text(w, "lblTimeOnline"), QStringLiteral("00:02:00"));
    }

    void theMinuteInWhichTheBandChangesIsChargedAtTheNewRate()
    {
        MainWindowFixture f;
        f.clock.set(Wednesday, 17, 59, 30);
        frmTolvane &w = f.open();
        setRates(w);
        f.start();
        f.run(60); // ends 18:00:30
        // The minute began at the day rate but ended in the evening, and its end decides: 5p +
        // 1.5p = 6.5p, where the day rate would have given 9p.
        QCOMPARE(w.curPhoneCosts, pounds("0.065"));
        QCOMPARE(text(w, "lblRate"), QStringLiteral("£0.015"));
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.065"));
    }

    void intoTheWeekendAcrossMidnight()
    {
        MainWindowFixture f;
        f.clock.set(Friday, 23, 59, 30);
        frmTolvane &w = f.open();
        setRates(w);
        f.start();
        // Crosses midnight without completing a minute, so the times can be checked before
        // anything is charged.
        f.run(40);
        QCOMPARE(text(w, "lblStart"), QStringLiteral("23:59:30"));
        QCOMPARE(text(w, "lblTimeNow"), QStringLiteral("00:00:10"));
        QCOMPARE(text(w, "lblTimeOnline"), QStringLiteral("00:00:40"));
        QCOMPARE(ClockValues::wrapped(w.dteStartTime), ClockValues::timeOfDay(23, 59, 30));
        // The date stays that of the call's start, although the clock now reads Saturday.
        QCOMPARE(w.dteDate, Friday);
        f.run(20);
        // 5p + 1p. Friday's evening rate would have made it 6.5p.
        QCOMPARE(w.curPhoneCosts, pounds("0.06")); // the first minute ended on Saturday
        QCOMPARE(text(w, "lblRate"), QStringLiteral("£0.01"));
    }

    void aCallLongerThanADayShowsTimeOnlineModuloADay()
    {
        MainWindowFixture f;
        f.clock.set(Wednesday, 10, 0, 0);
        frmTolvane &w = f.open();
        f.start();
        // Moves 25 hours in steps of a minute, calling only the second handler. 25 hours less one
        // whole day leaves the 01:00:00 expected below.
        for (int i = 0; i < 25 * 60; ++i) {
            f.clock.advance(60);
            w.timSecond_Timer();
        }
        QCOMPARE(text(w, "lblTimeOnline"), QStringLiteral("01:00:00"));
        QCOMPARE(text(w, "lblStart"), QStringLiteral("10:00:00"));
    }

    void aLateTickChargesEveryMinuteMissed()
    {
        MainWindowFixture f;
        f.clock.set(Wednesday, 17, 58, 30);
        frmTolvane &w = f.open();
        setRates(w);
        f.start();
        // The machine stalls for 190 seconds and Qt delivers one tick at 18:01:40.
        // Minutes ended at 17:59:30 (day rate), 18:00:30 and 18:01:30 (evening rate).
        f.clock.advance(190);
        w.timMinute_Timer();
        // One tick closes three minutes, each at its own rate: 5p + 4p + 1.5p + 1.5p = 12p.
        QCOMPARE(w.curPhoneCosts, pounds("0.12"));
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.12"));
        // The next tick comes at the end of the fourth minute, not a minute from now.
        QVERIFY(w.timMinute->isActive());
        // 190 of the 240 seconds that make four minutes have passed, leaving 50. Once that short
        // wait is over the interval must return to a full minute, or later ticks would drift off
        // the call's own minutes.
        QCOMPARE(w.timMinute->interval(), 50000);
        f.clock.advance(50);
        w.timMinute_Timer();
        QCOMPARE(w.curPhoneCosts, pounds("0.135"));
        QCOMPARE(w.timMinute->interval(), 60000);
        // A tick that arrives a moment early still closes its minute, once.
        f.clock.advanceMs(59'990);
        w.timMinute_Timer();
        QCOMPARE(w.curPhoneCosts, pounds("0.15"));
        f.clock.advanceMs(10);
        w.timMinute_Timer();
        // The fifth minute was already counted by the early tick, so reaching its exact end adds
        // nothing.
        QCOMPARE(w.curPhoneCosts, pounds("0.15"));
    }

    void movingTheWallClockNeitherAddsNorDropsMinutes()
    {
        MainWindowFixture f;
        f.clock.set(Wednesday, 10, 0, 0);
        frmTolvane &w = f.open();
        setRates(w);
        f.start();
        f.clock.setWall(Wednesday, 11, 30, 0); // the user puts the clock forward
        // The wall clock jumped 90 minutes but no real time has passed since the start, so this
        // tick has nothing to charge.
        w.timMinute_Timer();
        QCOMPARE(w.curPhoneCosts, pounds("0.05"));
        f.clock.advance(60);
        w.timMinute_Timer();
        QCOMPARE(w.curPhoneCosts, pounds("0.09"));
        f.clock.setWall(Wednesday, 7, 0, 0); // and back again
        // Elapsed time decides how many minutes are due, and the wall clock only which rate they
        // get: 9p + 1.5p = 10.5p.
        f.clock.advance(60);
        w.timMinute_Timer();
        QCOMPARE(w.curPhoneCosts, pounds("0.105")); // 07:01 is evening rate
    }

    void minimisedTitleShowsTheCost()
    {
        MainWindowFixture f;
        f.clock.set(Wednesday, 10, 0, 0);
        frmTolvane &w = f.open();
        setRates(w);
        w.show();
        f.start();
        w.setWindowState(Qt::WindowMinimized);
        QCOMPARE(w.windowTitle(), QStringLiteral("£0.05"));
        // The flag is 1 while the window is minimised, when each new cost also goes into the
        // title, and 0 once it is restored.
        QCOMPARE(w.intDisplayFlag, qint16(1));
        f.run(60);
        QCOMPARE(w.windowTitle(), QStringLiteral("£0.09"));
        f.run(60);
        QCOMPARE(w.windowTitle(), QStringLiteral("£0.13"));
        w.cmdStop_Click();
        // Stopping while minimised leaves the final cost in the title; restoring the window is
        // what brings the name back.
        QCOMPARE(w.windowTitle(), QStringLiteral("£0.13"));
        w.setWindowState(Qt::WindowNoState);
        QCOMPARE(w.windowTitle(), QStringLiteral("Tolvane"));
        QCOMPARE(w.intDisplayFlag, qint16(0));
        f.run(60);
        QCOMPARE(w.windowTitle(), QStringLiteral("Tolvane"));
    }

    void stopKeepsTheLastValuesAndStartBeginsAfresh()
    {
        MainWindowFixture f;
        f.clock.set(Wednesday, 10, 0, 0);
        frmTolvane &w = f.open();
        setRates(w);
        f.start();
        // Two full minutes and five seconds: 5p + 4p + 4p = 13p, with the unfinished third minute
        // not charged.
        f.run(125);
        w.cmdStop_Click();
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.13"));
        QCOMPARE(text(w, "lblTimeOnline"), QStringLiteral("00:02:05"));
        // Only the clock moves here. The time label must stay at the moment of the stop, and the
        // next call must start at 10:07:05.
        f.clock.advance(300);
        QCOMPARE(text(w, "lblTimeNow"), QStringLiteral("10:02:05"));
        f.start();
        QCOMPARE(w.curPhoneCosts, pounds("0.05"));
        QCOMPARE(text(w, "lblCosts"), QStringLiteral("£0.05"));
        QCOMPARE(text(w, "lblStart"), QStringLiteral("10:07:05"));
        // Start resets the cost and the start time but not this label, which shows the previous
        // call's length until the first second tick.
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
        // A call is running whichever route is taken, so the checks below also prove that leaving
        // stops both timers.
        f.start();
        QSignalSpy ended(&w, &frmTolvane::ended);
        if (route == QLatin1String("button"))
            w.cmdExit->click();
        else if (route == QLatin1String("menu"))
            w.mnuFileExit->trigger();
        else
            w.close();
        // Checked without returning to the event loop, so the signal has to be sent during the
        // exit itself, and once only even though the window is also closed.
        QCOMPARE(ended.count(), 1);
        QVERIFY(w.hasEnded());
        QVERIFY(!w.isVisible());
        QVERIFY(!w.timSecond->isActive());
        QVERIFY(!w.timMinute->isActive());
    }

    void anOverflowingCostStopsTheMeterWithAMessage()
    {
        MainWindowFixture f;
        f.clock.set(Wednesday, 10, 0, 0);
        frmTolvane &w = f.open();
        // Three times this rate comes within one unit of the largest qint64. With the opening
        // charge on top, two minutes still fit and the third does not.
        w.curStandardRate = Money::fromTenThousandths(std::numeric_limits<qint64>::max() / 3);
        w.PhoneRate();
        f.start();
        f.run(120);
        const Money afterTwoMinutes = w.curPhoneCosts;
        QCOMPARE(f.boxes.shown.size(), 0);
        f.run(60);
        QCOMPARE(f.boxes.shown.size(), 1);
        QCOMPARE(f.boxes.shown.first().icon, MessageBoxes::Icon::Error);
        QVERIFY(f.boxes.shown.first().text.contains(QStringLiteral("largest amount")));
        // The addition that failed must leave the cost as it was. The call stops and Start is
        // usable again, but the program goes on.
        QCOMPARE(w.curPhoneCosts, afterTwoMinutes);
        QVERIFY(!w.timMinute->isActive());
        QVERIFY(!w.timSecond->isActive());
        QVERIFY(w.cmdStart->isEnabled());
        QVERIFY(!w.cmdStop->isEnabled());
        QVERIFY(!w.hasEnded());
    }

    void windowLayout()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.centralWidget()->size(), QSize(363, 234));
        // The menu bar's height varies with the style and font, so it is added to the fixed client
        // height instead of being written as a number.
        QCOMPARE(w.size(), QSize(363, 234 + w.menuBar()->height()));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(w.cmdStart->geometry(), QRect(16, 184, 81, 33));
        QCOMPARE(w.cmdStop->geometry(), QRect(112, 184, 81, 33));
        QCOMPARE(w.cmdExit->geometry(), QRect(224, 184, 81, 33));
        QCOMPARE(w.Label1->geometry(), QRect(16, 40, 81, 17));
        // Only position and height are compared, because the width of a value label follows its
        // text.
        QCOMPARE(w.lblStart->pos(), QPoint(104, 40));
        QCOMPARE(w.lblStart->height(), 16);
        // QFontInfo reports the font actually matched, so this check needs that family installed;
        // font() below gives only what was asked for.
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
        // Tab skips disabled widgets, and Stop is disabled while no call runs, so it is enabled by
        // hand to take its place in the order.
        w.cmdStop->setEnabled(true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.cmdStop);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.cmdExit);
    }

    void valueLabelsGrowToTheRight()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.curPhoneCosts = pounds("123456.7891");
        w.curStandardRate = w.curEveningRate = w.curWeekendRate = pounds("123456.7891");
        w.PhoneRate();
        // The left edge stays put while the width grows to at least what the text needs, so a long
        // amount is not cut off.
        QCOMPARE(w.lblRate->x(), 272);
        QVERIFY(w.lblRate->width() >= w.lblRate->sizeHint().width());
        QVERIFY(w.lblRate->width() > 31);
    }

    void accessKeysPressTheButtons()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.show();
        // Shortcuts are delivered only to an active window, so being exposed is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
        // A button's access key presses it with animateClick(), which releases it a moment later,
        // so the effect has to be waited for. Stop's key works only after this, once the call has
        // enabled that button.
        QTRY_VERIFY(w.timMinute->isActive());
        QTest::keyClick(&w, Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY(!w.timMinute->isActive());
        QSignalSpy ended(&w, &frmTolvane::ended);
        QTest::keyClick(&w, Qt::Key_X, Qt::AltModifier);
        QTRY_COMPARE(ended.count(), 1);
    }
};

// Widgets need the QApplication that this macro creates; the GUI-less variant would not do.
QTEST_MAIN(TestFrmTolvane)
#include "tst_frmtolvane.moc"
