// The faults a user can meet, met for real, one row per file operation and
// fault: a full disk, a folder the user may not write to (run as another
// user, since the tests run as root), a folder in place of a file, a file
// that vanishes while the user is asked, and a save killed half way. After
// each: every file byte for byte as before (or completely written), the
// program as before, and the user told.
#include "calllog/frmcostslog.h"
#include "calllog/pendingcalls.h"
#include "failingdisk.h"
#include "foundations/ui.h"
#include "mainwindowfixture.h"
#include "rates/frmchangerates.h"
#include "rates/ratesfile.h"
#include "scratchdisk.h"
#include "windowparts.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Operation { RatesSave, LogAppend, ClearLog, RatesRead, LogRead };
enum class Fault { DiskFull, NotWritable, FolderInPlace, Vanishes };

// A log filling its last 4 KiB page, so that on a full disk the next record needs a new one.
const QByteArray Log = QByteArray(4094, 'x') + "\r\n";

// Every entry of a folder and what it holds.
QMap<QString, QByteArray> snapshot(const QDir &dir)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.fileName() == QLatin1String(".filler"))
            continue;
        QFile file(entry.filePath());
        files[entry.fileName()] =
            entry.isDir() ? QByteArray("<folder>") : (file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>");
    }
    return files;
}

// Runs one operation through the windows, as the user would, and reports
// what the user saw and how the program was left.
struct Outcome
{
    QStringList boxes; // title: text, of every message box
    bool idle = false;
    bool ratesAsBefore = false;
    bool running = false; // the program did not end
};

Outcome perform(Operation operation, const QDir &folder, const std::function<void()> &whileAsked = {})
{
    FakeClock clock;
    RecordingMessageBoxes boxes;
    boxes.answers = {MessageBoxes::Answer::Yes, MessageBoxes::Answer::Yes};
    boxes.whileShown = whileAsked;
    Outcome outcome;
    {
        CallSession session(clock, folder);
        frmTolvane w(session, boxes);
        w.startUp(StartUpReport::begin(session));
        boxes.settle();
        switch (operation) {
        case Operation::RatesSave:
            w.mnuChangeRates->trigger();
            changeRatesOf(w)->txtRate[0]->setText(QStringLiteral("0.5"));
            changeRatesOf(w)->OKButton->click();
            break;
        case Operation::LogAppend:
            w.session().start();
            clock.advance(61);
            w.session().tick();
            w.cmdStop->click();
            break;
        case Operation::ClearLog:
            w.mnuOptionsDisplayLog->trigger();
            w.findChild<frmCostsLog *>()->cmdClear->click();
            break;
        case Operation::RatesRead:
            break; // reading the rates is the start-up itself
        case Operation::LogRead:
            w.mnuOptionsDisplayLog->trigger();
            break;
        }
        boxes.settle();
        for (const auto &box : boxes.shown)
            outcome.boxes << box.title + QStringLiteral(": ") + box.text;
        outcome.idle = w.cmdStart->isEnabled() && !w.session().meter().isRunning();
        outcome.ratesAsBefore = w.session().meter().rates().standard == Money::fromTenThousandths(400);
        outcome.running = !w.session().hasEnded();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return outcome;
}

const char *const ChildOperation = "TOLVANE_FAULT_OPERATION";
const char *const ChildFolder = "TOLVANE_FAULT_FOLDER";

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Fault)

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Gui::setUpApplication(); }

    void faults_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("told"); // the start of the first message box, title: text
        QTest::addColumn<bool>("unchanged");
        const QString saveFailed = QStringLiteral("Change Phone Rates: The rates could not be saved");
        const QString appendFailed = QStringLiteral("Tolvane: This call could not be added to the log");
        const QString noLog = QStringLiteral("File Error: No log exists at the moment!");
        const QString question =
            QStringLiteral("File not found, create a new one?: File 'PhoneRates.Txt' cannont be found!");
        QTest::newRow("rates save, disk full") << Operation::RatesSave << Fault::DiskFull << saveFailed << true;
        QTest::newRow("rates save, folder not writable")
            << Operation::RatesSave << Fault::NotWritable << saveFailed << true;
        // The folder is met first at start-up (the question), then by the save.
        QTest::newRow("rates save, folder in place of the file")
            << Operation::RatesSave << Fault::FolderInPlace << saveFailed << true;
        QTest::newRow("log append, disk full") << Operation::LogAppend << Fault::DiskFull << appendFailed << true;
        QTest::newRow("log append, folder not writable")
            << Operation::LogAppend << Fault::NotWritable << appendFailed << true;
        QTest::newRow("log append, folder in place of the file")
            << Operation::LogAppend << Fault::FolderInPlace << appendFailed << true;
        // Deleting takes no room: on a full disk Clear Log works.
        QTest::newRow("clear log, disk full") << Operation::ClearLog << Fault::DiskFull << QString() << false;
        QTest::newRow("clear log, folder not writable") << Operation::ClearLog << Fault::NotWritable << noLog << true;
        QTest::newRow("clear log, folder in place of the file")
            << Operation::ClearLog << Fault::FolderInPlace << noLog << true;
        QTest::newRow("clear log, file gone while asked") << Operation::ClearLog << Fault::Vanishes << noLog << false;
        QTest::newRow("rates read, folder in place of the file")
            << Operation::RatesRead << Fault::FolderInPlace << question << true;
        QTest::newRow("rates read, file not readable")
            << Operation::RatesRead << Fault::NotWritable << question << true;
        QTest::newRow("log read, file not readable") << Operation::LogRead << Fault::NotWritable << noLog << true;
        QTest::newRow("log read, folder in place of the file")
            << Operation::LogRead << Fault::FolderInPlace << noLog << true;
    }
    void faults()
    {
        QFETCH(Operation, operation);
        QFETCH(Fault, fault);
        QFETCH(QString, told);
        QFETCH(bool, unchanged);
        std::unique_ptr<ScratchDisk> disk;
        std::unique_ptr<AppFolder> temporary;
        FolderFiles *folder = nullptr;
        if (fault == Fault::DiskFull) {
            disk = std::make_unique<ScratchDisk>();
            if (!disk->mounted())
                QSKIP(ScratchDisk::why());
            folder = disk.get();
        } else {
            if (fault == Fault::NotWritable
                && (geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()))
                QSKIP("needs root and setpriv to run the program as another user");
            temporary = std::make_unique<AppFolder>();
            folder = temporary.get();
        }
        folder->write(QStringLiteral("PhoneRates.Txt"), UsualRates);
        folder->write(QStringLiteral("Calls.log"), Log);
        if (fault == Fault::FolderInPlace) {
            const QString name = operation == Operation::RatesSave || operation == Operation::RatesRead
                                     ? QStringLiteral("PhoneRates.Txt")
                                     : QStringLiteral("Calls.log");
            QFile::remove(folder->path(name));
            QVERIFY(folder->dir().mkdir(name));
        }
        if (fault == Fault::DiskFull)
            disk->fill();
        const QMap<QString, QByteArray> before = snapshot(folder->dir());

        Outcome outcome;
        if (fault == Fault::NotWritable) {
            outcome = asAnotherUser(operation, folder->dir());
            if (QTest::currentTestFailed())
                return;
        } else {
            outcome = perform(operation, folder->dir(), [&] {
                if (fault == Fault::Vanishes)
                    QFile::remove(folder->path(QStringLiteral("Calls.log")));
            });
        }

        // Clear Log always asks first; what matters is what follows.
        outcome.boxes.removeIf(
            [](const QString &box) { return box.startsWith(QStringLiteral("Clear Log?: Are you sure?\r\n")); });
        const QString seen =
            outcome.boxes.join(QStringLiteral(" | ")).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        if (told.isEmpty())
            QVERIFY2(outcome.boxes.isEmpty(), qPrintable(seen));
        else
            QVERIFY2(!outcome.boxes.isEmpty() && outcome.boxes.last().startsWith(told), qPrintable(seen));
        QMap<QString, QByteArray> after = snapshot(folder->dir());
        // A call the log cannot take is kept beside it, where the folder takes the file.
        // with its whole record on the line below.
        if (operation == Operation::LogAppend && after.contains(QStringLiteral("Calls.pending"))) {
            const QList<QByteArray> lines = after.take(QStringLiteral("Calls.pending")).split('\n');
            QCOMPARE(lines.size(), 3);
            QCOMPARE(lines[0], QByteArray("\"09/12/2026      -      10:00:00      -      \xA3"
                                          "0.09\"\r"));
            QVERIFY2(lines[1].startsWith("start=2026-12-09T10:00:00"), lines[1].constData());
        }
        if (unchanged)
            QCOMPARE(after, before);
        QVERIFY(outcome.running);
        QVERIFY(outcome.idle);
        if (operation == Operation::RatesSave && fault != Fault::FolderInPlace)
            QVERIFY(outcome.ratesAsBefore);
    }

    // A power cut while the running call's record is replaced leaves the
    // old record or the new one, whole: never half of one, never none.
    void theRunningCallsRecordIsAlwaysWhole()
    {
        AppFolder folder;
        const CallLog::Call a{QDate(2026, 12, 9), 10 * 3600, Money::fromTenThousandths(900), {}};
        const CallLog::Call b{QDate(2026, 12, 9), 10 * 3600, Money::fromTenThousandths(1300), {}};
        PendingCalls(folder.dir()).keepRunning(a);
        const QByteArray bytesA = runningRecord(CallLog::record(a)), bytesB = runningRecord(CallLog::record(b));
        std::mt19937 random(20261213);
        int kills = 0;
        for (int round = 0; round < 100; ++round) {
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                PendingCalls pending(folder.dir());
                for (int i = 0;; ++i)
                    pending.keepRunning(i % 2 ? a : b);
            }
            usleep(500 + random() % 5000);
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            kills += WIFSIGNALED(status);
            const QByteArray now = folder.read(PendingCalls::FileName);
            QVERIFY2(now == bytesA || now == bytesB, now.toHex().constData());
        }
        QCOMPARE(kills, 100);
        PendingCalls left(folder.dir());
        left.load();
        QCOMPARE(left.owed().size(), 1);
    }

    // The note of the log's size is what keeps a call appended just before
    // a kill from being logged again at the next start. Where the record
    // cannot be replaced (a full disk whose last page of the log still takes
    // the line), the note is written into it in place; where even that
    // fails, nothing is appended and the call stays owed as it was kept.
    void noAppendWithoutTheNoteThatGuardsIt_data()
    {
        QTest::addColumn<bool>("inPlaceFails");
        QTest::addColumn<bool>("appended");
        QTest::newRow("the note written in place") << false << true;
        QTest::newRow("the note not written at all") << true << false;
    }
    void noAppendWithoutTheNoteThatGuardsIt()
    {
        QFETCH(bool, inPlaceFails);
        QFETCH(bool, appended);
        AppFolder folder;
        FailingDisk disk;
        const CallLog::Call running{QDate(2026, 12, 9), 10 * 3600, Money::fromTenThousandths(900), {}};
        const CallLog::Call stopped{QDate(2026, 12, 9), 10 * 3600, Money::fromTenThousandths(1300), {}};
        {
            PendingCalls pending(folder.dir(), disk);
            QVERIFY(pending.keepRunning(running).ok);
            const FailingDisk::Fault noRoomForANewFile(disk, FailingDisk::At::Rename, 0, ENOSPC,
                                                       FailingDisk::Times::Always);
            // The syncs: the new file's (#1), the note written in place (#2), the append (#3).
            const FailingDisk::Fault noRoomInPlace(disk, FailingDisk::At::Sync, inPlaceFails ? 1 : 1000, ENOSPC);
            const PendingCalls::Logged logged = pending.log(stopped);
            QCOMPARE(logged.result.ok, appended);
            QCOMPARE(folder.exists(CallLog::FileName), appended);
            if (!appended)
                QCOMPARE(pending.owed(), QList<CallLog::Call>{stopped});
            // Killed here, before the record is settled.
        }
        // The next start logs the call once: as stopped where the append
        // was made, else as the record on the disk holds it.
        PendingCalls next(folder.dir());
        next.load();
        QVERIFY(next.log().result.ok);
        QVERIFY(next.settle().ok);
        const QByteArray log = folder.read(CallLog::FileName);
        QVERIFY2(log == CallLog::record(stopped) || (!appended && log == CallLog::record(running)), log.constData());
    }

    void aSaveKilledHalfWayLeavesTheOldFileOrTheNew()
    {
        AppFolder folder;
        const Rates a{Money::fromTenThousandths(400), Money::fromTenThousandths(150), Money::fromTenThousandths(100)};
        const Rates b{Money::fromTenThousandths(1234567), Money::fromTenThousandths(1),
                      Money::fromTenThousandths(99999)};
        QVERIFY(RatesFile::write(folder.dir(), a).ok);
        const QByteArray bytesA = RatesFile::format(a), bytesB = RatesFile::format(b);
        std::mt19937 random(20261212);
        int kills = 0;
        for (int round = 0; round < 100; ++round) {
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                for (int i = 0;; ++i)
                    RatesFile::write(folder.dir(), i % 2 ? a : b);
            }
            usleep(500 + random() % 5000);
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            kills += WIFSIGNALED(status);
            const QByteArray now = folder.read(QStringLiteral("PhoneRates.Txt"));
            QVERIFY2(now == bytesA || now == bytesB, now.toHex().constData());
        }
        QCOMPARE(kills, 100);
        // Temporary files of saves that were cut short may stay behind; they
        // never stand in for the rates file.
        QVERIFY(RatesFile::read(folder.dir()).complete());
    }

private:
    // Runs the operation in a child process as user "nobody", who may read
    // the folder but not write to it.
    Outcome asAnotherUser(Operation operation, const QDir &folder)
    {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        // The files are the user's own (Tolvane takes no other user's), the
        // folder is not.
        for (const QString &name : folder.entryList(QDir::Files)) {
            if (::chown(QFile::encodeName(folder.filePath(name)).constData(), 65534, 65534) != 0) {
                QTest::qFail("the files could not be given to the other user", __FILE__, __LINE__);
                return {};
            }
            QFile::setPermissions(folder.filePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                             | QFileDevice::ReadOther | QFileDevice::ReadGroup);
        }
        // For the writer, a log the user may read but not write.
        if (operation == Operation::LogAppend)
            QFile::setPermissions(folder.filePath(QStringLiteral("Calls.log")), QFileDevice::ReadOwner);
        // For the readers, a file the user may not even read.
        if (operation == Operation::RatesRead)
            QFile::setPermissions(folder.filePath(QStringLiteral("PhoneRates.Txt")), {});
        if (operation == Operation::LogRead)
            QFile::setPermissions(folder.filePath(QStringLiteral("Calls.log")), {});
        // The other user may not be able to reach this program where it was
        // built (a clone under /root, say): run a copy from a folder anyone can read.
        QTemporaryDir programFolder;
        QFile::setPermissions(programFolder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                        | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                                        | QFileDevice::ExeGroup);
        const QString program = programFolder.filePath(QStringLiteral("tst_faults"));
        QFile::copy(QCoreApplication::applicationFilePath(), program);
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                           | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(ChildOperation), QString::number(int(operation)));
        env.insert(QLatin1String(ChildFolder), folder.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir::tempPath());
        child.setProcessEnvironment(env);
        child.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups"), program});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            QTest::qFail(qPrintable(QString::fromLocal8Bit(child.readAllStandardError())), __FILE__, __LINE__);
            return {};
        }
        Outcome outcome;
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("box ")))
                outcome.boxes << line.mid(4).replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
            outcome.idle |= line == QLatin1String("idle");
            outcome.ratesAsBefore |= line == QLatin1String("rates as before");
            outcome.running |= line == QLatin1String("running");
        }
        return outcome;
    }
};

// As the other user the test program only performs the operation and says
// what came of it; the test that started it judges.
static int runAsChild()
{
    const Operation operation = Operation(qEnvironmentVariableIntValue(ChildOperation));
    const Outcome outcome = perform(operation, QDir(qEnvironmentVariable(ChildFolder)));
    QTextStream out(stdout);
    for (QString box : outcome.boxes)
        out << "box " << box.replace(QStringLiteral("\r\n"), QStringLiteral("\\n")) << '\n';
    if (outcome.idle)
        out << "idle\n";
    if (outcome.ratesAsBefore)
        out << "rates as before\n";
    if (outcome.running)
        out << "running\n";
    return 0;
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(ChildOperation)) {
        Gui::setUpApplication();
        return runAsChild();
    }
    TestFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
