// The status icon in the desktop's notification area during a call. Run
// under a desktop with a notification area (tests/app/with_xvfb.sh --tray);
// elsewhere it skips, as the program shows no icon there.
#include "foundations/ui.h"
#include "mainwindowfixture.h"

#include <QSystemTrayIcon>
#include <QtTest>

class TestStatusIcon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Gui::setUpApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // A tray may take a moment to claim the notification area.
        if (!QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 3000))
            QSKIP("this desktop has no notification area");
    }

    void showsTheCostFromStartToStop()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.show();
        QVERIFY(!w.statusIcon());
        f.start();
        QSystemTrayIcon *icon = w.statusIcon();
        QVERIFY(icon);
        QVERIFY(icon->isVisible());
        QVERIFY(!icon->icon().isNull());
        QCOMPARE(icon->toolTip(), QStringLiteral("Tolvane: £0.05"));
        f.run(60);
        QCOMPARE(icon->toolTip(), QStringLiteral("Tolvane: £0.09"));
        // Activating it brings the main window back.
        w.showMinimized();
        emit icon->activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(w.isVisible() && !w.isMinimized());
        w.stopCall();
        QVERIFY(!w.statusIcon());
    }

    void exitTakesTheIconAway()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        f.start();
        QVERIFY(w.statusIcon());
        w.exitProgram();
        QVERIFY(!w.statusIcon());
    }
};

QTEST_MAIN(TestStatusIcon)
#include "tst_statusicon.moc"
