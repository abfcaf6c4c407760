// The program's start: the main window on its clock and message boxes, the
// event loop, and an end before any window when the user says No.
#include "app/faces/frmtolvane.h"
#include "app/start/run.h"
#include "app/start/singleinstance.h"
#include "appfolder.h"
#include "fakeclock.h"
#include "foundations/ui.h"
#include "recordingmessageboxes.h"
#include "scratchdisk.h"
#include "testdata.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

frmTolvane *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmTolvane"))
            return static_cast<frmTolvane *>(w);
    return nullptr;
}

// Once the event loop runs and the main window is on screen, does this; a
// loop that never gets there ends with status 3 after the longest wait.
void whenShown(QObject *context, const std::function<void(frmTolvane *)> &act)
{
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, act] {
        frmTolvane *main = mainWindow();
        if (!main || !main->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(main);
    });
    poll->start(10);
    QTimer::singleShot(LongWait, poll, [] { QApplication::exit(3); });
}

} // namespace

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
        bool everShown = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] { everShown |= mainWindow() && mainWindow()->isVisible(); });
        watch.start(0);
        QTimer::singleShot(LongWait, qApp, [] { QApplication::exit(3); });
        QCOMPARE(runTolvane(clock, boxes, folder.dir()), 0);
        QVERIFY(!everShown);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.first().title, QStringLiteral("File not found, create a new one?"));
    }

    // Another local user's folder in the place of the runtime folder (no
    // XDG_RUNTIME_DIR, /tmp/runtime-<name> made by them): Qt refuses it, so
    // no meter can answer there. The lock beside the files still keeps one
    // meter per folder: a second start says so and ends, rather than run.
    void aFolderHeldByAMeterThatDoesNotAnswerIsNotMeteredTwice()
    {
        if (::geteuid() != 0)
            QSKIP("making a folder another user owns needs root");
        QTemporaryDir foreign;
        QVERIFY(QFile::setPermissions(foreign.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                          | QFileDevice::WriteOther | QFileDevice::ExeOther));
        QVERIFY(::chown(QFile::encodeName(foreign.path()).constData(), 65534, 65534) == 0);
        const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", before); });
        qputenv("XDG_RUNTIME_DIR", foreign.path().toLocal8Bit());
        AppFolder folder;
        folder.write(QStringLiteral("PhoneRates.Txt"), UsualRates);
        // The meter already there: it holds the lock.
        const int first = ::open(QFile::encodeName(folder.path(QStringLiteral(".tolvane.lock"))).constData(),
                                 O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        struct flock whole = {};
        whole.l_type = F_WRLCK;
        QVERIFY(first >= 0 && ::fcntl(first, F_OFD_SETLK, &whole) == 0);
        QVERIFY(SingleInstance::isHeld(folder.dir()));
        const auto release = qScopeGuard([first] { ::close(first); });
        FakeClock clock;
        RecordingMessageBoxes boxes;
        QCOMPARE(runTolvane(clock, boxes, folder.dir()), 1);
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY2(boxes.shown[0].text.contains(QStringLiteral("already running")), qPrintable(boxes.shown[0].text));
        QVERIFY(QApplication::topLevelWidgets().isEmpty()
                || std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                                [](QWidget *w) { return w->isVisible(); }));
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
            QFile::setPermissions(runtime.dir().path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QVERIFY(runtime.makeReadOnly());
            qputenv("XDG_RUNTIME_DIR", runtime.dir().path().toLocal8Bit());
        }
        AppFolder folder;
        folder.write(QStringLiteral("PhoneRates.Txt"), UsualRates);
        FakeClock clock;
        RecordingMessageBoxes boxes;
        bool shown = false;
        whenShown(this, [&](frmTolvane *main) {
            shown = true;
            main->cmdExit->click();
        });
        QCOMPARE(runTolvane(clock, boxes, folder.dir()), 0);
        QVERIFY(shown);
        QVERIFY(boxes.shown.isEmpty());
    }

    // A signal to end (a logout or shutdown, kill, Ctrl+C, a closed
    // terminal) during a call logs the call and ends the loop in order.
    void aSignalToEndLogsTheRunningCall_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void aSignalToEndLogsTheRunningCall()
    {
        QFETCH(int, signalNumber);
        AppFolder folder;
        folder.write(QStringLiteral("PhoneRates.Txt"), UsualRates);
        FakeClock clock;
        RecordingMessageBoxes boxes;
        whenShown(this, [&](frmTolvane *main) {
            main->cmdStart->click();
            clock.advance(61);
            main->session().tick();
            ::raise(signalNumber);
        });
        QCOMPARE(runTolvane(clock, boxes, folder.dir()), 0);
        QCOMPARE(folder.read(QStringLiteral("Calls.log")),
                 QByteArray("\"09/12/2026      -      10:00:00      -      \xA3"
                            "0.09\"\r\n"));
        QVERIFY(!folder.exists(QStringLiteral("Calls.pending")));
        QVERIFY(boxes.shown.isEmpty());
        // Once the program has ended, a signal asking it to end again
        // cannot cut short what is left of the ending.
        struct sigaction now = {};
        ::sigaction(signalNumber, nullptr, &now);
        QVERIFY(now.sa_handler == SIG_IGN);
    }

    // The lock is taken only on a regular file of the user's own, never
    // through a link or waiting on a FIFO; whatever else stands there is
    // told truly, and no meter runs. What a lock file holds means nothing:
    // one left by a meter that has ended is taken, whatever is written in it.
    void theLockFile_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("told"); // empty: the meter runs
        QTest::newRow("left by a meter that ended") << "left behind"
                                                    << "";
        QTest::newRow("a FIFO") << "fifo"
                                << "is not Tolvane's lock file: it is a named pipe (FIFO)";
        QTest::newRow("a folder") << "folder"
                                  << "is not Tolvane's lock file: it is a folder";
        QTest::newRow("a dangling link") << "dangling link"
                                         << "is not Tolvane's lock file: it is a symbolic link";
        QTest::newRow("a link to the log") << "link to the log"
                                           << "is not Tolvane's lock file: it is a symbolic link";
        // Others could hold it open (a read lock) and so stop every start:
        // it is not trusted, and one of the user's own alone takes its place.
        QTest::newRow("a file others may open, held by another") << "others may open"
                                                                 << "";
        QTest::newRow("another user's file") << "another user's"
                                             << "is not Tolvane's lock file: it belongs to another user";
        QTest::newRow("a folder that cannot be written") << "read-only folder"
                                                         << "No lock can be taken in";
        // Only a file open for writing can be locked against another meter.
        QTest::newRow("a lock file on a disk that cannot be written") << "read-only lock file"
                                                                      << "No lock can be taken in";
        QTest::newRow("a lock file of the user's that cannot be written") << "unwritable"
                                                                          << "";
    }
    void theLockFile()
    {
        QFETCH(QString, entry);
        QFETCH(QString, told);
        if (::geteuid() != 0
            && (entry == QLatin1String("another user's") || entry.startsWith(QLatin1String("read-only"))))
            QSKIP("needs root");
        AppFolder folder;
        folder.write(QStringLiteral("PhoneRates.Txt"), UsualRates);
        folder.write(QStringLiteral("Calls.log"), logLine("08/12/2026", "21:00:00", "0.13"));
        const QString lock = folder.path(QStringLiteral(".tolvane.lock"));
        const QByteArray lockName = QFile::encodeName(lock);
        ScratchDisk readOnly;
        QDir where = folder.dir();
        if (entry == QLatin1String("left behind"))
            folder.write(QStringLiteral(".tolvane.lock"), "1\ntolvane\nx\n");
        else if (entry == QLatin1String("fifo"))
            QVERIFY(::mkfifo(lockName.constData(), 0600) == 0);
        int othersHold = -1;
        if (entry == QLatin1String("others may open")) {
            folder.write(QStringLiteral(".tolvane.lock"), QByteArray());
            QVERIFY(::chmod(lockName.constData(), 0644) == 0);
            othersHold = ::open(lockName.constData(), O_RDONLY | O_CLOEXEC);
            struct flock reading = {};
            reading.l_type = F_RDLCK;
            reading.l_whence = SEEK_SET;
            QVERIFY(::fcntl(othersHold, F_OFD_SETLK, &reading) == 0);
        } else if (entry == QLatin1String("folder"))
            QVERIFY(folder.dir().mkdir(QStringLiteral(".tolvane.lock")));
        else if (entry == QLatin1String("dangling link"))
            QVERIFY(QFile::link(folder.path(QStringLiteral("nowhere")), lock));
        else if (entry == QLatin1String("link to the log"))
            QVERIFY(QFile::link(folder.path(QStringLiteral("Calls.log")), lock));
        else if (entry == QLatin1String("another user's")) {
            folder.write(QStringLiteral(".tolvane.lock"), "1\ntolvane\nx\n");
            QVERIFY(::chown(lockName.constData(), 65534, 65534) == 0);
            QVERIFY(::chmod(lockName.constData(), 0666) == 0);
        } else if (entry == QLatin1String("unwritable")) {
            folder.write(QStringLiteral(".tolvane.lock"), QByteArray());
            QVERIFY(::chmod(lockName.constData(), 0400) == 0);
        } else if (entry.startsWith(QLatin1String("read-only"))) {
            if (!readOnly.mounted())
                QSKIP(ScratchDisk::why());
            readOnly.write(QStringLiteral("PhoneRates.Txt"), UsualRates);
            if (entry == QLatin1String("read-only lock file")) {
                readOnly.write(QStringLiteral(".tolvane.lock"), QByteArray());
                QVERIFY(::chmod(QFile::encodeName(readOnly.dir().filePath(QStringLiteral(".tolvane.lock"))), 0600)
                        == 0);
            }
            QVERIFY(readOnly.makeReadOnly());
            where = readOnly.dir();
        }
        FakeClock clock;
        RecordingMessageBoxes boxes;
        bool shown = false;
        if (told.isEmpty())
            whenShown(this, [&](frmTolvane *main) {
                shown = true;
                main->cmdExit->click();
            });
        else
            QTimer::singleShot(LongWait, qApp, [] { QApplication::exit(3); });
        QCOMPARE(runTolvane(clock, boxes, where), told.isEmpty() ? 0 : 1);
        QCOMPARE(shown, told.isEmpty());
        if (!told.isEmpty()) {
            QCOMPARE(boxes.shown.size(), 1);
            QVERIFY2(boxes.shown[0].text.contains(told), qPrintable(boxes.shown[0].text));
        }
        if (othersHold >= 0) {
            struct stat st = {};
            QVERIFY(::lstat(lockName.constData(), &st) == 0 && (st.st_mode & 0777) == 0600);
            ::close(othersHold);
        }
        // Whatever stood there is as it was, and so is the log.
        QCOMPARE(folder.read(QStringLiteral("Calls.log")), logLine("08/12/2026", "21:00:00", "0.13"));
        if (entry == QLatin1String("fifo")) {
            struct stat st = {};
            QVERIFY(::lstat(lockName.constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        }
    }

    // The lock file as a meter's start finds it: one made readable by others
    // (a restore, chmod -R a+r) or unwritable is replaced by one of the
    // user's alone only where no meter holds it; one a meter holds is never
    // replaced, and no second meter runs. Run as a user other than root
    // where the test is root: root may write any file, and so would never
    // meet an unwritable one.
    void aLockFileIsReplacedOnlyWhereNoMeterHoldsIt_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("held"); // a meter holds it, with a write lock
        QTest::newRow("readable by the group") << 0640 << false;
        QTest::newRow("readable by others, not the group") << 0604 << false;
        QTest::newRow("unwritable") << 0400 << false;
        QTest::newRow("readable by others, held by a meter") << 0644 << true;
        QTest::newRow("unwritable, held by a meter") << 0400 << true;
    }
    void aLockFileIsReplacedOnlyWhereNoMeterHoldsIt()
    {
        QFETCH(int, mode);
        QFETCH(bool, held);
        AppFolder folder;
        const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
        const QByteArray lockName = QFile::encodeName(folder.path(QStringLiteral(".tolvane.lock")));
        QVERIFY(::chown(QFile::encodeName(folder.dir().absolutePath()).constData(), user, user) == 0);
        // Made and held as the user's meter would, then its mode changed.
        struct Identity
        {
            uid_t before;
            explicit Identity(uid_t user) : before(::geteuid()) { QVERIFY(::seteuid(user) == 0); }
            ~Identity() { QVERIFY(::seteuid(before) == 0); }
        };
        int meter = -1;
        {
            const Identity as(user);
            meter = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(meter >= 0);
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            if (held)
                QVERIFY(::fcntl(meter, F_OFD_SETLK, &lock) == 0);
            QVERIFY(::fchmod(meter, mode_t(mode)) == 0);
        }
        struct stat before = {};
        QVERIFY(::stat(lockName.constData(), &before) == 0);
        SingleInstance::Claim claim;
        bool isHeld = false;
        {
            const Identity as(user);
            isHeld = SingleInstance::isHeld(folder.dir());
            SingleInstance second(folder.dir());
            claim = second.claim(SingleInstance::Asking::Not);
        }
        ::close(meter);
        struct stat after = {};
        QVERIFY(::stat(lockName.constData(), &after) == 0);
        QCOMPARE(isHeld, held);
        if (held) {
            QCOMPARE(claim, SingleInstance::Claim::HeldSilent);
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_mode & 07777, mode_t(mode));
        } else {
            QCOMPARE(claim, SingleInstance::Claim::Claimed);
            QVERIFY(after.st_ino != before.st_ino);
            QCOMPARE(after.st_mode & 07777, mode_t(0600));
        }
    }

    // A start on a full disk holds the folder as any other (nothing is
    // written to take the lock), so a second start there never meters
    // beside it, before or after space is freed.
    void aFullDiskIsHeldAsAnyOther()
    {
        ScratchDisk disk;
        if (!disk.mounted())
            QSKIP(ScratchDisk::why());
        disk.write(QStringLiteral("PhoneRates.Txt"), UsualRates);
        disk.fill();
        SingleInstance first(disk.dir());
        QCOMPARE(first.claim(SingleInstance::Asking::Not), SingleInstance::Claim::Claimed);
        QVERIFY(SingleInstance::isHeld(disk.dir()));
        SingleInstance second(disk.dir());
        QCOMPARE(second.claim(SingleInstance::Asking::Not), SingleInstance::Claim::HeldSilent);
        QVERIFY(disk.putRight(QStringLiteral("full")));
        SingleInstance third(disk.dir());
        QCOMPARE(third.claim(SingleInstance::Asking::Not), SingleInstance::Claim::HeldSilent);
    }

    // Where the log cannot take the call, the exit status says so and the
    // call stays beside the log.
    void aCallThatCannotBeLoggedAtTheEndGivesStatusOne()
    {
        AppFolder folder;
        folder.write(QStringLiteral("PhoneRates.Txt"), UsualRates);
        QVERIFY(folder.dir().mkdir(QStringLiteral("Calls.log")));
        FakeClock clock;
        RecordingMessageBoxes boxes;
        whenShown(this, [&](frmTolvane *main) {
            main->cmdStart->click();
            ::raise(SIGTERM);
        });
        QCOMPARE(runTolvane(clock, boxes, folder.dir()), 1);
        QVERIFY(boxes.shown.isEmpty()); // no window after a signal to end: stderr alone
        // The call is kept, with its whole record: ended by the program's end.
        const QByteArray kept = folder.read(QStringLiteral("Calls.pending"));
        QVERIFY2(kept.startsWith("\"09/12/2026      -      10:00:00      -      \xA3"
                                 "0.05\"\r\nstart=2026-12-09T10:00:00")
                     && kept.endsWith(" ended_by=program-end\r\n"),
                 kept.constData());
    }
};

QTEST_MAIN(TestRun)
#include "tst_run.moc"
