// Options > Preferences: the connection's interface kept beside the rates,
// the autostart entry in the user's own folder, and what the main window
// does with them.
#include "foundations/ui.h"
#include "mainwindowfixture.h"
#include "metering/connectionwatcher.h"
#include "sessionparts.h"
#include "settings/autostart.h"
#include "settings/frmpreferences.h"
#include "windowparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QtTest>

#include <sys/stat.h>

class TestFrmPreferences : public QObject
{
    Q_OBJECT

private slots:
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
        QTest::newRow("a quote, a dollar and a backquote") << "/opt/a\"b$c`d/tolvane"
                                                           << "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d/tolvane\" --minimized";
        QTest::newRow("a backslash") << "/opt/a\\b/tolvane"
                                     << "Exec=\"/opt/a\\\\\\\\b/tolvane\" --minimized";
        QTest::newRow("a percent sign") << "/opt/100%/tolvane"
                                        << "Exec=\"/opt/100%%/tolvane\" --minimized";
        // A line break, a carriage return and a tab are the entry's escapes:
        // no folder name can add a line, and a key, of its own.
        QTest::newRow("a line break") << "/opt/a\nExec=evil/tolvane"
                                      << "Exec=\"/opt/a\\nExec=evil/tolvane\" --minimized";
        QTest::newRow("a carriage return and a tab") << "/opt/a\rb\tc/tolvane"
                                                     << "Exec=\"/opt/a\\rb\\tc/tolvane\" --minimized";
    }
    void theAutostartEntry()
    {
        QFETCH(QString, executable);
        QFETCH(QString, exec);
        const QStringList lines = QString::fromUtf8(Autostart::entryText(executable)).split(u'\n');
        QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Exec="))), QStringList{exec});
        // The desktop passes over the entry once the program is uninstalled.
        QString tryExec = executable;
        tryExec.replace(u'\\', QStringLiteral("\\\\"))
            .replace(u'\n', QStringLiteral("\\n"))
            .replace(u'\r', QStringLiteral("\\r"))
            .replace(u'\t', QStringLiteral("\\t"));
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^TryExec="))),
                 QStringList{QStringLiteral("TryExec=") + tryExec});
        QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    }

    void theAutostartFolderFollowsTheBaseDirectoryRules()
    {
        QCOMPARE(Autostart::entryPath(), config.path() + QStringLiteral("/autostart/org.tolvane.Tolvane.desktop"));
        qputenv("XDG_CONFIG_HOME", "relative/config");
        const auto restore = qScopeGuard([this] { qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit()); });
        QCOMPARE(Autostart::entryPath(),
                 qEnvironmentVariable("HOME") + QStringLiteral("/.config/autostart/org.tolvane.Tolvane.desktop"));
    }

    // Only a file, or a link, at the entry's path is replaced or removed;
    // anything else there is told and left as it is. Unticking removes the
    // autostart folder where it is left empty.
    void theAutostartEntrysPlace_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("a file") << "file" << true;
        QTest::newRow("a link") << "link" << true;
        QTest::newRow("a FIFO") << "fifo" << false;
        QTest::newRow("a folder") << "folder" << false;
    }
    void theAutostartEntrysPlace()
    {
        QFETCH(QString, entry);
        QFETCH(bool, replaced);
        const QString path = Autostart::entryPath();
        const QString folder = QFileInfo(path).path();
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QByteArray name = QFile::encodeName(path);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(QStringLiteral("mine.desktop"));
        if (entry == QLatin1String("file") || entry == QLatin1String("link")) {
            QFile file(entry == QLatin1String("file") ? path : target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Desktop Entry]\n");
        }
        if (entry == QLatin1String("link"))
            QVERIFY(QFile::link(target, path));
        else if (entry == QLatin1String("fifo"))
            QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        else if (entry == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        const TextFiles::WriteResult on = Autostart::turnOn(QStringLiteral("/usr/bin/tolvane"));
        QCOMPARE(on.ok, replaced);
        if (!replaced) {
            QVERIFY2(on.error.contains(QStringLiteral("is not a file")), qPrintable(on.error));
            QVERIFY(!Autostart::turnOff().ok);
            QVERIFY(QFileInfo::exists(path)); // left as it is
            QDir(folder).removeRecursively();
            return;
        }
        QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        if (entry == QLatin1String("link")) // what it led to is untouched
            QCOMPARE(QFile(target).size(), qint64(16));
        QVERIFY(Autostart::turnOff().ok);
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Dates as the user types them: year-month-day, with or without leading
    // zeros; one that does not exist, or is not a date, is told as such
    // beside the field and when OK is pressed, briefly however many are typed.
    void datesTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("told"); // empty: taken
        QTest::addColumn<QString>("saved");
        QTest::newRow("ISO") << "2027-06-04, 2027-06-07"
                             << ""
                             << "2027-06-04, 2027-06-07";
        QTest::newRow("without leading zeros") << "2027-6-7"
                                               << ""
                                               << "2027-06-07";
        QTest::newRow("30 February") << "2027-02-30"
                                     << "30 February 2027 does not exist"
                                     << "";
        QTest::newRow("a month 13") << "2027-13-01"
                                    << "'2027-13-01' is not a date: the month is from 1 to 12"
                                    << "";
        QTest::newRow("words") << "4 June"
                               << "'4 June' is not a date written as year-month-day"
                               << "";
    }
    void datesTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, told);
        QFETCH(QString, saved);
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.mnuPreferences->trigger();
        auto *dialog = w.findChild<frmPreferences *>();
        dialog->txtOwnHolidays->setText(typed);
        if (!told.isEmpty())
            QVERIFY2(dialog->lblNextHolidays->text().startsWith(told), qPrintable(dialog->lblNextHolidays->text()));
        dialog->cmdOk->click();
        if (told.isEmpty()) {
            QVERIFY(f.boxes.shown.isEmpty());
            QCOMPARE(QSettings(f.folder.path(QStringLiteral("Tolvane.ini")), QSettings::IniFormat)
                         .value(QStringLiteral("Holidays/Dates"))
                         .toStringList()
                         .join(QStringLiteral(", ")),
                     saved);
            return;
        }
        QCOMPARE(f.boxes.shown.size(), 1);
        QVERIFY2(f.boxes.shown[0].text.contains(told), qPrintable(f.boxes.shown[0].text));
        QVERIFY(dialog->isVisible());
    }

    // Any number of dates can be typed and kept; a long list of wrong ones
    // is told in a few lines; the window's width never moves.
    void manyDatesAndAWindowThatKeepsItsWidth()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.mnuPreferences->trigger();
        auto *dialog = w.findChild<frmPreferences *>();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, LongWait));
        const int width = dialog->width();
        QStringList dates;
        for (int day = 0; day < 3000; ++day)
            dates << QDate(2030, 1, 1).addDays(day).toString(Qt::ISODate);
        dialog->txtOwnHolidays->setText(dates.join(QStringLiteral(", ")));
        QCOMPARE(dialog->txtOwnHolidays->text().size(), dates.join(QStringLiteral(", ")).size());
        QCoreApplication::processEvents();
        QCOMPARE(dialog->width(), width);
        dialog->cboHolidays->setCurrentIndex(dialog->cboHolidays->findText(QStringLiteral("Northern Ireland")));
        QCoreApplication::processEvents();
        QCOMPARE(dialog->width(), width);
        QStringList wrong;
        for (int i = 0; i < 3000; ++i)
            wrong << QStringLiteral("2027-02-30");
        dialog->txtOwnHolidays->setText(wrong.join(QStringLiteral(", ")));
        QCoreApplication::processEvents();
        QCOMPARE(dialog->width(), width);
        dialog->cmdOk->click();
        QCOMPARE(f.boxes.shown.size(), 1);
        QVERIFY2(f.boxes.shown[0].text.size() < 400, qPrintable(f.boxes.shown[0].text));
        QVERIFY(f.boxes.shown[0].text.contains(QStringLiteral("and 2995 more")));
        dialog->txtOwnHolidays->setText(dates.join(QStringLiteral(", ")));
        dialog->cmdOk->click();
        QCOMPARE(f.boxes.shown.size(), 1);
        QCOMPARE(w.session().holidays().ownDates().size(), 3000);
    }

    // A name no network interface can have is refused, with the kernel's
    // rule it breaks; one it can have is taken.
    void interfaceNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("told"); // empty: taken
        QTest::newRow("ppp0") << "ppp0"
                              << "";
        QTest::newRow("15 bytes") << "abcdefghijklmno"
                                  << "";
        QTest::newRow("16 bytes") << "abcdefghijklmnop"
                                  << "longer than 15 bytes";
        QTest::newRow("a slash") << "ppp/0"
                                 << "holds a '/'";
        QTest::newRow("a colon") << "eth0:1"
                                 << "holds a ':'";
        QTest::newRow("a blank") << "ppp 0"
                                 << "holds white space";
        QTest::newRow("a dot") << "."
                               << "is '.' or '..'";
        QTest::newRow("the issue's") << "bad name/with:colon_and_more_than_15"
                                     << "longer than 15 bytes";
    }
    void interfaceNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, told);
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.mnuPreferences->trigger();
        auto *dialog = w.findChild<frmPreferences *>();
        dialog->cboInterface->setCurrentText(name);
        dialog->cmdOk->click();
        if (told.isEmpty()) {
            QVERIFY(f.boxes.shown.isEmpty());
            QCOMPARE(w.session().watchedInterface(), name);
            return;
        }
        QCOMPARE(f.boxes.shown.size(), 1);
        QVERIFY2(f.boxes.shown[0].text.contains(told), qPrintable(f.boxes.shown[0].text));
        QVERIFY(!f.folder.exists(QStringLiteral("Tolvane.ini")));
        QVERIFY(dialog->isVisible());
    }

    // What the settings file holds that cannot be taken is said beside its field.
    void wrongSettingsAreToldBesideTheirField()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Tolvane.ini"),
                       "[Connection]\nInterface=ppp 0\n[Bill]\nFirstDay=15.0\n[Holidays]\nRegion=England\n");
        frmTolvane &w = f.open();
        QCOMPARE(f.boxes.shown.size(), 1); // all of them in one message at the start
        QCOMPARE(f.boxes.shown[0].icon, MessageBoxes::Icon::Warning);
        w.mnuPreferences->trigger();
        auto *dialog = w.findChild<frmPreferences *>();
        QVERIFY(dialog->lblInterfaceProblem->isVisibleTo(dialog));
        QVERIFY(dialog->lblInterfaceProblem->text().contains(QStringLiteral("Interface=ppp 0")));
        QVERIFY(dialog->lblBillProblem->text().contains(QStringLiteral("FirstDay=15.0")));
        QVERIFY(dialog->lblBillProblem->text().contains(QStringLiteral("Region=England")));
        QCOMPARE(dialog->cboInterface->currentText(), QString());
        QCOMPARE(dialog->spnBillFirstDay->value(), 1);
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
        if (statusIconOf(w))
            QCOMPARE(statusIconOf(w)->toolTip(), QStringLiteral("Tolvane: waiting for tolvane-ppp"));

        // Opened again it shows what is saved; clearing both turns them off.
        QTRY_VERIFY_WITH_TIMEOUT(!w.findChild<frmPreferences *>(), LongWait);
        w.mnuPreferences->trigger();
        dialog = w.findChild<frmPreferences *>();
        QCOMPARE(dialog->cboInterface->currentText(), QStringLiteral("tolvane-ppp"));
        QVERIFY(dialog->chkStartAtLogin->isChecked());
        dialog->cboInterface->setCurrentText(QString());
        dialog->chkStartAtLogin->setChecked(false);
        dialog->cmdOk->click();
        QVERIFY(!QFile::exists(Autostart::entryPath()));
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
        QCOMPARE(dialog->spnBillFirstDay->maximum(), 28);
        QCOMPARE(dialog->cboHolidays->currentText(), QStringLiteral("None"));
        QCOMPARE(dialog->lblNextHolidays->text(), QStringLiteral("none"));
        dialog->spnBillFirstDay->setValue(15);
        dialog->cboHolidays->setCurrentIndex(dialog->cboHolidays->findText(QStringLiteral("Scotland")));
        QCOMPARE(dialog->lblNextHolidays->text().split(u'\n').first(),
                 QStringLiteral("Mon 28 Dec 2026: Boxing Day (substitute day)"));
        QCOMPARE(dialog->lblNextHolidays->text().split(u'\n')[2],
                 QStringLiteral("Mon 4 Jan 2027: 2nd January (substitute day)"));
        // Dates that are not dates are refused, and the dialog stays open.
        dialog->txtOwnHolidays->setText(QStringLiteral("2027-06-04, 4 June"));
        dialog->cmdOk->click();
        QCOMPARE(f.boxes.shown.size(), 1);
        QVERIFY(dialog->isVisible());
        QVERIFY(!f.folder.exists(QStringLiteral("Tolvane.ini")));
        dialog->txtOwnHolidays->setText(QStringLiteral("2027-06-07, 2027-06-04"));
        dialog->cmdOk->click();
        QCOMPARE(f.boxes.shown.size(), 1);
        const QSettings ini(f.folder.path(QStringLiteral("Tolvane.ini")), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Bill/FirstDay")).toInt(), 15);
        QCOMPARE(ini.value(QStringLiteral("Holidays/Region")).toString(), QStringLiteral("scotland"));
        QCOMPARE(ini.value(QStringLiteral("Holidays/Dates")).toStringList(), (QStringList{"2027-06-04", "2027-06-07"}));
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
        f.folder.write(QStringLiteral("Tolvane.ini"), "[Connection]\nInterface=tolvane-ppp\n");
        frmTolvane &w = f.open();
        auto *connection = watcherOf(w.session());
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
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")), logLine("09/12/2026", "10:00:00", "0.09"));

        // Stop during a connection: the next call comes with the next connection.
        connection->take(up);
        w.cmdStop->click();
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
        QVERIFY(f.folder.dir().mkdir(QStringLiteral("Tolvane.ini")));
        frmTolvane &w = f.open();
        // The start says the file cannot be read, and that its defaults are used.
        QCOMPARE(f.boxes.shown.size(), 1);
        QVERIFY2(f.boxes.shown[0].text.contains(QStringLiteral("'Tolvane.ini' is a folder")),
                 qPrintable(f.boxes.shown[0].text));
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
    QTemporaryDir config;
};

QTEST_MAIN(TestFrmPreferences)
#include "tst_frmpreferences.moc"
