/*
 * Checks that the three phone rates are read from, and written to, PhoneRates.Txt in an
 * application folder. Table rows of raw bytes are put in a real file and read back, and one case
 * parses a memory buffer directly to see how far reading goes. Writing is judged by the exact
 * bytes and folder entries left behind, then by reading them again. Failed writes are brought
 * about on a scratch disk, and those cases are skipped where it is not mounted.
 */
#include "rates/ratesfile.h"

#include "appfolder.h"
#include "scratchdisk.h"
#include "testdata.h"

#include <QBuffer>
#include <QtTest>

namespace {
// Gives an expected rate in ten-thousandths of a pound: "0.015" becomes 150. The result is
// dereferenced unchecked, so the text must begin with a number.
qint64 tt(const char *text)
{
    return Money::fromLeadingNumber(QString::fromLatin1(text))->tenThousandths();
}
} // namespace

class TestRatesFile : public QObject
{
    Q_OBJECT

private slots:
    // fieldsRead counts the good rates before the first bad one, and values holds just those, so a
    // good rate after a bad line appears in neither.
    void reads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("fieldsRead");
        QTest::addColumn<QList<qint64>>("values");
        // Where the file is not read whole, the start of what stderr says of it.
        QTest::addColumn<QString>("problem");
        // 400, 150 and 100 ten-thousandths, in file order; mid(0, n) below takes the first n for
        // files that break off early.
        const QList<qint64> usual{tt("0.04"), tt("0.015"), tt("0.01")};
        QTest::newRow("three lines") << UsualRates << 3 << usual << QString();
        QTest::newRow("one line with commas") << QByteArray("0.04,0.015,0.01\r\n") << 3 << usual << QString();
        QTest::newRow("blanks before fields") << QByteArray("  0.04, \t0.015,  0.01") << 3 << usual << QString();
        QTest::newRow("points without zeros") << QByteArray(".04\r\n.015\r\n.01\r\n") << 3 << usual << QString();
        QTest::newRow("no final line end") << QByteArray("0.04\r\n0.015\r\n0.01") << 3 << usual << QString();
        QTest::newRow("bare line feeds") << QByteArray("0.04\n0.015\n0.01\n") << 3 << usual << QString();
        QTest::newRow("extra lines ignored")
            << QByteArray("0.04\r\n0.015\r\n0.01\r\nrubbish\r\n7\r\n") << 3 << usual << QString();
        // The length is given because the bytes hold NULs, at which a plain literal would end: 16
        // for the rates and commas, 2 high bytes, 5 for " junk" and 2 NULs make 25.
        QTest::newRow("anything after the third field")
            << QByteArray("0.04,0.015,0.01,\xff\xfe junk\0\0", 25) << 3 << usual << QString();
        QTest::newRow("blank after number") << QByteArray("0.04 \r\n0.015\t\r\n0.01 ") << 3 << usual << QString();
        QTest::newRow("pounds") << QByteArray("1\r\n2\r\n3\r\n") << 3 << QList<qint64>{tt("1"), tt("2"), tt("3")}
                                << QString();
        QTest::newRow("two numbers only") << QByteArray("0.04\r\n0.015\r\n") << 2 << usual.mid(0, 2)
                                          << QStringLiteral("line 3: the file ends after 2");
        QTest::newRow("letters on the second line")
            << QByteArray("0.04\r\nabc\r\n0.01\r\n") << 1 << usual.mid(0, 1) << QStringLiteral("line 2: not a rate");
        // The number at the start of a field is not enough: 0.015 is not taken from "0.015p".
        QTest::newRow("letters after a number")
            << QByteArray("0.04\r\n0.015p\r\n0.01\r\n") << 1 << usual.mid(0, 1) << QStringLiteral("line 2: not a rate");
        // An empty line counts as a field without a rate. Were it skipped, the three good rates
        // around it would make the file complete.
        QTest::newRow("blank line between")
            << QByteArray("0.04\r\n\r\n0.015\r\n0.01\r\n") << 1 << usual.mid(0, 1) << QStringLiteral("line 2: no rate");
        // The literal is split because a hex escape runs on through every hex digit, and would
        // take in the 0 of 0.04.
        QTest::newRow("pound sign") << QByteArray("\xA3"
                                                  "0.04\r\n")
                                    << 0 << QList<qint64>{} << QStringLiteral("line 1: not a rate");
        // Twenty nines are more than a signed 64-bit integer holds.
        QTest::newRow("beyond the range") << QByteArray("0.04\r\n99999999999999999999\r\n0.01\r\n") << 1
                                          << usual.mid(0, 1) << QStringLiteral("line 2: not a rate");
        // Decimal commas, as a locale that writes them would save the rates:
        // one rate a line, never a rate a hundred times the one written.
        QTest::newRow("decimal commas") << QByteArray("0,04\r\n0,015\r\n0,01\r\n") << 3 << usual << QString();
        QTest::newRow("decimal commas, blanks and a blank last line")
            << QByteArray(" 0,04 \n0,015\n0,01\n\n") << 3 << usual << QString();
        QTest::newRow("commas between rates that have points")
            << QByteArray("0.04,0.015\r\n0.01\r\n") << 3 << usual << QString();
        // With decimal commas this would be 1.2 and 3, one rate short; with commas as separators
        // it is 1, 2 and 3.
        QTest::newRow("whole pounds by commas on two lines")
            << QByteArray("1,2\r\n3\r\n") << 3 << QList<qint64>{tt("1"), tt("2"), tt("3")} << QString();
        QTest::newRow("a rate below nothing") << QByteArray("0.04\r\n-0.015\r\n0.01\r\n") << 1 << usual.mid(0, 1)
                                              << QStringLiteral("line 2: a rate below nothing");
        QTest::newRow("empty file") << QByteArray("") << 0 << QList<qint64>{} << QStringLiteral("line 1: no rate");
        QTest::newRow("blanks only") << QByteArray("   ") << 0 << QList<qint64>{} << QStringLiteral("line 1: no rate");
        // Split so that no digit joins the \0 before it as an octal escape. The length of 10 is
        // two leading bytes and four characters of two bytes each.
        QTest::newRow("UTF-16 text") << QByteArray("\xff\xfe"
                                                   "0\0.\0"
                                                   "0\0"
                                                   "4\0",
                                                   10)
                                     << 0 << QList<qint64>{} << QStringLiteral("line 1: not a rate");
    }
    void reads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, fieldsRead);
        QFETCH(QList<qint64>, values);
        AppFolder folder;
        folder.write(QStringLiteral("PhoneRates.Txt"), bytes);
        const RatesFile::ReadResult read = RatesFile::read(folder.dir());
        QCOMPARE(read.fieldsRead, fieldsRead);
        QCOMPARE(read.complete(), fieldsRead == 3);
        QFETCH(QString, problem);
        // Only the rates expected to be read are compared; what the remaining places hold is not
        // tested.
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(read.rates[i].tenThousandths(), values[i]);
        if (problem.isEmpty())
            QCOMPARE(read.problem, QString());
        else
            QVERIFY2(read.problem.startsWith(problem), qPrintable(read.problem));
    }

    void findsTheFileWhateverItsCase()
    {
        AppFolder folder;
        folder.write(QStringLiteral("PHONERATES.TXT"), UsualRates);
        QVERIFY(RatesFile::read(folder.dir()).complete());
    }

    void noFileOrNoRegularFileIsAFailure()
    {
        AppFolder folder;
        QCOMPARE(RatesFile::read(folder.dir()).fieldsRead, 0);
        // A folder now has the file's name, so the name is found but there is no file to read.
        QVERIFY(folder.dir().mkdir(QStringLiteral("phonerates.txt")));
        QCOMPARE(RatesFile::read(folder.dir()).fieldsRead, 0);
    }

    void readsNoFurtherThanTheThirdField()
    {
        QByteArray bytes = UsualRates;
        bytes += QByteArray(64 * 1024 * 1024, 'x');
        // QBuffer works on the array itself without copying it, so bytes must outlive the buffer.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QVERIFY(RatesFile::parse(buffer).complete());
        // Some reading ahead in a block is allowed, but nothing near the 64 MiB that follow the
        // rates.
        QVERIFY2(buffer.pos() <= 4096, qPrintable(QString::number(buffer.pos())));
    }

    void writesThreeLinesInFileForm()
    {
        AppFolder folder;
        const Rates rates{Money::fromTenThousandths(400), Money::fromTenThousandths(150),
                          Money::fromTenThousandths(100)};
        QVERIFY(RatesFile::write(folder.dir(), rates).ok);
        // The whole folder is compared, so a temporary file left by the write would fail here too.
        QCOMPARE(folder.entries(), QStringList{"PhoneRates.Txt"});
        QCOMPARE(folder.read(QStringLiteral("PhoneRates.Txt")), UsualRates);
        const RatesFile::ReadResult back = RatesFile::read(folder.dir());
        QVERIFY(back.complete());
        QCOMPARE(back.rates, rates);
    }

    void replacesTheFileThatExistsWhateverItsCase()
    {
        AppFolder folder;
        folder.write(QStringLiteral("phonerates.txt"), "9\r\n9\r\n9\r\n");
        // 10000 ten-thousandths are written as "1", without a decimal point, and an empty Money as
        // "0".
        QVERIFY(RatesFile::write(folder.dir(), {Money::fromTenThousandths(10000), {}, {}}).ok);
        QCOMPARE(folder.entries(), QStringList{"phonerates.txt"});
        QCOMPARE(folder.read(QStringLiteral("phonerates.txt")), QByteArray("1\r\n0\r\n0\r\n"));
    }

    void aFailedWriteLeavesTheOldFileWhole_data() { ScratchDisk::addFaultRows(); }
    void aFailedWriteLeavesTheOldFileWhole()
    {
        QFETCH(QString, fault);
        ScratchDisk disk;
        if (!disk.mounted())
            QSKIP(ScratchDisk::why());
        const QByteArray old = UsualRates;
        // The old file has to be in place before the fault is brought about, or there would be
        // nothing to keep whole.
        disk.write(QStringLiteral("PhoneRates.Txt"), old);
        QVERIFY(disk.bringAbout(fault));
        const TextFiles::WriteResult result =
            RatesFile::write(disk.dir(), {Money::fromTenThousandths(500), Money::fromTenThousandths(200), {}});
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(disk.read(QStringLiteral("PhoneRates.Txt")), old);
        // Filtered by name, as the disk may hold other entries; a partial copy with PhoneRates in
        // its name would still show.
        QCOMPARE(disk.entries().filter(QStringLiteral("PhoneRates")), QStringList{"PhoneRates.Txt"});
    }

    void aFolderThatIsGoneIsAFailure()
    {
        auto folder = std::make_unique<AppFolder>();
        // Copied out first, because the folder object no longer exists after the reset.
        const QDir dir = folder->dir();
        folder.reset();
        QVERIFY(!RatesFile::write(dir, {}).ok);
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestRatesFile)
#include "tst_ratesfile.moc"
