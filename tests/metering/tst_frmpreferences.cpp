// Options > Preferences: the connection's interface kept beside the rates,
// the autostart entry in the user's own folder, and what the main window
// does with them.
#include "foundations/ui.h"
#include "mainwindowfixture.h"
#include "metering/autostart.h"
#include "metering/connectionwatcher.h"
#include "metering/frmpreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QtTest>

// Opens the main window on a temporary folder of settings, brings up its preferences dialog, fills
// in the fields and clicks OK or Cancel, then checks what reached the settings file, the autostart
// entry and the running window. The files and the clock that a test needs are set before the
// window is opened, so that it starts from them. The connection is played by handing link reports
// straight to the window's watcher, with no real interface behind them. The tests share one
// configuration folder, set through XDG_CONFIG_HOME, and the tests of the entry's text and path
// need no window.
class TestFrmPreferences : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other tests. XDG_CONFIG_HOME must point at the temporary
    // folder by then, or ticking the login box would write into, and clearing it delete from, the
    // autostart folder of whoever runs the tests.
    void initTestCase()
    {
        Gui::setUpApplication();
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }

    void theAutostartEntry_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("exec");
        QTest::newRow("a plain path") << "/usr/bin/tolvane"
                                      << "Exec=\"/usr/bin/tolvane\" --minimized";
        QTest::newRow("blanks") << "/home/ann/My Programs/tolvane"
                                << "Exec=\"/home/ann/My Programs/tolvane\" --minimized";
        // Two layers of escaping meet here. Quoting the argument puts one backslash before each of
        // the three characters, and the escape rule for strings in a desktop entry doubles it, so
        // a quote in the path stands in the file as two backslashes and a quote.
        QTest::newRow("a quote, a dollar and a backquote") << "/opt/a\"b$c`d/tolvane"
                                                           << "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d/tolvane\" --minimized";
        // The same two layers on a backslash: quoting makes one into two, and the string escape
        // makes those two into four. The eight in this literal are four in the file.
        QTest::newRow("a backslash") << "/opt/a\\b/tolvane"
                                     << "Exec=\"/opt/a\\\\\\\\b/tolvane\" --minimized";
        // A single percent sign would begin a field code such as %f in an Exec line, so a literal
        // one is doubled.
        QTest::newRow("a percent sign") << "/opt/100%/tolvane"
                                        << "Exec=\"/opt/100%%/tolvane\" --minimized";
    }
    void theAutostartEntry()
    {
        QFETCH(QString, executable);
        QFETCH(QString, exec);
        const QStringList lines = QString::fromUtf8(Autostart::entryText(executable)).split(u'\n');
        QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
        // The filter keeps each line that contains Exec=, so comparing the whole list also fails
        // on a second such line.
        QCOMPARE(lines.filter(QStringLiteral("Exec=")), QStringList{exec});
        QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    }

    void theAutostartFolderFollowsTheBaseDirectoryRules()
    {
        QCOMPARE(Autostart::entryPath(), config.path() + QStringLiteral("/autostart/org.tolvane.Tolvane.desktop"));
        // The base directory rules have a relative path ignored, so the entry falls back to
        // .config under HOME.
        qputenv("XDG_CONFIG_HOME", "relative/config");
        // A failing QCOMPARE returns from the test at once. The guard puts the temporary folder
        // back on that way out too; otherwise the tests after this one would work on the real home
        // folder.
        const auto restore = qScopeGuard([this] { qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit()); });
        QCOMPARE(Autostart::entryPath(),
                 qEnvironmentVariable("HOME") + QStringLiteral("/.config/autostart/org.tolvane.Tolvane.desktop"));
    }

    void choosingTheInterfaceAndStartingAtLogin()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.show();
        w.mnuPreferences->trigger();
        auto *dialog = w.findChild<frmPreferences *>();
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!w.isVisible());
        QCOMPARE(dialog->cboInterface->currentText(), QString());
        QVERIFY(!dialog->chkStartAtLogin->isChecked());
        dialog->cboInterface->setCurrentText(QStringLiteral("tolvane-ppp"));
        dialog->chkStartAtLogin->setChecked(true);
        dialog->cmdOk->click();
        QVERIFY(f.boxes.shown.isEmpty());
        QVERIFY(w.isVisible());
        // A fresh QSettings reads the file itself, so this checks what was saved and not what the
        // window holds in memory.
        QCOMPARE(QSettings(f.folder.path(QStringLiteral("Tolvane.ini")), QSettings::IniFormat)
                     .value(QStringLiteral("Connection/Interface"))
                     .toString(),
                 QStringLiteral("tolvane-ppp"));
        QFile entry(Autostart::entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(
            entry.readAll().contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\" --minimized"));
        // The meter now waits for the interface; nothing is metered yet.
        QVERIFY(!w.session().isRunning());
        // The window may have no status icon, so its tooltip is checked only where there is one.
        if (w.statusIcon())
            QCOMPARE(w.statusIcon()->toolTip(), QStringLiteral("Tolvane: waiting for tolvane-ppp"));

        // Opened again it shows what is saved; clearing both turns them off.
        QTRY_VERIFY_WITH_TIMEOUT(!w.findChild<frmPreferences *>(), LongWait);
        w.mnuPreferences->trigger();
        // The pointer is fetched anew because the first dialog has been destroyed. Without the
        // wait before reopening, findChild could return the old one.
        dialog = w.findChild<frmPreferences *>();
        QCOMPARE(dialog->cboInterface->currentText(), QStringLiteral("tolvane-ppp"));
        QVERIFY(dialog->chkStartAtLogin->isChecked());
        dialog->cboInterface->setCurrentText(QString());
        dialog->chkStartAtLogin->setChecked(false);
        dialog->cmdOk->click();
        QVERIFY(!QFile::exists(Autostart::entryPath()));
        // The raw text is searched, so a key left behind with an empty value would fail too.
        QVERIFY(!f.folder.read(QStringLiteral("Tolvane.ini")).contains("Interface"));
    }

    // The bill's first day and the holidays are kept beside the rates; the
    // next holidays of the region chosen are listed as it is chosen, and a
    // holiday region takes effect on the rate in force at once.
    void theBillsMonthAndTheHolidays()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("PhoneRates.Txt"), "0.04\r\n0.02\r\n0.01\r\n");
        f.clock.set(QDate(2026, 12, 28), 10, 0, 0); // the Boxing Day substitute
        frmTolvane &w = f.open();
        w.show();
        QCOMPARE(w.lblRate->text(), QStringLiteral("£0.04"));
        w.mnuPreferences->trigger();
        auto *dialog = w.findChild<frmPreferences *>();
        QCOMPARE(dialog->spnBillFirstDay->value(), 1);
        // 28 is the last day that exists in each month, February included.
        QCOMPARE(dialog->spnBillFirstDay->maximum(), 28);
        QCOMPARE(dialog->cboHolidays->currentText(), QStringLiteral("None"));
        QCOMPARE(dialog->lblNextHolidays->text(), QStringLiteral("none"));
        dialog->spnBillFirstDay->setValue(15);
        // findText gives -1 for a text that isn't in the list, and that index would leave the box
        // with nothing chosen.
        dialog->cboHolidays->setCurrentIndex(dialog->cboHolidays->findText(QStringLiteral("Scotland")));
        // The list counts from the test's clock and includes the day itself, so 28 December comes
        // first.
        QCOMPARE(dialog->lblNextHolidays->text().split(u'\n').first(),
                 QStringLiteral("Mon 28 Dec 2026: Boxing Day (substitute day)"));
        // Index 2 is the third line. 2 January 2027 is a Saturday, so its substitute falls on
        // Monday the 4th.
        QCOMPARE(dialog->lblNextHolidays->text().split(u'\n')[2],
                 QStringLiteral("Mon 4 Jan 2027: 2nd January (substitute day)"));
        // Dates that are not dates are refused, and the dialog stays open.
        dialog->txtOwnHolidays->setText(QStringLiteral("2027-06-04, 4 June"));
        dialog->cmdOk->click();
        QCOMPARE(f.boxes.shown.size(), 1);
        QVERIFY(dialog->isVisible());
        // The first day and the region were valid, yet one bad date keeps all of it from being
        // saved: no file is made at all.
        QVERIFY(!f.folder.exists(QStringLiteral("Tolvane.ini")));
        dialog->txtOwnHolidays->setText(QStringLiteral("2027-06-07, 2027-06-04"));
        dialog->cmdOk->click();
        // The list of boxes wasn't cleared, so a count still at 1 means the second OK raised no
        // message.
        QCOMPARE(f.boxes.shown.size(), 1);
        const QSettings ini(f.folder.path(QStringLiteral("Tolvane.ini")), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Bill/FirstDay")).toInt(), 15);
        QCOMPARE(ini.value(QStringLiteral("Holidays/Region")).toString(), QStringLiteral("scotland"));
        // The dates were typed latest first and are saved in order.
        QCOMPARE(ini.value(QStringLiteral("Holidays/Dates")).toStringList(), (QStringList{"2027-06-04", "2027-06-07"}));
        // The clock hasn't moved since the label read £0.04: saving the region alone changed the
        // rate.
        QCOMPARE(w.lblRate->text(), QStringLiteral("£0.01"));

        QTRY_VERIFY_WITH_TIMEOUT(!w.findChild<frmPreferences *>(), LongWait);
        w.mnuPreferences->trigger();
        dialog = w.findChild<frmPreferences *>();
        QCOMPARE(dialog->spnBillFirstDay->value(), 15);
        QCOMPARE(dialog->cboHolidays->currentText(), QStringLiteral("Scotland"));
        QCOMPARE(dialog->txtOwnHolidays->text(), QStringLiteral("2027-06-04, 2027-06-07"));
        dialog->cmdCancel->click();
    }

    // The connection's reports drive the call as the buttons would, and the
    // buttons keep working: Stop waits for the next connection, Start by
    // hand is not doubled when the connection comes, a redial is two calls.
    void theConnectionStartsAndStopsTheCall()
    {
        MainWindowFixture f;
        // Written before open(), so the window finds the interface already chosen when it starts.
        f.folder.write(QStringLiteral("Tolvane.ini"), "[Connection]\nInterface=tolvane-ppp\n");
        frmTolvane &w = f.open();
        auto *connection = w.findChild<ConnectionWatcher *>();
        QVERIFY(connection);
        QCOMPARE(connection->interfaceName(), QStringLiteral("tolvane-ppp"));
        QVERIFY(!w.session().isRunning());
        const ConnectionWatcher::Link up{41, QStringLiteral("tolvane-ppp"), true, false};
        const ConnectionWatcher::Link gone{41, QStringLiteral("tolvane-ppp"), false, true};

        connection->take(up);
        QVERIFY(w.session().isRunning());
        QVERIFY(!w.cmdStart->isEnabled());
        f.run(61);
        connection->take(gone);
        QVERIFY(!w.session().isRunning());
        // Comparing the whole log shows that the connection's end wrote one line and no more.
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")), logLine("09/12/2026", "10:00:00", "0.09"));

        // Stop during a connection: the next call comes with the next connection.
        connection->take(up);
        w.cmdStop->click();
        // The watcher already holds the link as up, so a repeated report is no new connection and
        // the stopped call stays stopped. Only after the link has gone does the next up start one.
        connection->take(up);
        QVERIFY(!w.session().isRunning());
        connection->take(gone);
        connection->take(up);
        QVERIFY(w.session().isRunning());
        connection->take(gone);

        // Start by hand, then the connection: one call, ended by the connection.
        w.cmdStart->click();
        connection->take(up);
        connection->take(gone);
        QVERIFY(!w.session().isRunning());
        // One line for each call: the timed one, the one ended by Stop, the one on the next
        // connection, and the one started by hand. A second call begun by the connection on top of
        // the last would show as a fifth.
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")).count('\n'), 4);
    }

    // Where the settings cannot be saved the dialog says so and stays open.
    // OK with nothing changed writes nothing, and so cannot fail.
    void aSettingThatCannotBeSavedKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<int>("firstDay");
        QTest::addColumn<QString>("region");
        QTest::addColumn<bool>("fails");
        // These are the values the dialog shows with no settings saved; each later row changes
        // just one of them, so each setting is seen to fail by itself.
        QTest::newRow("nothing changed") << QString() << 1 << "None" << false;
        QTest::newRow("the interface") << "ppp0" << 1 << "None" << true;
        QTest::newRow("the first day") << QString() << 15 << "None" << true;
        QTest::newRow("the holidays") << QString() << 1 << "Scotland" << true;
    }
    void aSettingThatCannotBeSavedKeepsTheDialogOpen()
    {
        QFETCH(QString, interfaceName);
        QFETCH(int, firstDay);
        QFETCH(QString, region);
        QFETCH(bool, fails);
        MainWindowFixture f;
        // A folder in the file's place can be neither read nor written as a file, even by root,
        // whom file permissions wouldn't stop.
        QVERIFY(f.folder.dir().mkdir(QStringLiteral("Tolvane.ini")));
        frmTolvane &w = f.open();
        // The start says the file cannot be read, and that its defaults are used.
        QCOMPARE(f.boxes.shown.size(), 1);
        QVERIFY2(f.boxes.shown[0].text.contains(QStringLiteral("'Tolvane.ini' is a folder")),
                 qPrintable(f.boxes.shown[0].text));
        // Emptied so that the count after OK covers only what the dialog reports.
        f.boxes.shown.clear();
        w.show();
        w.mnuPreferences->trigger();
        auto *dialog = w.findChild<frmPreferences *>();
        dialog->cboInterface->setCurrentText(interfaceName);
        dialog->spnBillFirstDay->setValue(firstDay);
        dialog->cboHolidays->setCurrentIndex(dialog->cboHolidays->findText(region));
        dialog->cmdOk->click();
        QCOMPARE(f.boxes.shown.size(), fails ? 1 : 0);
        QCOMPARE(dialog->isVisible(), fails);
        if (!fails)
            return;
        QCOMPARE(f.boxes.shown[0].icon, MessageBoxes::Icon::Error);
        QVERIFY(f.boxes.shown[0].text.contains(QStringLiteral("Tolvane.ini")));
        dialog->cmdCancel->click();
        QVERIFY(w.isVisible());
    }

private:
    // A member, so that the folder outlives the single tests; it's deleted along with the test
    // object.
    QTemporaryDir config;
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestFrmPreferences)
#include "tst_frmpreferences.moc"
