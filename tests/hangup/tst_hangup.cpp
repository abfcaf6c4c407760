#include "hangup/hangupcommand.h"
#include "hangup/networkmanager.h"
#include "metering/callsession.h"

#include "appfolder.h"
#include "fakeclock.h"
#include "nmstandin.h"
#include "testdata.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A stand-in command: it records its arguments, one a line, then does as
// its first argument says ("ok", "fail", "hang").
QString writeCommand(const QString &folder)
{
    const QString path = folder + QStringLiteral("/hang-up");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // The file asked lands beside the script whatever the working folder is, and > empties it
    // first, so it holds the last run alone. "ok" matches no case and ends with status 0. exec
    // turns the shell into sleep, so stopping the process leaves no sleeping child behind.
    file.write("#!/bin/sh\n"
               "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/asked\"\n"
               "case \"$1\" in fail) exit 3;; hang) exec sleep 60;; esac\n");
    // Closing flushes what is buffered, and a system may refuse to run a file still open for
    // writing.
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0700);
    return path;
}

} // namespace

class TestHangUp : public QObject
{
    Q_OBJECT

private:
    QProcess m_bus;
    StandInManager m_manager;
    StandInDevice m_device;
    QTemporaryDir m_bin{QDir::tempPath() + QStringLiteral("/tst_hangup-XXXXXX")};

private slots:
    void initTestCase()
    {
        // A system bus of the test's own, where the stand-in answers.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        // A skip in initTestCase skips every test in the class, not just those that need the bus.
        if (!m_bus.waitForStarted(LongWait))
            QSKIP("dbus-daemon is not installed");
        // The address comes on the daemon's standard output; without this wait readLine could find
        // nothing there yet.
        QVERIFY(m_bus.waitForReadyRead(LongWait));
        const QByteArray address = m_bus.readLine().trimmed();
        // This must come before the first use of systemBus(), because Qt opens that connection
        // once and keeps it; set later, it would leave the tests on the machine's real bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        QDBusConnection standIn = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("standin"));
        QVERIFY(standIn.isConnected());
        QVERIFY(m_manager.offerOn(standIn, m_device));
        QVERIFY(QDBusConnection::systemBus().isConnected());
        // The folder of the stand-in command is the user's own, as is the command.
        ::chmod(QFile::encodeName(m_bin.path()).constData(), 0700);
        writeCommand(m_bin.path());
    }
    void cleanupTestCase()
    {
        // With --nofork the daemon is this very process, so killing it ends the bus.
        m_bus.kill();
        m_bus.waitForFinished();
    }

    // Only a program no one else could have put there is run.
    void whichProgramsAreRun_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        // An owner of -1 leaves the file with the user who made it, and an empty refusal means the
        // program may be run.
        QTest::addColumn<int>("owner");
        QTest::addColumn<QString>("refused");
        QTest::newRow("the user's own") << "own" << 0700 << -1 << "";
        QTest::newRow("written by the group") << "group" << 0770 << -1 << "can be written by other users";
        QTest::newRow("written by all") << "all" << 0777 << -1 << "can be written by other users";
        QTest::newRow("not executable") << "plain" << 0600 << -1 << "is not a program you may run";
        QTest::newRow("another user's") << "theirs" << 0755 << 65534 << "belongs to another user";
    }
    void whichProgramsAreRun()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QFETCH(int, owner);
        QFETCH(QString, refused);
        QTemporaryDir folder;
        ::chmod(QFile::encodeName(folder.path()).constData(), 0700);
        const QString path = folder.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // chmod is not narrowed by the umask, so 0770 and 0777 are set in full. The result is
        // checked because a mode that did not take would test another case than the row names.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        // A group of -1 leaves the group alone. Rows with owner -1 never reach chown, so they run
        // without root.
        if (owner >= 0 && ::chown(QFile::encodeName(path).constData(), uid_t(owner), gid_t(-1)) != 0)
            QSKIP("only root can give a file to another user");
        const QString why = HangUpCommand::whyNotRun(path);
        // Every string contains the empty one, so a row that expects no refusal has to test for an
        // empty answer instead.
        QVERIFY2(refused.isEmpty() ? why.isEmpty() : why.contains(refused), qPrintable(why));
    }
    void whatIsNoProgram()
    {
        QVERIFY(HangUpCommand::whyNotRun(QStringLiteral("poff")).contains(QStringLiteral("not a full path")));
        QVERIFY(HangUpCommand::whyNotRun(QStringLiteral("/no/such/program")).contains(QStringLiteral("not exist")));
        // The temporary folder is a full path and exists, so neither of the two reasons above can
        // be the one given.
        QVERIFY(HangUpCommand::whyNotRun(QDir::tempPath()).contains(QStringLiteral("not a file")));
        // A folder anyone may write to (not sticky) lets anyone replace what is in it.
        QTemporaryDir open;
        ::chmod(QFile::encodeName(open.path()).constData(), 0777);
        // The command itself has mode 0700, so the refusal can come only from the folder around
        // it.
        const QString command = writeCommand(open.path());
        QVERIFY(HangUpCommand::whyNotRun(command).contains(QStringLiteral("can be written by other users")));
        // Through a link, the file it leads to is the one looked at.
        QVERIFY(QFile::link(m_bin.filePath(QStringLiteral("hang-up")), m_bin.filePath(QStringLiteral("link"))));
        // On Linux a link's own mode reads 0777, so judging the link instead of its target would
        // give a refusal here.
        QCOMPARE(HangUpCommand::whyNotRun(m_bin.filePath(QStringLiteral("link"))), QString());
    }

    // The command gets its arguments as written, blanks and quotes and
    // all, with no shell between; failing or hanging is told as failed.
    void theCommand_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("why");
        QTest::newRow("ends the link") << "ok" << true << "";
        QTest::newRow("fails") << "fail" << false << "ended with status 3";
        // The 1 second is the 1000 milliseconds the test passes to run; the script would sleep for
        // 60.
        QTest::newRow("hangs") << "hang" << false << "had not ended after 1 seconds, and was stopped";
    }
    void theCommand()
    {
        QFETCH(QString, first);
        QFETCH(bool, ok);
        QFETCH(QString, why);
        HangUpCommand command;
        // The spy is in place before run, so even a finish told at once is counted.
        QSignalSpy finished(&command, &HangUpCommand::finished);
        // A shell would split "two words" and expand $HOME and `id`, so these show whether one
        // came between.
        const QStringList words{m_bin.filePath(QStringLiteral("hang-up")), first, QStringLiteral("two words"),
                                QStringLiteral("$HOME;`id`")};
        command.run(words, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, LongWait);
        QCOMPARE(finished[0][0].toBool(), ok);
        QVERIFY2(finished[0][1].toString().contains(why), qPrintable(finished[0][1].toString() + u' ' + why));
        QFile asked(m_bin.filePath(QStringLiteral("asked")));
        QVERIFY(asked.open(QIODevice::ReadOnly));
        // The script writes its arguments before it fails or hangs, so all three rows leave a full
        // list: for "fail" it is fail, two words and $HOME;`id`, one a line.
        QCOMPARE(asked.readAll(), first.toUtf8() + "\ntwo words\n$HOME;`id`\n");
    }

    // NetworkManager is asked for the interface's device and told to
    // deactivate that device's active connection; a refusal is told.
    void throughNetworkManager_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("why");
        const QString active = QStringLiteral("deactivate /org/freedesktop/NetworkManager/ActiveConnection/7");
        QTest::newRow("ended") << "ppp9" << false << QStringList{"device ppp9", active} << "";
        QTest::newRow("refused") << "ppp9" << true << QStringList{"device ppp9", active}
                                 << "NetworkManager refused to end the connection (Not authorized)";
        // With no device there is no connection path to pass on, so the device request is the only
        // one recorded.
        QTest::newRow("not managed") << "ppp0" << false << QStringList{"device ppp0"}
                                     << "NetworkManager does not manage 'ppp0' (No device)";
    }
    void throughNetworkManager()
    {
        QFETCH(QString, interfaceName);
        QFETCH(bool, refuse);
        QFETCH(QStringList, asked);
        QFETCH(QString, why);
        m_manager.asked.clear();
        m_manager.refuse = refuse;
        NetworkManagerHangUp hangUp;
        QSignalSpy finished(&hangUp, &NetworkManagerHangUp::finished);
        hangUp.hangUp(interfaceName);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, LongWait);
        QCOMPARE(m_manager.asked, asked);
        // An empty why stands for success, so it gives both the expected result and the expected
        // text.
        QCOMPARE(finished[0][0].toBool(), why.isEmpty());
        QCOMPARE(finished[0][1].toString(), why);
    }

    // At the limit (two minutes online, or a balance of £0.13 used up by
    // the same two minutes) the call is told first, then ended by the
    // command and logged once as ended at the limit; keeping going, or a
    // command that fails or hangs, leaves the call metered.
    void theCallEndsAtTheLimit_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("keepGoing");
        QTest::addColumn<bool>("balance");
        QTest::addColumn<QString>("endedBy");
        QTest::newRow("ended by the command") << "ok" << false << false << "limit";
        QTest::newRow("kept going") << "ok" << true << false << "hand";
        QTest::newRow("a command that fails") << "fail" << false << false << "hand";
        QTest::newRow("a command that hangs") << "hang" << false << false << "hand";
        QTest::newRow("the balance used up") << "ok" << false << true << "limit";
        QTest::newRow("the balance used up, kept going") << "ok" << true << true << "hand";
    }
    void theCallEndsAtTheLimit()
    {
        QFETCH(QString, first);
        QFETCH(bool, keepGoing);
        QFETCH(bool, balance);
        QFETCH(QString, endedBy);
        AppFolder folder;
        folder.write(QStringLiteral("PhoneRates.Txt"), UsualRates);
        // The limit's section is left out of the balance rows, so that only the balance can end
        // those calls. The three values go in through one arg call, so a percent sign in the path
        // is not taken for a place to fill.
        folder.write(QStringLiteral("Tolvane.ini"),
                     QStringLiteral("%1[HangUp]\nAtLimit=true\nNoticeBefore=10\nCommand=%2 %3\n")
                         .arg(balance ? QString() : QStringLiteral("[Limits]\nMinutes=2\n"),
                              m_bin.filePath(QStringLiteral("hang-up")), first)
                         .toUtf8());
        if (balance)
            folder.write(QStringLiteral("TopUps.txt"), "added=2026-12-09T09:00:00+00:00 amount=0.13\r\n");
        // Earlier rows and theCommand leave this file behind, and below its absence or presence
        // tells whether the command was run.
        QFile::remove(m_bin.filePath(QStringLiteral("asked")));
        FakeClock clock;
        clock.set(QDate(2026, 12, 9), 10, 0, 0);
        CallSession session(clock, folder.dir());
        session.readRates();
        // A setting the session does not accept shows here, not as a puzzling failure further on.
        QCOMPARE(session.settingsProblems().size(), 0);
        QStringList titles;
        QStringList failures;
        connect(&session, &CallSession::noticeDue, this,
                [&titles](CallNotices::Kind, const QString &title, const QString &) { titles << title; });
        connect(&session, &CallSession::hangUpFailed, this, [&failures](const QString &text) { failures << text; });
        session.start();
        // Each pass moves the fake clock one second and ticks once, so minutes of a call take no
        // real time. The event loop does not turn in here; the waits below do that.
        auto run = [&](int seconds) {
            for (int i = 0; i < seconds; ++i) {
                clock.advance(1);
                session.tick();
            }
        };
        // One second short of the two minutes nothing may be told; the next second makes 120.
        run(119);
        QVERIFY(!titles.contains(QStringLiteral("Ending the connection at the limit")));
        run(1);
        QVERIFY(titles.contains(QStringLiteral("Ending the connection at the limit")));
        // The 10 is NoticeBefore from the settings: told at 120 seconds, the call is due to end at
        // 130.
        QCOMPARE(session.hangUpAt(), clock.now().addSecs(10));
        if (keepGoing)
            session.keepGoing();
        // This brings the clock to the moment of hanging up, exactly 130 seconds into the call.
        run(10);
        if (keepGoing) {
            QVERIFY(!QFile::exists(m_bin.filePath(QStringLiteral("asked"))));
        } else if (first == u"ok") {
            // The fake clock stands still during this wait, so it is the command's end that stops
            // the call, not another tick.
            QTRY_VERIFY_WITH_TIMEOUT(!session.isRunning(), LongWait);
        } else if (first == u"fail") {
            QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, LongWait);
            QVERIFY2(failures[0].contains(QStringLiteral("ended with status 3")), qPrintable(failures[0]));
            QVERIFY(titles.contains(QStringLiteral("The connection was not ended")));
        } else {
            // A command that hangs holds nothing up: the meter goes on.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_bin.filePath(QStringLiteral("asked"))), LongWait);
            // The file shows that the command has started and so is now sleeping. A whole minute
            // is then run, to give the cost time to rise.
            const Money before = session.meter().cost();
            run(60);
            QVERIFY(session.meter().cost() > before);
        }
        // Every row that expects "hand" is still running here. Another minute past the limit must
        // not end the call; only stop does, and that is what gets logged.
        if (session.isRunning()) {
            run(60);
            QVERIFY(session.isRunning());
            session.stop();
        }
        const QByteArray details = folder.read(QStringLiteral("Calls.details"));
        // One line end means one record, so the call was not logged both at the limit and again
        // afterwards.
        QCOMPARE(folder.read(QStringLiteral("Calls.log")).count("\r\n"), 1);
        QVERIFY2(details.contains("ended_by=" + endedBy.toUtf8()), details.constData());
    }
};

// The guiless main still gives the event loop that processes and D-Bus need, but wants no display.
QTEST_GUILESS_MAIN(TestHangUp)
#include "tst_hangup.moc"
