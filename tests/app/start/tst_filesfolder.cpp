// Where the files live: beside the program where it can be written, else in
// the user's data folder, first given a copy of the program folder's files.
#include "app/start/filesfolder.h"

#include "appfolder.h"
#include "scratchdisk.h"
#include "testdata.h"

#include <QtTest>

#include <pwd.h>
#include <unistd.h>

class TestFilesFolder : public QObject
{
    Q_OBJECT

private slots:
    void theFolderInUse_data()
    {
        QTest::addColumn<bool>("programWritable");
        QTest::addColumn<bool>("programHasFiles");
        QTest::addColumn<bool>("userWritable");
        QTest::addColumn<bool>("perUser");
        QTest::addColumn<QStringList>("copied");
        QTest::newRow("a program folder the user can write") << true << true << true << false << QStringList{};
        QTest::newRow("read-only, nothing to copy") << false << false << true << true << QStringList{};
        QTest::newRow("read-only, with rates, a log, a call cut off and settings")
            << false << true << true << true
            << QStringList{"PhoneRates.Txt", "Calls.log", "Calls.pending", "Tolvane.ini"};
        QTest::newRow("neither folder writable") << false << true << false << false << QStringList{};
    }
    void theFolderInUse()
    {
        QFETCH(bool, programWritable);
        QFETCH(bool, programHasFiles);
        QFETCH(bool, userWritable);
        QFETCH(bool, perUser);
        QFETCH(QStringList, copied);
        ScratchDisk program;
        if (!program.mounted())
            QSKIP(ScratchDisk::why());
        const QByteArray log("\"09/12/2026      -      10:00:00      -      \xA3"
                             "0.09\"\r\n");
        if (programHasFiles) {
            program.write(QStringLiteral("PhoneRates.Txt"), UsualRates);
            program.write(QStringLiteral("calls.LOG"), log); // found whatever its letter case
            program.write(QStringLiteral("Calls.pending"), log);
            program.write(QStringLiteral("Tolvane.ini"), "[Connection]\nInterface=ppp0\n");
        }
        if (!programWritable)
            QVERIFY(program.makeReadOnly());
        ScratchDisk home;
        QVERIFY(home.mounted());
        const QString user = home.path(QStringLiteral("share/tolvane"));
        if (!userWritable)
            QVERIFY(home.makeReadOnly());

        // Before the first start an export already names the user's own folder.
        QCOMPARE(filesFolderInUse(program.dir(), user).path(), perUser ? user : program.dir().path());
        const FilesFolder chosen = chooseFilesFolder(program.dir(), user);
        QCOMPARE(chosen.perUser, perUser);
        QCOMPARE(chosen.folder.path(), perUser ? user : program.dir().path());
        QCOMPARE(chosen.copied, copied);
        // Where neither can be written, both folders are named with the
        // system's reason, and what to do is said.
        QCOMPARE(chosen.unwritable.isEmpty(), programWritable || userWritable);
        if (!chosen.unwritable.isEmpty()) {
            for (const QString &told :
                 {QStringLiteral("in '%1' (Read-only file system)").arg(program.dir().path()),
                  QStringLiteral("'%1' (Read-only file system: '%2')").arg(user, home.dir().path()),
                  QStringLiteral("XDG_DATA_HOME")})
                QVERIFY2(chosen.unwritable.contains(told), qPrintable(chosen.unwritable));
        }
        if (!copied.isEmpty()) {
            QCOMPARE(home.read(QStringLiteral("share/tolvane/PhoneRates.Txt")), UsualRates);
            QCOMPARE(home.read(QStringLiteral("share/tolvane/Calls.log")), log);
            QCOMPARE(home.read(QStringLiteral("share/tolvane/Calls.pending")), log);
            // The user's own files from then on: a second start copies nothing again.
            home.write(QStringLiteral("share/tolvane/PhoneRates.Txt"), "0.05\r\n0.02\r\n0.01\r\n");
            const FilesFolder again = chooseFilesFolder(program.dir(), user);
            QVERIFY(again.copied.isEmpty());
            QCOMPARE(home.read(QStringLiteral("share/tolvane/PhoneRates.Txt")), QByteArray("0.05\r\n0.02\r\n0.01\r\n"));
        }
        if (programHasFiles) {
            QCOMPARE(program.read(QStringLiteral("PhoneRates.Txt")), UsualRates);
            QCOMPARE(program.read(QStringLiteral("calls.LOG")), log);
        }
    }

    // A system install keeps no files beside the program, whoever runs it.
    void systemFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("system");
        QTest::newRow("the package") << "/usr/lib/tolvane" << true;
        QTest::newRow("a local install") << "/usr/local/lib/tolvane" << true;
        QTest::newRow("/opt") << "/opt/tolvane" << true;
        QTest::newRow("a home folder") << "/home/ann/tolvane" << false;
        QTest::newRow("a name that only begins like one") << "/usrdata/tolvane" << false;
    }
    void systemFolders()
    {
        QFETCH(QString, folder);
        QFETCH(bool, system);
        QCOMPARE(isSystemFolder(QDir(folder)), system);
    }

    // A relative XDG_DATA_HOME is ignored, as the base directory rules say.
    void theUserDataFolder()
    {
        const QByteArray home = qgetenv("HOME"), data = qgetenv("XDG_DATA_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", home);
            qputenv("XDG_DATA_HOME", data);
        });
        qputenv("HOME", "/home/ann");
        qputenv("XDG_DATA_HOME", "/data/ann");
        QCOMPARE(userDataFolder(), QStringLiteral("/data/ann/tolvane"));
        qputenv("XDG_DATA_HOME", "share");
        QCOMPARE(userDataFolder(), QStringLiteral("/home/ann/.local/share/tolvane"));
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(userDataFolder(), QStringLiteral("/home/ann/.local/share/tolvane"));
        // Without HOME, the home the system knows for this user.
        qunsetenv("HOME");
        QCOMPARE(userDataFolder(), QFile::decodeName(::getpwuid(::getuid())->pw_dir) + "/.local/share/tolvane");
    }
};

QTEST_GUILESS_MAIN(TestFilesFolder)
#include "tst_filesfolder.moc"
