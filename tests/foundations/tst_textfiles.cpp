#include "foundations/textfiles.h"

#include "appfolder.h"

#include <QtTest>

class TestTextFiles : public QObject
{
    Q_OBJECT

private slots:
    void windows1252RoundTrip()
    {
        const QString text = QStringLiteral("\"07/06/1999      -      21:15:09      -      £0.25\"\r\n");
        const QByteArray bytes = TextFiles::toWindows1252(text);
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
        QTest::newRow("exact wins") << QStringList{"PHONERATES.TXT", "PhoneRates.Txt"} << "PhoneRates.Txt";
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

    void replaceAndAppend()
    {
        AppFolder folder;
        const QString path = folder.path(QStringLiteral("f.txt"));
        QVERIFY(TextFiles::replaceFile(path, "old\r\n").ok);
        QVERIFY(TextFiles::replaceFile(path, "new\r\n").ok);
        QCOMPARE(folder.read(QStringLiteral("f.txt")), QByteArray("new\r\n"));
        QVERIFY(TextFiles::appendDurably(path, "more\r\n").ok);
        QCOMPARE(folder.read(QStringLiteral("f.txt")), QByteArray("new\r\nmore\r\n"));
        QCOMPARE(folder.entries(), QStringList{"f.txt"});
    }
};

QTEST_GUILESS_MAIN(TestTextFiles)
#include "tst_textfiles.moc"
