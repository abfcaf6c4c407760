// Nothing waits inside the meter: while a message or question is up and the
// user has not answered, the clock, the minutes, the connection, the
// buttons and a signal to end go on being handled at once, a message of a
// kind already up takes the new text instead of stacking, and every call
// ends in the log once. Boxes are held open as a user who has not clicked.
#include "failingdisk.h"
#include "foundations/ui.h"
#include "mainwindowfixture.h"
#include "metering/connectionwatcher.h"
#include "sessionparts.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cerrno>

namespace {

const QString Interface = QStringLiteral("tolvane-test");
const ConnectionWatcher::Link Up{41, Interface, true, false};
const ConnectionWatcher::Link Down{41, Interface, false, false};

// A file's place taken by a folder: it cannot be written until put right.
struct Blocked
{
    QDir folder;
    QString name;
    void block() const { folder.mkdir(name); }
    void putRight() const { folder.rmdir(name); }
};

int records(const QByteArray &file)
{
    return int(file.count("\r\n"));
}

} // namespace

class TestNoWaiting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Gui::setUpApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void whileAMessageIsUp_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("event");
        const QStringList messages{"the running call not kept", "a call not logged", "calls recovered at the start",
                                   "the question about the rates"};
        const QStringList events{"a tick", "a minute charged", "the link down and up",  "Stop",
                                 "Exit",   "a signal",         "the same message again"};
        for (const QString &message : messages)
            for (const QString &event : events)
                QTest::addRow("%s, %s", qPrintable(message), qPrintable(event)) << message << event;
    }
    void whileAMessageIsUp()
    {
        QFETCH(QString, message);
        QFETCH(QString, event);
        const bool question = message == QLatin1String("the question about the rates");
        MainWindowFixture f(question ? QByteArray() : UsualRates);
        f.boxes.holdOpen = true;
        f.folder.write(QStringLiteral("Tolvane.ini"), "[Connection]\nInterface=" + Interface.toLatin1() + "\n");
        int callsBefore = 0;
        if (message == QLatin1String("calls recovered at the start")) {
            f.folder.write(QStringLiteral("Calls.pending"), logLine("08/12/2026", "21:00:00", "0.13"));
            callsBefore = 1;
        }
        const Blocked pending{f.folder.dir(), QStringLiteral("Calls.pending")};
        const Blocked log{f.folder.dir(), QStringLiteral("Calls.log")};
        if (message == QLatin1String("the running call not kept"))
            pending.block();
        if (message == QLatin1String("a call not logged"))
            log.block();

        frmTolvane &w = f.open();
        QSignalSpy started(&w.session(), &CallSession::started);
        QSignalSpy ended(&w, &frmTolvane::ended);
        ConnectionWatcher *connection = watcherOf(w.session());
        QVERIFY(connection);
        const bool atStart = question || callsBefore > 0;
        if (!atStart) {
            w.show();
            connection->take(Up);
            if (message == QLatin1String("a call not logged"))
                connection->take(Down);
        }
        QCOMPARE(f.boxes.openCount(), 1);
        const QString kind = f.boxes.open().kind;
        // The start's own message keeps the window back until it is answered.
        QCOMPARE(w.isVisible(), !atStart);
        // Until the user answers, the cause may be put right (space freed).
        if (event != QLatin1String("the same message again")) {
            pending.putRight();
            log.putRight();
        }

        bool signalled = false;
        if (event == QLatin1String("a tick")) {
            f.run(1);
            if (w.session().isRunning())
                QCOMPARE(w.lblTimeOnline->text(), QStringLiteral("00:00:01"));
        } else if (event == QLatin1String("a minute charged")) {
            connection->take(Up);
            f.run(60);
            QCOMPARE(w.session().meter().minutesCharged(), 1);
            QCOMPARE(w.lblCosts->text(), question ? QStringLiteral("£0.05") : QStringLiteral("£0.09"));
        } else if (event == QLatin1String("the link down and up")) {
            connection->take(Up);
            connection->take(Down);
            QVERIFY(!w.session().isRunning());
            connection->take(Up);
            QVERIFY(w.session().isRunning());
        } else if (event == QLatin1String("Stop")) {
            connection->take(Up);
            w.session().stop();
        } else if (event == QLatin1String("Exit")) {
            connection->take(Up);
            w.exitProgram();
        } else if (event == QLatin1String("a signal")) {
            connection->take(Up);
            w.endWithoutWindows();
            signalled = true;
        } else if (event == QLatin1String("the same message again")) {
            if (message == QLatin1String("the running call not kept")
                || message == QLatin1String("a call not logged")) {
                connection->take(Down);
                connection->take(Up);
                connection->take(Down);
                connection->take(Up);
                if (message == QLatin1String("a call not logged"))
                    connection->take(Down);
            } else {
                // The start's own messages come once; a call meanwhile is metered.
                connection->take(Up);
            }
            pending.putRight();
            log.putRight();
        }
        // The window shows what the session says, whatever is on screen.
        if (!w.session().hasEnded()) {
            QCOMPARE(w.cmdStop->isEnabled(), w.session().isRunning());
            QCOMPARE(w.cmdStart->isEnabled(), !w.session().isRunning());
        }
        // One box a kind: a second message of the kind showed in the first.
        for (const auto &shown : f.boxes.shown)
            if (!shown.kind.isEmpty())
                QCOMPARE(std::count_if(f.boxes.shown.cbegin(), f.boxes.shown.cend(),
                                       [&](const auto &other) { return other.kind == shown.kind; }),
                         1);
        if (event == QLatin1String("the same message again") && !kind.isEmpty())
            QVERIFY(f.boxes.shown.first().updates > 0);

        // Ended by a signal: at once, with the box still up and its text on stderr.
        if (signalled) {
            QCOMPARE(ended.size(), 1);
            QCOMPARE(f.boxes.openCount(), 0);
        } else {
            // The user now answers everything, and ends the program.
            while (f.boxes.openCount() > 0 && ended.isEmpty())
                f.boxes.closeOldest(MessageBoxes::Answer::No);
            w.exitProgram();
            QCOMPARE(ended.size(), 1);
        }
        QVERIFY(!w.session().isRunning());
        // Every call in the log once.
        QCOMPARE(records(f.folder.read(QStringLiteral("Calls.log"))), callsBefore + int(started.size()));
        QVERIFY(!f.folder.exists(QStringLiteral("Calls.pending")));
    }

    // A full disk while the link goes up and down hundreds of times: one
    // box of each kind, whose count of calls owed grows; no stack of boxes,
    // no crash; once space is freed, every call is in the log once.
    void aFullDiskLinkStorm()
    {
        MainWindowFixture f;
        f.boxes.holdOpen = true;
        f.folder.write(QStringLiteral("Tolvane.ini"), "[Connection]\nInterface=" + Interface.toLatin1() + "\n");
        frmTolvane &w = f.open();
        w.show();
        ConnectionWatcher *connection = watcherOf(w.session());
        constexpr int Cycles = 400;
        {
            const FailingDisk::Fault full(f.disk, FailingDisk::At::Write, 0, ENOSPC, FailingDisk::Times::Always);
            for (int i = 0; i < Cycles; ++i) {
                connection->take(Up);
                f.clock.advance(1);
                connection->take(Down);
            }
        }
        QCOMPARE(f.boxes.openCount(), 2); // the running call not kept; the calls not logged
        QCOMPARE(f.boxes.shown.size(), 2);
        QVERIFY2(f.boxes.shown[1].text.contains(QStringLiteral("This call and %1 before it").arg(Cycles - 1)),
                 qPrintable(f.boxes.shown[1].text));
        QCOMPARE(owedCalls(w.session()), Cycles);
        QVERIFY(!f.folder.exists(QStringLiteral("Calls.log")));
        // Space again: the next call's Stop logs them all, in order, and itself.
        connection->take(Up);
        connection->take(Down);
        QCOMPARE(records(f.folder.read(QStringLiteral("Calls.log"))), Cycles + 1);
        QVERIFY(!f.folder.exists(QStringLiteral("Calls.pending")));
        w.exitProgram();
        QCOMPARE(records(f.folder.read(QStringLiteral("Calls.log"))), Cycles + 1);
    }

    // A message about the running call is shown once the window shows the
    // call: its buttons swapped and its cost on screen.
    void theCallIsShownBeforeItsMessage()
    {
        MainWindowFixture f;
        f.folder.dir().mkdir(QStringLiteral("Calls.pending"));
        frmTolvane &w = f.open();
        w.show();
        bool inStep = false;
        f.boxes.whileShown = [&] {
            inStep = w.cmdStop->isEnabled() && !w.cmdStart->isEnabled() && w.lblCosts->text() == QStringLiteral("£0.05")
                     && w.lblStart->text() == QStringLiteral("10:00:00");
        };
        w.cmdStart->click();
        QCOMPARE(f.boxes.shown.size(), 1);
        QVERIFY(inStep);
    }

    // A slot of the session called from inside its own work (a handler of
    // a signal it sends) runs once that work is done, not in the middle of it.
    void theSessionsSlotsRunOneAtATime()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        CallSession &session = w.session();
        QStringList order;
        connect(&session, &CallSession::started, this, [&] {
            order << QStringLiteral("started");
            session.stop(); // as a connection going down at that moment would
            order << QStringLiteral("stop asked");
        });
        connect(&session, &CallSession::costChanged, this, [&] { order << QStringLiteral("cost shown"); });
        connect(&session, &CallSession::stopped, this, [&] { order << QStringLiteral("stopped"); });
        session.start();
        QCOMPARE(order, (QStringList{"started", "stop asked", "cost shown"}));
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 4, LongWait);
        QCOMPARE(order.last(), QStringLiteral("stopped"));
        QCOMPARE(w.cmdStart->isEnabled(), true);
        QCOMPARE(records(f.folder.read(QStringLiteral("Calls.log"))), 1);
    }
};

QTEST_MAIN(TestNoWaiting)
#include "tst_nowaiting.moc"
