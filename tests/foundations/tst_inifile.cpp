/*
 * Compares IniFile with QSettings in both directions and then checks the exact bytes it leaves
 * behind. Reading tests give one text to both and compare the values; writing tests set a value,
 * take text() and have both read it again. The last test compares the whole text after a single
 * change, since a file can read back correctly and still have lost its comments or order. Keys are
 * written section/name, and a name alone belongs to [General].
 */
#include "foundations/inifile.h"

#include "appfolder.h"

#include <QSettings>
#include <QtTest>

// Tolvane.ini is read as QSettings reads an INI file, so that a file made
// by hand or by an earlier version means what it always meant. QSettings
// reading the same bytes is the judge of every row.
class TestIniFile : public QObject
{
    Q_OBJECT

    static QVariant qsettingsValue(const QByteArray &text, const QString &key)
    {
        AppFolder folder; // a new file each time: QSettings keeps what it read of a file
        // The text goes to disk because QSettings reads from a path, while IniFile takes the bytes
        // themselves.
        folder.write(QStringLiteral("Tolvane.ini"), text);
        return QSettings(folder.path(QStringLiteral("Tolvane.ini")), QSettings::IniFormat).value(key);
    }

private slots:
    void readsAsQSettingsDoes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("general") << QByteArray("[General]\nMonthlyLimit=25\n") << "MonthlyLimit";
        // Lines before the first section header belong to [General] as well.
        QTest::newRow("no section") << QByteArray("MonthlyLimit=25\n[Bill]\nFirstDay=15\n") << "MonthlyLimit";
        QTest::newRow("section") << QByteArray("[General]\nMonthlyLimit=25\n[Bill]\nFirstDay=15\n") << "Bill/FirstDay";
        QTest::newRow("blanks around") << QByteArray("[Bill]\n  FirstDay =  15  \n") << "Bill/FirstDay";
        QTest::newRow("CR LF") << QByteArray("[Bill]\r\nFirstDay=15\r\n") << "Bill/FirstDay";
        QTest::newRow("no last line break") << QByteArray("[Bill]\nFirstDay=15") << "Bill/FirstDay";
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf[Bill]\nFirstDay=15\n") << "Bill/FirstDay";
        // A comma outside quotes separates list items, so this reads as the list "0", "9" and not
        // as one text.
        QTest::newRow("decimal comma") << QByteArray("MonthlyLimit=0,9\n") << "MonthlyLimit";
        QTest::newRow("list") << QByteArray("[Holidays]\nDates=2027-06-04, 2027-06-07\n") << "Holidays/Dates";
        QTest::newRow("list, blanks") << QByteArray("[Holidays]\nDates= a ,b  , c \n") << "Holidays/Dates";
        // Within quotes the comma is part of the text, and the value is a single string.
        QTest::newRow("quoted comma") << QByteArray("[Holidays]\nDates=\"a, b\"\n") << "Holidays/Dates";
        QTest::newRow("quoted blanks") << QByteArray("[Connection]\nInterface=\" ppp0 \"\n") << "Connection/Interface";
        QTest::newRow("escapes") << QByteArray("[Connection]\nInterface=\"a\\\"b\\\\c\\td\"\n")
                                 << "Connection/Interface";
        // Hex 41 and octal 101 are both the letter A, so the value is AAz.
        QTest::newRow("hex and octal") << QByteArray("Key=\\x41\\101z\n") << "Key";
        QTest::newRow("comment after") << QByteArray("[Bill]\nFirstDay=15 ; the bill's day\n") << "Bill/FirstDay";
        QTest::newRow("comment line") << QByteArray("[Bill]\n; FirstDay=3\nFirstDay=15\n") << "Bill/FirstDay";
        QTest::newRow("semicolon quoted") << QByteArray("Key=\"a;b\"\n") << "Key";
        QTest::newRow("twice: the last") << QByteArray("[Bill]\nFirstDay=3\nFirstDay=15\n") << "Bill/FirstDay";
        QTest::newRow("section twice") << QByteArray("[Bill]\nFirstDay=3\n[Other]\nX=1\n[Bill]\nFirstDay=15\n")
                                       << "Bill/FirstDay";
        // No result is fixed here: whether the names match is left to QSettings on the platform
        // running the test.
        QTest::newRow("letter case") << QByteArray("[bill]\nfirstday=15\n") << "Bill/FirstDay";
        // Names use percent escapes where values use backslashes: %69 is i and %44 is D, which
        // gives Bill and FirstDay.
        QTest::newRow("escaped name") << QByteArray("[B%69ll]\nFirst%44ay=15\n") << "Bill/FirstDay";
        // A key with nothing after the equals sign differs from one that is absent, in the next
        // row: an empty string is a valid QVariant, a missing value is an invalid one.
        QTest::newRow("empty") << QByteArray("[Bill]\nFirstDay=\n") << "Bill/FirstDay";
        QTest::newRow("absent") << QByteArray("[Bill]\n") << "Bill/FirstDay";
        QTest::newRow("no equals sign") << QByteArray("[Bill]\nFirstDay\n") << "Bill/FirstDay";
        // This is how QSettings writes an invalid QVariant, so it must not come back as that text.
        QTest::newRow("invalid") << QByteArray("Key=@Invalid()\n") << "Key";
        // A leading @ marks special values, so a real one is doubled: this reads as @ppp.
        QTest::newRow("at sign") << QByteArray("Key=@@ppp\n") << "Key";
        // A backslash at the end of a line joins the next one to it, giving abcd.
        QTest::newRow("continued line") << QByteArray("Key=ab\\\ncd\nOther=1\n") << "Key";
        QTest::newRow("UTF-8") << QByteArray("Key=caf\xc3\xa9\n") << "Key";
        QTest::newRow("bracket in a value") << QByteArray("[Bill]\nFirstDay=[15]\n") << "Bill/FirstDay";
    }
    void readsAsQSettingsDoes()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        // QVariants are compared, so the kind of value counts too: a list of one item would not
        // pass for a string.
        QCOMPARE(IniFile(text).value(key), qsettingsValue(text, key));
    }

    // What is written reads back, by QSettings too, as what was set.
    void writesWhatReadsBack_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("number") << QVariant(QStringLiteral("0.25"));
        QTest::newRow("integer") << QVariant(15);
        QTest::newRow("empty") << QVariant(QString());
        QTest::newRow("blanks") << QVariant(QStringLiteral(" a b "));
        // Each of these marks means something in an INI file (list, comment, assignment, quote,
        // escape), so it has to be quoted or escaped when written.
        QTest::newRow("specials") << QVariant(QStringLiteral("a,b;c=d\"e\\f"));
        // The 1 after the control character is the trap: written as \x1 and then 1, the two would
        // read back as the single character \x11. The C++ literal is split for the same reason.
        QTest::newRow("controls") << QVariant(QStringLiteral("a\nb\tc\x01"
                                                             "1"));
        QTest::newRow("at sign") << QVariant(QStringLiteral("@ppp0"));
        QTest::newRow("not ASCII") << QVariant(QStringLiteral("caf\u00e9 \u20ac"));
        QTest::newRow("list") << QVariant(QStringList{"2027-06-04", "2027-06-07"});
        // A comma within an item must not become a separator, nor may the leading blank be
        // trimmed.
        QTest::newRow("list with commas") << QVariant(QStringList{"a,b", " c"});
    }
    void writesWhatReadsBack()
    {
        QFETCH(QVariant, value);
        // The three keys set below take different paths: one replaces a line, one needs a new
        // section, and one joins the existing [General].
        IniFile file("; kept\n[General]\nOther=1\n\n[Connection]\nInterface=ppp0\n");
        file.setValue(QStringLiteral("Connection/Interface"), value);
        file.setValue(QStringLiteral("New/Key"), value);
        file.setValue(QStringLiteral("Top"), value);
        // An INI file holds text, so the number 15 comes back as the string "15"; only lists keep
        // their kind.
        const QVariant expected = value.typeId() == QMetaType::QStringList ? value : QVariant(value.toString());
        for (const QString &key :
             {QStringLiteral("Connection/Interface"), QStringLiteral("New/Key"), QStringLiteral("Top")}) {
            QCOMPARE(IniFile(file.text()).value(key), expected);
            QCOMPARE(qsettingsValue(file.text(), key), expected);
        }
        // Three changes around it must leave the neighbouring key readable as before.
        QCOMPARE(qsettingsValue(file.text(), QStringLiteral("Other")), QVariant(QStringLiteral("1")));
        QVERIFY(file.text().startsWith("; kept\n"));
    }

    // A change touches its own line alone: comments, other keys and their
    // order stay as they were.
    void changesKeepTheRest_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("after");
        // Only the value's own characters are replaced, so the blank and the comment after it
        // stay.
        QTest::newRow("replaced") << QByteArray("; mine\n[Bill]\nFirstDay=3 ; why\nX=1\n") << "Bill/FirstDay"
                                  << QVariant(15) << QByteArray("; mine\n[Bill]\nFirstDay=15 ; why\nX=1\n");
        // An invalid QVariant removes the key. The section header stays even if it has no keys
        // left.
        QTest::newRow("removed") << QByteArray("[Bill]\nFirstDay=3\nX=1\n") << "Bill/FirstDay" << QVariant()
                                 << QByteArray("[Bill]\nX=1\n");
        // Both lines have to go: with only the last removed, the earlier 3 would become the value
        // again.
        QTest::newRow("removed, twice there") << QByteArray("[Bill]\nFirstDay=3\n[Bill]\nFirstDay=4\n")
                                              << "Bill/FirstDay" << QVariant() << QByteArray("[Bill]\n[Bill]\n");
        // The last line is the one that counts when reading, so it takes the new value and the
        // earlier one goes.
        QTest::newRow("the last of two") << QByteArray("[Bill]\nFirstDay=3\nFirstDay=4\n") << "Bill/FirstDay"
                                         << QVariant(5) << QByteArray("[Bill]\nFirstDay=5\n");
        // Of a longer value, the last one's line kept with its comment.
        QTest::newRow("the last of two, longer")
            << QByteArray("[Bill]\nFirstDay=3 ; first\nX=1\nFirstDay=4 ; last\n") << "Bill/FirstDay" << QVariant(150)
            << QByteArray("[Bill]\nX=1\nFirstDay=150 ; last\n");
        // The new line follows the section's last key and comes before the blank line, which goes
        // on separating the sections.
        QTest::newRow("added to its section")
            << QByteArray("[Bill]\nX=1\n\n[Other]\nY=2\n") << "Bill/FirstDay" << QVariant(15)
            << QByteArray("[Bill]\nX=1\nFirstDay=15\n\n[Other]\nY=2\n");
        // The last line has no line break, so one is added first; otherwise the new text would run
        // on from X=1.
        QTest::newRow("a new section") << QByteArray("[Bill]\nX=1") << "Connection/Interface"
                                       << QVariant(QStringLiteral("ppp0"))
                                       << QByteArray("[Bill]\nX=1\n\n[Connection]\nInterface=ppp0\n");
        // [General] is created at the top, not at the end as other new sections are.
        QTest::newRow("general first") << QByteArray("[Bill]\nX=1\n") << "MonthlyLimit" << QVariant(25)
                                       << QByteArray("[General]\nMonthlyLimit=25\n\n[Bill]\nX=1\n");
        // The added line takes the line ending the file already uses.
        QTest::newRow("CR LF kept") << QByteArray("[Bill]\r\nX=1\r\n") << "Bill/FirstDay" << QVariant(15)
                                    << QByteArray("[Bill]\r\nX=1\r\nFirstDay=15\r\n");
        // With nothing before it, the new section gets no blank line above, and its lines end in a
        // plain line feed.
        QTest::newRow("an empty file") << QByteArray() << "Bill/FirstDay" << QVariant(15)
                                       << QByteArray("[Bill]\nFirstDay=15\n");
    }
    void changesKeepTheRest()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, after);
        IniFile file(before);
        file.setValue(key, value);
        // The whole text is compared byte for byte, so even a changed blank or line ending fails.
        QCOMPARE(file.text(), after);
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
