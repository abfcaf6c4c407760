/*
 * Checks how call records are written to a log, read back and removed, mostly comparing exact
 * bytes or text so that no change of layout passes unnoticed. CallLog::record builds a line,
 * append adds it to the file, and read or Records::split takes the bytes apart again; June1999 is
 * the sample line that serves as old content throughout. Failures are brought about on real files:
 * a full or read-only disk, a folder in the log's place, a blocked trash. Tests that touch files
 * make their own folder or disk, so they need no order among themselves.
 */
#include "calllog/calllog.h"
#include "foundations/clockvalues.h"

#include "appfolder.h"
#include "scratchdisk.h"
#include "testdata.h"
#include "trashhome.h"

#include <QtTest>

using ClockValues::timeOfDay;

namespace {
// The literal is split after \xA3 because a hex escape takes in every hex digit that follows:
// joined up, the 0 of 0.25 would become part of the escape. The byte is the pound sign in the
// log's single-byte code page, not UTF-8.
const QByteArray June1999("\"07/06/1999      -      21:15:09      -      \xA3"
                          "0.25\"\r\n");
} // namespace

// Qt Test runs a slot once for each row that its _data partner adds. QFETCH finds a column by name
// and type, so a column renamed or retyped on one side must be changed on the other.
class TestCallLog : public QObject
{
    Q_OBJECT

private slots:
    void recordBytes()
    {
        const QByteArray record = CallLog::record(QDate(1999, 6, 7), timeOfDay(21, 15, 9), pounds("0.25"));
        QCOMPARE(record, June1999);
        // The 51 are 2 quotes, 10 for the date, 8 for the time, 5 for the cost and twice 13 for
        // the separators; the line end adds 2.
        QCOMPARE(record.size(), 51 + 2);
    }

    // The date and time are written in fixed forms with ASCII digits, in
    // every locale, whatever the user's own.
    void recordTextInAnyLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("text");
        const QString sep = QLatin1String(CallLog::Separator);
        // Some of these, such as ar_EG and fa_IR, have digits of their own, so a text made through
        // the default locale would differ from the expected one.
        for (const char *locale : {"C", "en_GB", "en_US", "ar_EG", "fa_IR", "hi_IN", "zh_TW"}) {
            QTest::addRow("%s, five past seven", locale)
                << locale << QDate(1999, 3, 3) << timeOfDay(7, 5, 9)
                << "03/03/1999" + sep + "07:05:09" + sep + QStringLiteral("£0.25");
            // The start is 86399 - 86400 = -1, a second before midnight. The text must still say
            // 23:59:59, with the date just as given: a start below zero takes no day off it.
            QTest::addRow("%s, last second, moved back a day", locale)
                << locale << QDate(2026, 12, 31) << timeOfDay(23, 59, 59) - ClockValues::SecondsPerDay
                << "31/12/2026" + sep + "23:59:59" + sep + QStringLiteral("£0.25");
        }
    }
    void recordTextInAnyLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QDate, date);
        QFETCH(int, start);
        QFETCH(QString, text);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const QString got = CallLog::recordText(date, start, pounds("0.25"));
        // Put back before the comparison: a failing QCOMPARE leaves the function at once, and the
        // changed default would then stay for the tests that follow.
        QLocale::setDefault(before);
        QCOMPARE(got, text);
    }

    void recordRoundsTheCostToThePenny_data()
    {
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("rounds up") << "12.3475"
                                   << QByteArray("\xA3"
                                                 "12.35");
        QTest::newRow("rounds down") << "0.0125"
                                     << QByteArray("\xA3"
                                                   "0.01");
        QTest::newRow("exact half") << "0.125"
                                    << QByteArray("\xA3"
                                                  "0.13");
        QTest::newRow("whole pounds") << "3"
                                      << QByteArray("\xA3"
                                                    "3.00");
    }
    void recordRoundsTheCostToThePenny()
    {
        QFETCH(QString, cost);
        QFETCH(QByteArray, logged);
        const QByteArray record =
            CallLog::record(QDate(2026, 12, 9), timeOfDay(10, 0, 0), *Money::fromLeadingNumber(cost));
        QVERIFY(record.endsWith(logged + "\"\r\n"));
    }

    void appendsInOrderToTheLogThatExists_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::newRow("no log yet") << "";
        QTest::newRow("Calls.log") << "Calls.log";
        // Where the file system tells letter cases apart, opening Calls.log outright would start a
        // second log beside this one; the check that the folder holds a single entry catches that.
        QTest::newRow("another letter case") << "calls.LOG";
        QTest::newRow("its last line cut short") << "Calls.log";
    }
    void appendsInOrderToTheLogThatExists()
    {
        QFETCH(QString, existing);
        AppFolder folder;
        QByteArray before;
        if (!existing.isEmpty()) {
            // A power cut during an append leaves a line with no line end:
            // the next call starts on a line of its own.
            const bool cutShort = QByteArray(QTest::currentDataTag()).contains("cut short");
            // The row's own name decides whether the cut line is added, so the row cannot be
            // renamed without changing the test too. The broken line is kept in the expected bytes
            // and only gets its line end.
            folder.write(existing, cutShort ? June1999 + "\"10/06/1999      -      10:0" : June1999);
            before = cutShort ? June1999 + "\"10/06/1999      -      10:0\r\n" : June1999;
        }
        const QString name = existing.isEmpty() ? QStringLiteral("Calls.log") : existing;
        QVERIFY(CallLog::append(folder.dir(), {{QDate(2026, 12, 9), timeOfDay(10, 0, 0), pounds("0.13"), {}}}).ok);
        // The log now ends in a line end, so this second append must add its record with no blank
        // line before it.
        QVERIFY(CallLog::append(folder.dir(), {{QDate(2026, 12, 9), timeOfDay(11, 5, 7), pounds("0.05"), {}}}).ok);
        QCOMPARE(folder.entries(), QStringList{name});
        QCOMPARE(folder.read(name), before
                                        + "\"09/12/2026      -      10:00:00      -      \xA3"
                                          "0.13\"\r\n"
                                          "\"09/12/2026      -      11:05:07      -      \xA3"
                                          "0.05\"\r\n");
    }

    void aFailedAppendLeavesTheLogAsItWas_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("oldSize");
        // tmpfs hands out 4 KiB pages: a log that fills its last page whole
        // needs a new one for the next record.
        QTest::newRow("disk full") << "full" << 4096;
        // The record's first bytes still fit in the file's last page: the
        // write stops part way and must be undone.
        QTest::newRow("disk full part way through") << "full" << 4096 - 20;
        QTest::newRow("read-only disk") << "readonly" << 53;
        QTest::newRow("no log, disk full") << "full" << 0;
    }
    void aFailedAppendLeavesTheLogAsItWas()
    {
        QFETCH(QString, fault);
        QFETCH(int, oldSize);
        ScratchDisk disk;
        if (!disk.mounted())
            QSKIP(ScratchDisk::why());
        // One repeat more than the division gives, then cut to size: for 4096 that is 78 lines or
        // 4134 bytes, cut inside the last line, and for 53 a single whole line.
        const QByteArray old = June1999.repeated(oldSize / June1999.size() + 1).left(oldSize);
        if (oldSize > 0)
            disk.write(QStringLiteral("Calls.log"), old);
        // The old log has to be on the disk before the fault: once it is full or read-only,
        // writing the log would itself fail.
        QVERIFY(disk.bringAbout(fault));
        const TextFiles::WriteResult result =
            CallLog::append(disk.dir(), {{QDate(2026, 12, 9), timeOfDay(10, 0, 0), pounds("0.13"), {}}});
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(disk.read(QStringLiteral("Calls.log")), old);
        // Where there was no log, a failed append must not leave an empty one. The comparison of
        // bytes cannot show that, since an empty file matches the empty old content as well.
        QCOMPARE(disk.entries().contains(QStringLiteral("Calls.log")), oldSize > 0);
    }

    void aFolderInPlaceOfTheLogIsAFailure()
    {
        AppFolder folder;
        QVERIFY(folder.dir().mkdir(QStringLiteral("Calls.log")));
        QVERIFY(!CallLog::append(folder.dir(), {{QDate(2026, 12, 9), 0, pounds("0.05"), {}}}).ok);
        QVERIFY(!CallLog::read(folder.dir()).ok);
        // A folder of that name is not taken for a log: the answer is NoLog, and the folder stays
        // where it is.
        QCOMPARE(CallLog::moveToTrash(folder.dir()), CallLog::Removal::NoLog);
        QVERIFY(QFileInfo(folder.path(QStringLiteral("Calls.log"))).isDir());
    }

    void readsByTheFieldRules_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("records");
        QTest::newRow("two records") << June1999 + June1999
                                     << QStringList{"07/06/1999      -      21:15:09      -      £0.25",
                                                    "07/06/1999      -      21:15:09      -      £0.25"};
        // Blanks before a field are dropped and those after it kept, hence "b " beside "c".
        QTest::newRow("unquoted line split at commas")
            << QByteArray("a,b , c\r\nd\r\n") << QStringList{"a", "b ", "c", "d"};
        // After a closing quote everything up to the next comma or line end is passed over. A
        // doubled quote is therefore no escape: "three" is lost rather than joined to "two".
        QTest::newRow("text after a closing quote is skipped")
            << QByteArray("\"one\" junk, \"two\"\"three\"\r\nfour") << QStringList{"one", "two", "four"};
        QTest::newRow("quoted commas and line ends stay")
            << QByteArray("\"a,b\r\nc\",d") << QStringList{"a,b\r\nc", "d"};
        QTest::newRow("unmatched quote runs to the end")
            << QByteArray("x\r\n\"broken\r\nrest") << QStringList{"x", "broken\r\nrest"};
        QTest::newRow("no final line end") << QByteArray("\"a\"\r\n\"b\"") << QStringList{"a", "b"};
        QTest::newRow("blanks before a field") << QByteArray("  \t\"a\"\r\n   b") << QStringList{"a", "b"};
        QTest::newRow("lone CR and LF") << QByteArray("a\rb\nc") << QStringList{"a", "b", "c"};
        // A line end closes a record, so two in a row give an empty one, while the last line end
        // of the file starts nothing new.
        QTest::newRow("empty line") << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        // The length 8 is given because a QByteArray made from a plain literal would stop at the
        // first NUL.
        QTest::newRow("NUL bytes") << QByteArray("\"a\0b\"\r\n\0", 8)
                                   << QStringList{QString::fromLatin1("a\0b", 3), QString(QChar(0))};
        QTest::newRow("bytes the code page leaves undefined")
            << QByteArray("\x81\x8d\x8f\x90\x9d\x80") << QStringList{QString::fromUtf16(u"\x81\x8d\x8f\x90\x9d€")};
    }
    void readsByTheFieldRules()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, records);
        AppFolder folder;
        folder.write(QStringLiteral("Calls.log"), bytes);
        const CallLog::ReadResult read = CallLog::read(folder.dir());
        QVERIFY(read.ok);
        QStringList got;
        for (qsizetype i = 0; i < read.records.count(); ++i)
            got << read.records.text(i);
        QCOMPARE(got, records);
    }

    void aLineOfMegabytesIsOneRecord()
    {
        QByteArray bytes(8 * 1024 * 1024, 'x');
        bytes += "\r\n\"next\"\r\n";
        const CallLog::Records records = CallLog::Records::split(bytes);
        QCOMPARE(records.count(), 2);
        QCOMPARE(records.bytes(0).size(), 8 * 1024 * 1024);
        QCOMPARE(records.text(1), QStringLiteral("next"));
    }

    void aReadCutShortKeepsOnlyWholeRecords()
    {
        // With false the bytes count as cut off, so the unclosed last field is dropped; a log read
        // whole keeps such a field, as the row with the unmatched quote shows.
        const CallLog::Records records = CallLog::Records::split(June1999 + "\"07/06/19", false);
        QCOMPARE(records.count(), 1);
    }

    void whatIsWrittenIsReadBack()
    {
        AppFolder folder;
        const QDate date(2026, 12, 11);
        // The start is 86370 - 86400 = -30, and the cost has more decimals than the log keeps: the
        // time must come back as 23:59:30 on the same date, the cost as £1234.57.
        QVERIFY(CallLog::append(folder.dir(),
                                {{date, timeOfDay(23, 59, 30) - ClockValues::SecondsPerDay, pounds("1234.5678"), {}}})
                    .ok);
        const CallLog::ReadResult read = CallLog::read(folder.dir());
        QCOMPARE(read.records.joined(), QStringLiteral("11/12/2026      -      23:59:30      -      £1234.57\r\n"));
    }

    // Cleared, the log goes to the user's trash where there is one, so a
    // mistaken Yes can be undone; where no trash takes it, it stays until
    // deleted for good, and nothing is left anywhere else.
    void removeMovesTheLogToTheTrash_data()
    {
        QTest::addColumn<bool>("trashUsable");
        QTest::newRow("a trash") << true;
        QTest::newRow("no trash") << false;
    }
    void removeMovesTheLogToTheTrash()
    {
        QFETCH(bool, trashUsable);
        const TrashHome home;
        if (!trashUsable) {
            // Only the parent folder is made, so that the file opened next can take the trash
            // folder's own name and keep it from being created.
            QVERIFY(QDir().mkpath(QFileInfo(home.trash()).path()));
            QFile blocker(home.trash()); // a file where the trash folder would be
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        AppFolder folder;
        folder.write(QStringLiteral("Calls.log"), June1999);
        const QByteArray details("start=1999-06-01T10:00:00+01:00 cost=0.13\n");
        folder.write(QStringLiteral("Calls.details"), details); // each call's record goes with the log
        const QDir here = QDir::current();
        // Listed before the removal and compared after it, to show that neither file was dropped
        // in the working directory instead.
        const QStringList around = here.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(CallLog::moveToTrash(folder.dir()),
                 trashUsable ? CallLog::Removal::Trashed : CallLog::Removal::NoTrash);
        // Both files go or both stay: with one left behind, the folder would not be empty.
        QCOMPARE(folder.entries().isEmpty(), trashUsable);
        if (!trashUsable) {
            QCOMPARE(folder.read(QStringLiteral("Calls.log")), June1999);
            QVERIFY(CallLog::deleteForGood(folder.dir()));
            QVERIFY(folder.entries().isEmpty());
        }
        QCOMPARE(here.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), around);
        QFile trashed(home.trashFiles() + QStringLiteral("/Calls.log"));
        QCOMPARE(trashed.exists(), trashUsable);
        QFile trashedDetails(home.trashFiles() + QStringLiteral("/Calls.details"));
        QCOMPARE(trashedDetails.exists(), trashUsable);
        if (trashUsable) {
            QVERIFY(trashed.open(QIODevice::ReadOnly));
            QCOMPARE(trashed.readAll(), June1999);
            QVERIFY(trashedDetails.open(QIODevice::ReadOnly));
            QCOMPARE(trashedDetails.readAll(), details);
        }
    }

    void removeFindsTheLogWhateverItsCase()
    {
        const TrashHome home;
        AppFolder folder;
        QCOMPARE(CallLog::moveToTrash(folder.dir()), CallLog::Removal::NoLog);
        // With nothing to delete the answer is false, not a success.
        QVERIFY(!CallLog::deleteForGood(folder.dir()));
        folder.write(QStringLiteral("CALLS.log"), June1999);
        QCOMPARE(CallLog::moveToTrash(folder.dir()), CallLog::Removal::Trashed);
        QVERIFY(folder.entries().isEmpty());
        // A log that is not there fails to read, whereas an empty one, in the field rules above,
        // reads well with no records.
        QVERIFY(!CallLog::read(folder.dir()).ok);
    }
};

// Runs with no GUI, so no display is needed. The .moc file is included after the class because a
// Q_OBJECT class declared in a .cpp file has its meta-object code compiled in there.
QTEST_GUILESS_MAIN(TestCallLog)
#include "tst_calllog.moc"
