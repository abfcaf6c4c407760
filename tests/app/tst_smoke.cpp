// The whole program once over on whatever platform it runs on (offscreen in
// the suite; Wayland under Weston and X11 under Xvfb by the scripts beside
// it): every window opens, the menus and a message box show, the access
// keys work, and a call is metered and logged.
#include "about/frmabout.h"
#include "calllog/frmcostslog.h"
#include "calllog/logview.h"
#include "foundations/ui.h"
#include "mainwindowfixture.h"
#include "rates/frmchangerates.h"
#include "windowparts.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestSmoke : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Gui::setUpApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void everyWindowOpensAndACallIsLogged()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.showAtStartup();
        QVERIFY(QTest::qWaitForWindowExposed(&w, LongWait));
        // A display without a keyboard (Weston's headless backend) never
        // makes a window active; there the buttons are pressed instead.
        w.activateWindow();
        const bool keyboard = QGuiApplication::platformName() == QLatin1String("wayland")
                                  ? QTest::qWaitFor([&] { return w.isActiveWindow(); }, 3000)
                                  : QTest::qWaitForWindowActive(&w, LongWait);
        if (keyboard) {
            QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
        } else {
            qInfo("no keyboard on this display: the access keys are not tried");
            w.cmdStart->click();
        }
        QTRY_VERIFY_WITH_TIMEOUT(w.session().meter().isRunning(), LongWait);
        f.run(60);
        QCOMPARE(w.lblCosts->text(), QStringLiteral("£0.09"));
        if (keyboard)
            QTest::keyClick(&w, Qt::Key_T, Qt::AltModifier);
        else
            w.cmdStop->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.session().meter().isRunning(), LongWait);
        if (keyboard) {
            QTest::keyClick(&w, Qt::Key_O, Qt::AltModifier);
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), LongWait);
            QCOMPARE(QApplication::activePopupWidget(), w.mnuOptions);
            QApplication::activePopupWidget()->close();
        } else {
            w.mnuOptions->popup(w.mapToGlobal(QPoint(0, 0)));
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), LongWait);
            w.mnuOptions->close();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), LongWait);
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")),
                 QByteArray("\"09/12/2026      -      10:00:00      -      \xA3"
                            "0.09\"\r\n"));

        w.mnuChangeRates->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(changeRatesOf(w), LongWait));
        changeRatesOf(w)->CancelButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.isVisible(), LongWait);

        w.mnuOptionsDisplayLog->trigger();
        auto *log = w.findChild<frmCostsLog *>();
        QVERIFY(QTest::qWaitForWindowExposed(log, LongWait));
        QCOMPARE(log->Text1->recordCount(), 1);
        // Selected text is offered as the primary selection where there is one (X11).
        if (QApplication::clipboard()->supportsSelection()) {
            log->Text1->setFocus();
            QTest::keyClick(log->Text1, Qt::Key_End, Qt::ShiftModifier);
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text(QClipboard::Selection),
                                      QStringLiteral("09/12/2026      -      10:00:00      -      £0.09"), LongWait);
        }
        log->cmdOk->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.isVisible(), LongWait);

        w.mnuAbout->trigger();
        auto *about = w.findChild<frmAbout *>();
        QVERIFY(QTest::qWaitForWindowExposed(about, LongWait));
        about->cmdOK->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.isVisible(), LongWait);

        // A real message box shows, and is answered while the meter goes on.
        QtMessageBoxes boxes;
        bool closed = false;
        boxes.tell(&w, QStringLiteral("No log exists at the moment!"), QStringLiteral("File Error"),
                   MessageBoxes::Icon::None, {}, this, [&] { closed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()), LongWait);
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(QTest::qWaitForWindowExposed(box, LongWait));
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY_WITH_TIMEOUT(closed, LongWait);
    }
};

QTEST_MAIN(TestSmoke)
#include "tst_smoke.moc"
