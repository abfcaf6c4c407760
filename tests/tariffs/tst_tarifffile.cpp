/*
 * Checks tariff text from reading to wording: TariffFile::read turns the bytes of a tariff into
 * either a tariff or a list of mistakes, and TariffCheck puts either one into words. Faulty texts
 * go through a table of rows that pins the line and wording of each mistake, and a further text
 * with several faults pins the printed list as a whole. Good texts are checked for how later rules
 * build on earlier ones, how sizes are read and written back, and what a described tariff says
 * that calls cost. The tests share no state, so they can run in any order.
 */
#include "tariffs/tariffcheck.h"
#include "tariffs/tarifffile.h"

#include "testdata.h"

#include <QtTest>

// Qt Test runs each private slot as a test, except that a slot whose name ends in _data fills the
// table for the slot of the same name without that ending. Renaming one of such a pair without the
// other parts the rows from their check.
class TestTariffFile : public QObject
{
    Q_OBJECT

private slots:
    // Each row: a tariff with one mistake, the line it is on and words of
    // what is said. A tariff with a mistake is never given, not even in part.
    void mistakes_data()
    {
        // QFETCH finds a column by its name and needs its exact type. That is why the rows wrap
        // their text in QByteArray: a bare literal would be stored as a QString and not fit this
        // column.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("said");
        QTest::newRow("no [Tariff]") << QByteArray("; nothing\n") << 0 << "there is no [Tariff] section";
        QTest::newRow("a key before [Tariff]")
            << QByteArray("Price = 1\n[Tariff]\nPrice = 1\n") << 1 << "\"Price\" before [Tariff]";
        QTest::newRow("a unit of nought")
            << QByteArray("[Tariff]\nUnit = 0\nPrice = 1\n") << 2 << "Unit \"0\" is not a length of at least 1 s";
        QTest::newRow("a price with its currency")
            << QByteArray("[Tariff]\nPrice = £0.05\n") << 2 << "Price \"£0.05\" is not an amount";
        QTest::newRow("a price below nought")
            << QByteArray("[Tariff]\nPrice = -0.05\n") << 2 << "Price \"-0.05\" is not an amount";
        // [Tariff] has no Price here, yet mistakes() wants exactly one mistake. A reader that also
        // complained of the missing price would fail this row, as it would "paid at once", "five
        // decimals" and "a line that is neither".
        QTest::newRow("a key misspelt") << QByteArray("[Tariff]\nPrise = 1\n") << 2
                                        << "\"Prise\" is not a key of this section";
        QTest::newRow("a key twice") << QByteArray("[Tariff]\nPrice = 1\nPrice = 2\n") << 3
                                     << "\"Price\" is given twice in this section";
        QTest::newRow("paid at once") << QByteArray("[Tariff]\nPaid = at once\n") << 2
                                      << "Paid \"at once\" is neither \"when it begins\" nor \"when it ends\"";
        QTest::newRow("a band without its price")
            << QByteArray("[Tariff]\nPrice = 1\n\n[Band Evening]\nDays = Mon-Fri\n") << 4
            << "this section needs its Price";
        QTest::newRow("a length without its price")
            << QByteArray("[Tariff]\nPrice = 1\n[After 60 minutes]\n") << 3 << "this section needs its Price";
        QTest::newRow("hours without minutes")
            << QByteArray("[Tariff]\nPrice = 1\n[Band Day]\nHours = 8-18\nPrice = 2\n") << 4
            << "Hours \"8-18\" are not hours of the form 08:00-18:00";
        QTest::newRow("a day unknown") << QByteArray("[Tariff]\nPrice = 1\n[Band Day]\nDays = Mon-Fry\nPrice = 2\n")
                                       << 4 << "Days \"Mon-Fry\" are not days";
        QTest::newRow("dates the wrong way round")
            << QByteArray("[Tariff]\nPrice = 1\n[Band Xmas]\nDates = 2026-12-26 to 2026-12-24\nPrice = 0\n") << 4
            << "Dates \"2026-12-26 to 2026-12-24\" are not dates";
        QTest::newRow("a first unit that is no whole number of units")
            << QByteArray("[Tariff]\nUnit = 20\nFirst unit = 50\nPrice = 1\n") << 1
            << "the first unit (50 s) is not a whole number of units (20 s)";
        QTest::newRow("a currency the log cannot hold")
            << QByteArray("[Tariff]\nCurrency = ₹\nPrice = 1\n") << 2 << "Currency \"₹\" cannot be used";
        QTest::newRow("a currency with digits")
            << QByteArray("[Tariff]\nCurrency = 1$\nPrice = 1\n") << 2 << "Currency \"1$\" cannot be used";
        QTest::newRow("a currency that the log would read as pounds")
            << QByteArray("[Tariff]\nCurrency = £E\nPrice = 1\n") << 2 << "Currency \"£E\" cannot be used";
        // No Currency is given, so this also pins that a tariff without one is in pounds.
        QTest::newRow("pounds not to the penny") << QByteArray("[Tariff]\nPrice = 1\nDecimals = 3\n") << 3
                                                 << "pounds (£) are kept to the penny: their decimals are 2";
        QTest::newRow("five decimals") << QByteArray("[Tariff]\nDecimals = 5\n") << 2
                                       << "Decimals \"5\" is not a number from 0 to 4";
        QTest::newRow("a later date that is no date")
            << QByteArray("[Tariff]\nPrice = 1\n[Tariff from 2027-13-01]\nPrice = 2\n") << 3
            << "\"2027-13-01\" is not a date";
        QTest::newRow("later rules out of order")
            << QByteArray("[Tariff]\nPrice = 1\n[Tariff from 2027-02-01]\nPrice = 2\n[Tariff from "
                          "2027-01-01]\nPrice = 3\n")
            << 5 << "rules from 2027-01-01 come after rules from a date as late or later";
        QTest::newRow("a second [Tariff]") << QByteArray("[Tariff]\nPrice = 1\n[Tariff]\n") << 3 << "a second [Tariff]";
        QTest::newRow("a section unknown")
            << QByteArray("[Tariff]\nPrice = 1\n[Bands]\n") << 3 << "[Bands] is not a section of a tariff";
        // 0.0001 kB is a tenth of a byte, and a size has to come to whole bytes.
        QTest::newRow("a size of a part of a byte")
            << QByteArray("[Tariff]\nPrice = 1\n[Volume]\nPrice = 1\nStep = 0.0001 kB\n") << 5
            << "Step \"0.0001 kB\" is not a size";
        QTest::newRow("a line that is neither")
            << QByteArray("[Tariff]\nPrice 1\n") << 2 << "\"Price 1\" is neither [a section] nor a key = its value";
        // The byte A3 is the pound sign in Latin-1 but cannot stand alone in UTF-8. The £ in the
        // other rows is UTF-8 as long as this source is saved and compiled as such.
        QTest::newRow("not UTF-8") << QByteArray("[Tariff]\nCurrency = \xA3\n") << 0 << "the file is not UTF-8 text";
    }
    void mistakes()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, said);
        const TariffFile::Reading reading = TariffFile::read(text);
        QVERIFY(!reading.tariff);
        // The count is checked before first() is called, since QCOMPARE leaves the test when it
        // fails and first() must not be called on an empty list.
        QCOMPARE(reading.mistakes.size(), 1);
        QCOMPARE(reading.mistakes.first().line, line);
        QVERIFY2(reading.mistakes.first().text.contains(said), qPrintable(reading.mistakes.first().text));
    }

    // Every mistake of a file is given at once, each with its line, in line order.
    void everyMistakeIsGivenWithItsLine()
    {
        const TariffFile::Reading reading =
            TariffFile::read("[Tariff]\nUnit = 0\n[Band Day]\nHours = 8-18\nPrice = x\n");
        QCOMPARE(TariffCheck::mistakes(QStringLiteral("Tariff.ini"), reading.mistakes),
                 QStringLiteral("Tariff.ini:2: Unit \"0\" is not a length of at least 1 s: write it as 20, 20 s or 1 "
                                "min\n"
                                "Tariff.ini:4: Hours \"8-18\" are not hours of the form 08:00-18:00\n"
                                "Tariff.ini:5: Price \"x\" is not an amount: write it as 0.05, without the "
                                "currency\n"));
    }

    // Later rules are the earlier ones but for what they say.
    void laterRulesChangeOnlyWhatTheySay()
    {
        // The second [Band Day] gives a price but no hours, which is only enough if it is matched
        // by name to the band of the earlier rules.
        const TariffFile::Reading reading = TariffFile::read("[Tariff]\nUnit = 20\nPrice = 0.5\n[Band Day]\nHours = "
                                                             "08:00-18:00\nPrice = 0.9\n[Tariff from 2027-01-01]\n"
                                                             "Price = 0.6\n[Band Day]\nPrice = 1.1\n");
        QVERIFY(reading.tariff);
        QCOMPARE(reading.tariff->rules.size(), 2);
        const TariffRules &later = reading.tariff->rules.last();
        QCOMPARE(later.from, QDate(2027, 1, 1));
        QCOMPARE(later.unitSeconds, 20);
        QCOMPARE(later.price, pounds("0.6"));
        QCOMPARE(later.bands.size(), 1);
        // Hours are kept as seconds from midnight, so 08:00 is 8 * 3600 = 28800, carried over from
        // the earlier band.
        QCOMPARE(later.bands.first().from, 8 * 3600);
        QCOMPARE(later.bands.first().price, pounds("1.1"));
        // The earlier rules must keep 0.9: the later price goes into a copy of the band, not into
        // one that both share.
        QCOMPARE(reading.tariff->rules.first().bands.first().price, pounds("0.9"));
    }

    void sizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("written");
        QTest::newRow("bytes") << "700" << qint64(700) << "700 bytes";
        QTest::newRow("kB") << "512 KB" << qint64(512000) << "512 kB";
        QTest::newRow("half a MB") << "0.5 MB" << qint64(500000) << "500 kB";
        // MiB counts in 1024s, 1024 * 1024 = 1048576, while kB, MB and GB count in 1000s. That is
        // no round number of kB, so it is written out in bytes.
        QTest::newRow("MiB") << "1 MiB" << qint64(1048576) << "1048576 bytes";
        QTest::newRow("GB") << "1.5 GB" << qint64(1500000000) << "1.5 GB";
    }
    void sizes()
    {
        QFETCH(QString, text);
        QFETCH(qint64, bytes);
        QFETCH(QString, written);
        // Comparing with an optional makes a text that cannot be read fail the row, with no need
        // to unwrap an empty result.
        QCOMPARE(TariffFile::bytesFrom(text), std::optional(bytes));
        QCOMPARE(TariffFile::bytesText(bytes), written);
    }

    // What --check-tariff says of a tariff, in words, with calls costed.
    void aTariffIsSaidInWords()
    {
        // Hours that end before they begin, 22:00-06:00, are a band across midnight and no
        // mistake, unlike dates the wrong way round. Decimals is left out, and the description
        // then shows 2.
        const TariffFile::Reading reading = TariffFile::read(
            "[Tariff]\nName = Handset\nCurrency = US$\nUnit = 20\nPaid = when it begins\nPrice = 0.58\n"
            "Minimum = 1.50\n[Band Night]\nDays = Mon-Fri, Holidays\nHours = 22:00-06:00\nPrice = 0.29\n");
        QVERIFY(reading.tariff);
        // The day given is a Tuesday and the calls checked below fall on the Wednesday after it,
        // at 10:00, outside the Night band, so their units cost 0.58.
        const QString text = TariffCheck::described(*reading.tariff, QDate(2026, 12, 15), {});
        QVERIFY2(text.startsWith(QStringLiteral("Tariff \"Handset\", amounts in US$ with 2 decimals shown\n"
                                                "For calls from any date:\n"
                                                "  unit: 20 s, paid when it begins (a call pays for every unit it "
                                                "begins)\n"
                                                "  price where no band is in force: US$0.58 a unit\n"
                                                "  band \"Night\": Mon-Fri, bank holidays, 22:00-06:00 (across "
                                                "midnight): US$0.29 a unit\n"
                                                "  each unit is charged at the band in force when it is paid\n"
                                                "  a call costs at least US$1.50\n"
                                                "What calls cost:\n")),
                 qPrintable(text));
        // 21 s begins two units, 1.16, under the minimum.
        QVERIFY2(
            text.contains(QStringLiteral("  Wed 2026-12-16 10:00, 0:00:21: US$1.50 (2 units US$1.16, the minimum)")),
            qPrintable(text));
        // 61 s fills three units of 20 s and begins a fourth: 4 * 0.58 = 2.32. That is above the
        // minimum of 1.50, so the minimum is not mentioned.
        QVERIFY2(text.contains(QStringLiteral("  Wed 2026-12-16 10:00, 0:01:01: US$2.32 (4 units US$2.32)")),
                 qPrintable(text));
    }
};

// The guiless main sets up a QCoreApplication, so the tests need no display. The .moc include
// below must stay, because a Q_OBJECT class declared in a .cpp file gets its meta-object code that
// way.
QTEST_GUILESS_MAIN(TestTariffFile)
#include "tst_tarifffile.moc"
