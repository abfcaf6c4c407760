// The status icon in the desktop's notification area during a call. Run
// under a desktop with a notification area (tests/app/with_xvfb.sh --tray);
// elsewhere it skips, as the program shows no icon there.
#include "foundations/ui.h"
#include "mainwindowfixture.h"
#include "windowparts.h"

#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QtTest>

class TestStatusIcon : public QObject
{
    Q_OBJECT

    static QStringList visibleItems(const QMenu *menu)
    {
        QStringList texts;
        for (const QAction *action : menu->actions())
            if (action->isVisible())
                texts << action->text();
        return texts;
    }

private slots:
    void initTestCase()
    {
        // No session bus here, so no notification service answers.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        Gui::setUpApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // On an X server with a tray, the tray may take a moment to claim the
        // notification area; drawn offscreen there is none.
        const bool onX11 = QGuiApplication::platformName() == QLatin1String("xcb");
        if (!QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, onX11 ? LongWait : 0))
            QSKIP("this desktop has no notification area");
    }

    void showsTheCostFromStartToStop()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.show();
        QVERIFY(!statusIconOf(w));
        f.start();
        QSystemTrayIcon *icon = statusIconOf(w);
        QVERIFY(icon);
        QVERIFY(icon->isVisible());
        QVERIFY(!icon->icon().isNull());
        QCOMPARE(icon->toolTip(), QStringLiteral("Tolvane: £0.05, 0 minutes"));
        f.run(60);
        QCOMPARE(icon->toolTip(), QStringLiteral("Tolvane: £0.09, 1 minute"));
        f.run(60);
        QCOMPARE(icon->toolTip(), QStringLiteral("Tolvane: £0.13, 2 minutes"));
        // Activating it brings the main window back.
        w.showMinimized();
        emit icon->activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY_WITH_TIMEOUT(w.isVisible() && !w.isMinimized(), LongWait);
        w.session().stop();
        QVERIFY(!statusIconOf(w));
    }

    // The prepaid balance below the cost, the running call taken from it.
    void theBalanceInTheTooltip()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("TopUps.txt"), "added=2026-12-01T10:00:00+00:00 amount=5 expires=2027-01-31\r\n");
        frmTolvane &w = f.open();
        w.show();
        f.start();
        f.run(60);
        QSystemTrayIcon *icon = statusIconOf(w);
        QVERIFY(icon);
        QCOMPARE(icon->toolTip(), QStringLiteral("Tolvane: £0.09, 1 minute\nPrepaid balance: £4.91 left (£4.91 of it "
                                                 "to be spent by 31 Jan 2027)"));
        w.session().stop();
    }

    // Its menu brings the window back or stops the call, logged as Stop logs it.
    void itsMenuShowsTheWindowOrStopsTheCall()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.show();
        f.start();
        f.run(60);
        QPointer<QSystemTrayIcon> icon = statusIconOf(w);
        QMenu *menu = icon->contextMenu();
        QVERIFY(menu);
        QCOMPARE(visibleItems(menu), (QStringList{"Show Tolvane", "Stop"}));
        w.hide();
        menu->actions()[0]->trigger();
        QVERIFY(w.isVisible());
        w.findChild<QAction *>(QStringLiteral("statusStop"))->trigger();
        QVERIFY(!w.session().meter().isRunning());
        QVERIFY(w.cmdStart->isEnabled());
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")),
                 QByteArray("\"09/12/2026      -      10:00:00      -      \xA3"
                            "0.09\"\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(icon.isNull(), LongWait);
    }

    // Waiting for the connection the icon is the clock alone and offers
    // Start; during a call it carries a mark and offers Stop.
    void itShowsWhetherACallIsRunning()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Tolvane.ini"), "[Connection]\nInterface=tolvane-none\n");
        frmTolvane &w = f.open();
        QSystemTrayIcon *icon = statusIconOf(w);
        QVERIFY(icon);
        QCOMPARE(icon->toolTip(), QStringLiteral("Tolvane: waiting for tolvane-none"));
        const QImage plain = Gui::programIcon().pixmap(32).toImage();
        QCOMPARE(icon->icon().pixmap(32).toImage(), plain);
        QCOMPARE(visibleItems(icon->contextMenu()), (QStringList{"Show Tolvane", "Start"}));
        w.findChild<QAction *>(QStringLiteral("statusStart"))->trigger();
        QVERIFY(w.session().isRunning());
        QVERIFY(icon->icon().pixmap(32).toImage() != plain);
        QCOMPARE(visibleItems(icon->contextMenu()), (QStringList{"Show Tolvane", "Stop"}));
        w.findChild<QAction *>(QStringLiteral("statusStop"))->trigger();
        QVERIFY(!w.session().isRunning());
        QCOMPARE(statusIconOf(w)->icon().pixmap(32).toImage(), plain);
        QCOMPARE(visibleItems(statusIconOf(w)->contextMenu()), (QStringList{"Show Tolvane", "Start"}));
    }

    // With no notification service to take a notice, the icon's tooltip
    // shows it beside the cost.
    void aNoticeNobodyTakesIsInTheTooltip()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=0.10\n");
        frmTolvane &w = f.open();
        w.show();
        f.start();
        f.run(60);
        const QString notice =
            QStringLiteral("This month's calls have cost £0.09 so far, 80\u00a0% of your monthly limit of £0.10.");
        QTRY_COMPARE_WITH_TIMEOUT(statusIconOf(w)->toolTip(), QStringLiteral("Tolvane: £0.09, 1 minute\n") + notice,
                                  LongWait);
        QCOMPARE(w.windowTitle(), QStringLiteral("Tolvane"));
    }

    void exitTakesTheIconAway()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        f.start();
        QVERIFY(statusIconOf(w));
        w.exitProgram();
        QVERIFY(!statusIconOf(w));
    }
};

QTEST_MAIN(TestStatusIcon)
#include "tst_statusicon.moc"
