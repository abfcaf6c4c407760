// The program's start: the main window on its clock and message boxes, the
// event loop, and an end before any window when the user says No.
#include "app/run.h"
#include "appfolder.h"
#include "fakeclock.h"
#include "foundations/ui.h"
#include "recordingmessageboxes.h"
#include "scratchdisk.h"
#include "testdata.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QtTest>

class TestRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Gui::setUpApplication(); }

    void noToTheStartUpQuestionEndsBeforeAnyWindow()
    {
        AppFolder folder; // no rates file
        FakeClock clock;
        RecordingMessageBoxes boxes;
        boxes.answers = {MessageBoxes::Answer::No};
        bool loopRan = false;
        QTimer::singleShot(0, qApp, [&] {
            loopRan = true;
            QApplication::exit(3);
        });
        QCOMPARE(runTolvane(clock, boxes, folder.dir()), 0);
        QVERIFY(!loopRan);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.first().title, QStringLiteral("File not found, create a new one?"));
        QCoreApplication::processEvents(); // the guard timer, so it does not outlive this test
    }

    void exitEndsTheEventLoopWithStatusZero_data()
    {
        QTest::addColumn<bool>("runtimeWritable");
        QTest::newRow("a runtime folder") << true;
        // Without a place for the lock the meter still runs, as it did before.
        QTest::newRow("a read-only runtime folder") << false;
    }
    void exitEndsTheEventLoopWithStatusZero()
    {
        QFETCH(bool, runtimeWritable);
        ScratchDisk runtime;
        const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", before); });
        if (!runtimeWritable) {
            if (!runtime.mounted())
                QSKIP(ScratchDisk::why());
            QFile::setPermissions(runtime.dir().path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ExeOwner);
            QVERIFY(runtime.makeReadOnly());
            qputenv("XDG_RUNTIME_DIR", runtime.dir().path().toLocal8Bit());
        }
        AppFolder folder;
        folder.write(QStringLiteral("PhoneRates.Txt"), UsualRates);
        FakeClock clock;
        RecordingMessageBoxes boxes;
        bool shown = false;
        QTimer::singleShot(0, qApp, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmTolvane") && w->isVisible()) {
                    shown = true;
                    w->findChild<QAbstractButton *>(QStringLiteral("cmdExit"))->click();
                }
            if (!shown)
                QApplication::exit(3);
        });
        QCOMPARE(runTolvane(clock, boxes, folder.dir()), 0);
        QVERIFY(shown);
        QVERIFY(boxes.shown.isEmpty());
    }
};

QTEST_MAIN(TestRun)
#include "tst_run.moc"
