/*
 * Runs the text file helpers on real files and checks both the result they return and the bytes
 * left on disk. For failures, a FailingDisk is passed as the last argument and a Fault arms it
 * with a step, a count and an error number; the helper meets that error part way, and the test
 * then reads the folder to see what was undone. The remaining tests cover the Windows-1252
 * conversion, name lookup without regard to case, and permissions.
 */
#include "failingdisk.h"
#include "foundations/textfiles.h"

#include "appfolder.h"

#include <QtTest>

#include <cerrno>
#include <sys/stat.h>

// Lets the enum be a column type for QFETCH; it has to stand at namespace scope, before the slots
// that use it.
Q_DECLARE_METATYPE(FailingDisk::At)

class TestTextFiles : public QObject
{
    Q_OBJECT

private slots:
    void windows1252RoundTrip()
    {
        const QString text = QStringLiteral("\"07/06/1999      -      21:15:09      -      £0.25\"\r\n");
        const QByteArray bytes = TextFiles::toWindows1252(text);
        // One byte for each character. UTF-8 would be one longer, since its £ takes the two bytes
        // C2 A3.
        QCOMPARE(bytes.size(), text.size());
        QVERIFY(bytes.contains('\xA3'));
        QVERIFY(!bytes.contains("\xC2\xA3"));
        QVERIFY(bytes.endsWith("\r\n"));
        QCOMPARE(TextFiles::fromWindows1252(bytes), text);
    }

    void everyByteDecodesAndReturns()
    {
        // Bytes the code page leaves undefined still come back as themselves.
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = TextFiles::fromWindows1252(all);
        QCOMPARE(text.size(), 256);
        // Byte 80 is the euro sign in Windows-1252 but a control character in Latin-1, so this
        // tells the two apart.
        QCOMPARE(text.at(0x80), QChar(0x20AC));
        QCOMPARE(TextFiles::toWindows1252(text), all);
    }

    void findsNameWhateverItsCase_data()
    {
        QTest::addColumn<QStringList>("onDisk");
        QTest::addColumn<QString>("found");
        QTest::newRow("exact") << QStringList{"PhoneRates.Txt"} << "PhoneRates.Txt";
        QTest::newRow("lower case") << QStringList{"phonerates.txt"} << "phonerates.txt";
        QTest::newRow("upper case") << QStringList{"PHONERATES.TXT"} << "PHONERATES.TXT";
        // Rows with two names need a file system that tells case apart; elsewhere both writes
        // would hit one file.
        QTest::newRow("exact wins") << QStringList{"PHONERATES.TXT", "PhoneRates.Txt"} << "PhoneRates.Txt";
        // Upper case letters sort before lower case ones by code, so P (0x50) beats p (0x70)
        // although the other file was written first.
        QTest::newRow("first by name") << QStringList{"phonerates.txt", "PHONERATES.TXT"} << "PHONERATES.TXT";
        QTest::newRow("none") << QStringList{"PhoneRates.Txt.bak", "Rates.txt"} << "";
    }
    void findsNameWhateverItsCase()
    {
        QFETCH(QStringList, onDisk);
        QFETCH(QString, found);
        AppFolder folder;
        for (const QString &name : onDisk)
            folder.write(name, "0.04\r\n");
        const QString path = TextFiles::findEntry(folder.dir(), QStringLiteral("PhoneRates.Txt"));
        QCOMPARE(QFileInfo(path).fileName(), found);
        // Without a match findEntry gives a path with an empty file name, while pathFor falls back
        // to the name asked for.
        QCOMPARE(QFileInfo(TextFiles::pathFor(folder.dir(), QStringLiteral("PhoneRates.Txt"))).fileName(),
                 found.isEmpty() ? QStringLiteral("PhoneRates.Txt") : found);
    }

    void replaceKeepsOldFileWhenFolderIsGone()
    {
        AppFolder folder;
        const QString path = folder.path(QStringLiteral("gone/PhoneRates.Txt"));
        const TextFiles::WriteResult result = TextFiles::replaceFile(path, "1\r\n");
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
    }

    // A disk that fails at any step of a save: the old file stays whole, no
    // temporary file is left, and the reason is given.
    void aFailedStepLeavesTheOldFile_data()
    {
        QTest::addColumn<FailingDisk::At>("at");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("error");
        QTest::newRow("first write") << FailingDisk::At::Write << 0 << ENOSPC;
        QTest::newRow("write after 5 bytes") << FailingDisk::At::Write << 5 << ENOSPC;
        QTest::newRow("sync") << FailingDisk::At::Sync << 0 << EIO;
        QTest::newRow("close") << FailingDisk::At::Close << 0 << EIO;
        QTest::newRow("rename") << FailingDisk::At::Rename << 0 << EIO;
    }
    void aFailedStepLeavesTheOldFile()
    {
        QFETCH(FailingDisk::At, at);
        QFETCH(int, after);
        QFETCH(int, error);
        AppFolder folder;
        const QString path = folder.path(QStringLiteral("f.txt"));
        QVERIFY(TextFiles::replaceFile(path, "old\r\n").ok);
        {
            // The disk is declared before the fault that is armed on it, so it is destroyed after
            // it. Both are gone before the folder is read.
            FailingDisk disk;
            FailingDisk::Fault fault(disk, at, after, error);
            const TextFiles::WriteResult result = TextFiles::replaceFile(path, "a longer new text\r\n", disk);
            QVERIFY(fault.hasFailed());
            QVERIFY(!result.ok);
            // The reason must be that of the failed step, taken before the cleanup's own system
            // calls can change errno.
            QCOMPARE(result.error, qt_error_string(error));
        }
        QCOMPARE(folder.read(QStringLiteral("f.txt")), QByteArray("old\r\n"));
        QCOMPARE(folder.entries(), QStringList{"f.txt"});
    }

    // An append the disk does not take whole, or does not keep (a failed
    // sync), is cut back: no half record stays, nor a file that was not there.
    void aFailedAppendIsCutBack_data()
    {
        QTest::addColumn<FailingDisk::At>("at");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("existed");
        QTest::newRow("write after 5 bytes") << FailingDisk::At::Write << 5 << true;
        QTest::newRow("sync") << FailingDisk::At::Sync << 0 << true;
        // Here the append itself created the file, so cutting back to zero length is not enough:
        // it has to be removed.
        QTest::newRow("sync of a new file") << FailingDisk::At::Sync << 0 << false;
    }
    void aFailedAppendIsCutBack()
    {
        QFETCH(FailingDisk::At, at);
        QFETCH(int, after);
        QFETCH(bool, existed);
        AppFolder folder;
        const QString path = folder.path(QStringLiteral("f.log"));
        if (existed)
            folder.write(QStringLiteral("f.log"), "first\r\n");
        FailingDisk disk;
        FailingDisk::Fault fault(disk, at, after, ENOSPC);
        const TextFiles::WriteResult result = TextFiles::appendDurably(path, "second record\r\n", disk);
        QVERIFY(!result.ok);
        QCOMPARE(result.error, qt_error_string(ENOSPC));
        QCOMPARE(folder.exists(QStringLiteral("f.log")), existed);
        // The fault after 5 bytes leaves 12 in the file, and the cut returns it to the 7 of the
        // first record.
        if (existed)
            QCOMPARE(folder.read(QStringLiteral("f.log")), QByteArray("first\r\n"));
    }

    // A disk that takes part of a write, with no error, and the rest at the
    // next: each way of writing a file writes every byte once, in order.
    void aShortWriteIsFollowedByTheRest_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("replaced") << "replace";
        QTest::newRow("appended") << "append";
        QTest::newRow("rewritten in place") << "in place";
        QTest::newRow("copied") << "copy";
    }
    void aShortWriteIsFollowedByTheRest()
    {
        QFETCH(QString, how);
        AppFolder folder;
        const QString path = folder.path(QStringLiteral("f.txt"));
        folder.write(QStringLiteral("f.txt"), "old\r\n");
        folder.write(QStringLiteral("from.txt"), "a longer new text\r\n");
        FailingDisk disk;
        // The first write takes 5 of the 19 bytes and reports no error, so the writer must go by
        // the returned count and send the other 14 from where it stopped.
        FailingDisk::Fault shortWrite(disk, FailingDisk::At::ShortWrite, 5);
        TextFiles::WriteResult result;
        if (how == QLatin1String("replace")) {
            result = TextFiles::replaceFile(path, "a longer new text\r\n", disk);
        } else if (how == QLatin1String("append")) {
            result = TextFiles::appendDurably(path, "a longer new text\r\n", disk);
        } else if (how == QLatin1String("in place")) {
            result = TextFiles::rewriteInPlace(path, "a longer new text\r\n", disk);
        } else {
            QFile from(folder.path(QStringLiteral("from.txt")));
            QVERIFY(from.open(QIODevice::ReadOnly));
            QVERIFY(folder.dir().remove(QStringLiteral("f.txt")));
            result = TextFiles::copyInto(from, path, disk);
        }
        // Without this the test could pass with no short write having happened, since success is
        // expected here either way.
        QVERIFY(shortWrite.hasFailed());
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(folder.read(QStringLiteral("f.txt")),
                 QByteArray(how == QLatin1String("append") ? "old\r\na longer new text\r\n" : "a longer new text\r\n"));
    }

    // A rewrite in place that the disk refuses half way is undone: the file
    // holds what it held, and the reason is given.
    void aFailedRewriteInPlaceIsUndone_data()
    {
        QTest::addColumn<FailingDisk::At>("at");
        QTest::addColumn<int>("after");
        QTest::newRow("write after 5 bytes") << FailingDisk::At::Write << 5;
        // All 21 new bytes are written by now, over an old text of 16, so the undo has to restore
        // the length as well as the content.
        QTest::newRow("sync") << FailingDisk::At::Sync << 0;
    }
    void aFailedRewriteInPlaceIsUndone()
    {
        QFETCH(FailingDisk::At, at);
        QFETCH(int, after);
        AppFolder folder;
        folder.write(QStringLiteral("f.txt"), "the old record\r\n");
        FailingDisk disk;
        FailingDisk::Fault fault(disk, at, after, ENOSPC);
        const TextFiles::WriteResult result =
            TextFiles::rewriteInPlace(folder.path(QStringLiteral("f.txt")), "a longer new record\r\n", disk);
        QVERIFY(fault.hasFailed());
        QVERIFY(!result.ok);
        QCOMPARE(result.error, qt_error_string(ENOSPC));
        QCOMPARE(folder.read(QStringLiteral("f.txt")), QByteArray("the old record\r\n"));
    }

    // The folder's sync failing after the rename is told: the new text is
    // in place, but may not outlast a power cut.
    void aFolderThatIsNotSyncedIsTold()
    {
        AppFolder folder;
        const QString path = folder.path(QStringLiteral("f.txt"));
        FailingDisk disk;
        // A count of 1 lets the first sync, the file's own, succeed and fails the next, the
        // folder's.
        FailingDisk::Fault fault(disk, FailingDisk::At::Sync, 1, EIO);
        const TextFiles::WriteResult result = TextFiles::replaceFile(path, "new", disk);
        QVERIFY(fault.hasFailed());
        // A false ok does not mean the old file is still there: this failure comes after the
        // rename, so a caller must not assume the old text remains.
        QVERIFY(!result.ok);
        QCOMPARE(result.error, qt_error_string(EIO));
        QCOMPARE(folder.read(QStringLiteral("f.txt")), QByteArray("new"));
    }

    // A replaced file has the old one's permissions; a new one those the
    // user's umask leaves.
    void aReplacedFileKeepsItsPermissions_data()
    {
        QTest::addColumn<int>("before"); // -1: no file before
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("after");
        QTest::newRow("owner only") << 0600 << 022 << 0600;
        // Creating a file under umask 077 strips group and other bits, so 0640 comes out right
        // only if the mode is set apart from creation.
        QTest::newRow("group reads") << 0640 << 077 << 0640;
        QTest::newRow("others read") << 0604 << 077 << 0604;
        // A new file gets 0666 with the umask's bits removed: 0666 & ~022 is 0644, and in the next
        // row 0666 & ~027 is 0640.
        QTest::newRow("new, umask 022") << -1 << 022 << 0644;
        QTest::newRow("new, umask 027") << -1 << 027 << 0640;
    }
    void aReplacedFileKeepsItsPermissions()
    {
        QFETCH(int, before);
        QFETCH(int, umask);
        QFETCH(int, after);
        AppFolder folder;
        const QString path = folder.path(QStringLiteral("f.txt"));
        if (before >= 0) {
            folder.write(QStringLiteral("f.txt"), "old");
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(before)), 0);
        }
        // The umask belongs to the whole process. It is put back before QVERIFY, which returns
        // from the slot on failure and would leave it changed for later tests.
        const mode_t mask = ::umask(mode_t(umask));
        const bool replaced = TextFiles::replaceFile(path, "new").ok;
        ::umask(mask);
        QVERIFY(replaced);
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), after);
    }

    void replaceAndAppend()
    {
        AppFolder folder;
        const QString path = folder.path(QStringLiteral("f.txt"));
        QVERIFY(TextFiles::replaceFile(path, "old\r\n").ok);
        QVERIFY(TextFiles::replaceFile(path, "new\r\n").ok);
        QCOMPARE(folder.read(QStringLiteral("f.txt")), QByteArray("new\r\n"));
        QVERIFY(TextFiles::appendDurably(path, "more\r\n").ok);
        QCOMPARE(folder.read(QStringLiteral("f.txt")), QByteArray("new\r\nmore\r\n"));
        // Two replaces and an append leave a single entry, so no temporary file outlives a
        // successful save.
        QCOMPARE(folder.entries(), QStringList{"f.txt"});
    }
};

QTEST_GUILESS_MAIN(TestTextFiles)
#include "tst_textfiles.moc"
