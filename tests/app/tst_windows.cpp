// Every window as drawn: each control's name, kind, text and place, the
// window's size and frame, tab order and focus, keys, and what a screen
// reader is told. Positions are given in twips as drawn; 15 twips make a pixel.
#include "about/frmabout.h"
#include "calllog/frmcostslog.h"
#include "calllog/logview.h"
#include "foundations/ui.h"
#include "mainwindowfixture.h"
#include "rates/frmchangerates.h"
#include "sessionparts.h"
#include "windowparts.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include <cmath>

namespace {

// Checks the program's four windows as a user would meet them: what they hold, where it stands,
// how keys act and what assistive tools are told. Data rows carry a Window value as an int; the
// test casts it back and gives it to openWindow, which drives the main window's menus to bring the
// wanted window up. Each test builds its own MainWindowFixture, so log files, clock and queued
// answers have to be set on it before the window or key that uses them. The four control tables
// share one layout, made by addControlTable and row and read by checkControl.
enum class Window { Main, ChangeRates, CostsLog, About };

// Opens the window as the user does and returns it.
QWidget *openWindow(MainWindowFixture &f, Window which)
{
    // A main window already open in the fixture is used again, which lets defaultAndCancelButtons
    // go through several windows of one fixture. Only a fixture with no window yet is asked to
    // open one.
    frmTolvane &main = f.window ? *f.window : f.open();
    main.showAtStartup();
    switch (which) {
    case Window::Main:
        return &main;
    case Window::ChangeRates:
        main.mnuChangeRates->trigger();
        // The dialogs belong to the main window and are looked up through it after the menu action
        // has run. The fixture's main window must therefore outlive the pointer returned here.
        return changeRatesOf(main);
    case Window::CostsLog:
        main.mnuOptionsDisplayLog->trigger();
        return main.findChild<frmCostsLog *>();
    case Window::About:
        main.mnuAbout->trigger();
        return main.findChild<frmAbout *>();
    }
    // Reached only when the int from a data row was cast to a value that is none of the four
    // enumerators.
    return nullptr;
}

// At 15 twips to a pixel, the cmdStart row of 240, 2760, 1215, 495 stands for a button at 16, 184
// that is 81 wide and 33 high.
QRect fromTwips(int left, int top, int width, int height)
{
    return Gui::twips(left, top, width, height);
}

// The text is taken by value, so the caller's string keeps its marks. Every ampersand goes, which
// turns "S&top" into "Stop", the width that is really drawn.
QString withoutAccessKey(QString text)
{
    return text.remove(u'&');
}

// The contrast ratio of two colours, as accessibility guidelines measure it.
double contrast(const QColor &a, const QColor &b)
{
    // Each channel runs from 0 to 1 and is made linear before weighting, because stored colour
    // values do not grow in step with light. The grey 0x35 is 0.208 as stored but only about 0.036
    // as light; 0xEE is 0.933 and about 0.855.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger value on top makes the order of the arguments irrelevant and the result at
    // least 1. The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 =
    // 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The order of these columns must match the order in which row() streams its values, and the types
// must match the QFETCH lines in checkControl; QtTest only finds a mismatch when the test runs.
void addControlTable()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("grows");
}

// The name serves twice, as the row's tag and as the object name to search for. An empty kind or
// text means that this check is left out, and grows lets the control be wider than drawn. The name
// goes through "%s" because addRow takes a printf format.
void row(Window w, const char *name, const char *kind, const QString &text, QRect geometry, bool grows = false)
{
    QTest::addRow("%s", name) << int(w) << QString::fromLatin1(name) << QString::fromLatin1(kind) << text << geometry
                              << grows;
}

} // namespace

// QtTest runs each private slot as a test, once for every row of the slot with the same name and a
// _data ending. The slots share no member state, so they can run singly or in any order; what they
// do share is application-wide: locale, palette and the list of top-level widgets.
class TestWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Gui::setUpApplication();
        // The expected texts hold day-first dates and pound amounts, so the default locale is
        // fixed here instead of being taken from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    // Runs after every row. Objects handed to deleteLater wait for an event loop, and none runs
    // between tests, so their deletion is forced here; otherwise old windows could still be found
    // by the next test, such as the one that counts top-level widgets.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // These are the texts before a call has started: the start time and time online stand at zero,
    // and the time now is the 10:00:00 that checkControl puts on the fixture's clock.
    void mainWindowControls_data()
    {
        addControlTable();
        const Window w = Window::Main;
        row(w, "Label1", "QLabel", "Time Started:", fromTwips(240, 600, 1215, 255));
        row(w, "lblStart", "QLabel", "00:00:00", fromTwips(1560, 600, 720, 240), true);
        // Label3 runs from 2760 to 4215 and so reaches past 4080, where lblRate begins. The
        // rectangles overlap in the table, so neither can be worked out from the other's edge.
        row(w, "Label3", "QLabel", "Current Rate:", fromTwips(2760, 600, 1455, 255));
        row(w, "lblRate", "QLabel", "£0.04", fromTwips(4080, 600, 465, 240), true);
        row(w, "Label2", "QLabel", "Time Now:", fromTwips(240, 1320, 1215, 255));
        row(w, "lblTimeNow", "QLabel", "10:00:00", fromTwips(1560, 1320, 720, 240), true);
        row(w, "Label4", "QLabel", "Current Costs:", fromTwips(2760, 1320, 1335, 255));
        row(w, "lblCosts", "QLabel", "£0.00", fromTwips(4080, 1320, 465, 240), true);
        row(w, "Label5", "QLabel", "Time Online:", fromTwips(240, 2040, 1215, 255));
        row(w, "lblTimeOnline", "QLabel", "00:00:00", fromTwips(1560, 2040, 720, 240), true);
        row(w, "cmdStart", "QPushButton", "&Start", fromTwips(240, 2760, 1215, 495));
        row(w, "cmdStop", "QPushButton", "S&top", fromTwips(1680, 2760, 1215, 495));
        row(w, "cmdExit", "QPushButton", "E&xit", fromTwips(3360, 2760, 1215, 495));
    }
    void mainWindowControls() { checkControl(); }

    void changeRatesControls_data()
    {
        addControlTable();
        const Window w = Window::ChangeRates;
        // The spaces before the pound sign are part of the caption and are compared exactly: two
        // here, four for the evening rate and one for the weekend rate.
        row(w, "Label1", "QLabel", "Standard Rate:  £", fromTwips(240, 360, 1575, 255));
        row(w, "txtRate(0)", "QLineEdit", "0.04", fromTwips(1920, 360, 1215, 285));
        row(w, "Label2", "QLabel", "Evening Rate:    £", fromTwips(240, 840, 1575, 255));
        row(w, "txtRate(1)", "QLineEdit", "0.015", fromTwips(1920, 840, 1215, 285));
        row(w, "Label3", "QLabel", "Weekend Rate: £", fromTwips(240, 1320, 1575, 255));
        row(w, "txtRate(2)", "QLineEdit", "0.01", fromTwips(1920, 1320, 1215, 285));
        row(w, "OKButton", "QPushButton", "OK", fromTwips(4680, 120, 1215, 375));
        row(w, "CancelButton", "QPushButton", "Cancel", fromTwips(4680, 600, 1215, 375));
    }
    void changeRatesControls() { checkControl(); }

    void costsLogControls_data()
    {
        addControlTable();
        const Window w = Window::CostsLog;
        row(w, "Label1", "QLabel", "Date", fromTwips(120, 240, 1215, 255));
        row(w, "Label2", "QLabel", "Time", fromTwips(1680, 240, 975, 255));
        row(w, "Label3", "QLabel", "Costs", fromTwips(2880, 240, 1215, 255));
        // The text is left empty because checkControl reads texts from labels, buttons and line
        // edits only. For the log box it checks class and place.
        row(w, "Text1", "LogView", "", fromTwips(120, 480, 4215, 2655));
        row(w, "cmdClear", "QPushButton", "&Clear Log", fromTwips(120, 3240, 1215, 495));
        row(w, "cmdOk", "QPushButton", "&OK", fromTwips(3120, 3240, 1215, 495));
    }
    void costsLogControls() { checkControl(); }

    void aboutControls_data()
    {
        addControlTable();
        const Window w = Window::About;
        // With kind and text both empty, this row checks only that exactly one such child exists
        // and that it has the drawn place and size.
        row(w, "picIcon", "", "", fromTwips(120, 240, 855, 1515));
        row(w, "lblTitle", "QLabel", "Tolvane", fromTwips(1050, 240, 3885, 480));
        row(w, "lblVersion", "QLabel", "Version 1.0.0", fromTwips(1050, 780, 3885, 225));
        row(w, "lblDescription", "QLabel",
            "This program is provided as is, the author has no responsibility for any damage or errors resuting "
            "from the use of the program.",
            fromTwips(1050, 1125, 3885, 1170));
        row(w, "lblDisclaimer", "QLabel", "Written by the Tolvane contributors.", fromTwips(255, 2625, 3870, 225));
        row(w, "Label1", "QLabel", "© 2026 Tolvane", fromTwips(240, 3000, 1215, 255));
        row(w, "cmdOK", "QPushButton", "OK", fromTwips(4245, 3000, 1260, 345));
    }
    void aboutControls() { checkControl(); }

    // The client size leaves out the frame and, for the main window, the menu bar too. The main
    // window's 5445 by 3510 twips come to 363 by 234 pixels.
    void windows_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("minMax");
        QTest::addColumn<bool>("taskBar");
        QTest::addColumn<bool>("icon");
        QTest::addColumn<qreal>("points");
        QTest::newRow("frmTolvane") << int(Window::Main) << "Tolvane" << Gui::twipsSize(5445, 3510) << true << true
                                    << true << true << 8.25;
        QTest::newRow("frmChangeRates") << int(Window::ChangeRates) << "Change Phone Rates"
                                        << Gui::twipsSize(6030, 2025) << true << false << false << true << 8.25;
        QTest::newRow("frmCostsLog") << int(Window::CostsLog) << "Costs Log" << Gui::twipsSize(4530, 3900) << false
                                     << false << false << false << 8.25;
        QTest::newRow("frmAbout") << int(Window::About) << "About Tolvane" << Gui::twipsSize(5730, 3555) << false
                                  << false << false << false << 8.25;
    }
    void windows()
    {
        QFETCH(int, window);
        QFETCH(QString, caption);
        QFETCH(QSize, client);
        QFETCH(bool, closeBox);
        QFETCH(bool, minMax);
        QFETCH(bool, taskBar);
        QFETCH(bool, icon);
        QFETCH(qreal, points);
        MainWindowFixture f;
        // The log is written before the window opens, so that Costs Log has a line to show. The
        // literal is split after \xA3 because a hex escape takes in every hex digit that follows,
        // and the 0 of the amount would become part of it.
        f.folder.write(QStringLiteral("Calls.log"), "\"09/12/2026      -      10:00:00      -      \xA3"
                                                    "0.13\"\r\n");
        QWidget *w = openWindow(f, Window(window));
        QVERIFY(QTest::qWaitForWindowExposed(w, LongWait));
        QCOMPARE(w->windowTitle(), caption);
        auto *main = qobject_cast<QMainWindow *>(w);
        // Only the main window is a QMainWindow, so the cast yields null for the three dialogs and
        // their own size is compared instead.
        QCOMPARE(main ? main->centralWidget()->size() : w->size(), client);
        QCOMPARE(w->minimumSize(), w->maximumSize()); // fixed border: not resizable
        // A close box can come about in two ways: the hint is set outright, or the window is a
        // plain Qt::Window without CustomizeWindowHint, which gets the usual title bar buttons by
        // default.
        QCOMPARE(bool(w->windowFlags() & Qt::WindowCloseButtonHint)
                     || (w->windowType() == Qt::Window && !(w->windowFlags() & Qt::CustomizeWindowHint)),
                 closeBox);
        // The hint joins the minimise and maximise bits, and either one alone makes the first half
        // true. A row expecting false therefore demands that both are absent.
        QCOMPARE(bool(w->windowFlags() & Qt::WindowMinMaxButtonsHint)
                     || (w->windowType() == Qt::Window && !(w->windowFlags() & Qt::CustomizeWindowHint)),
                 minMax);
        // Dialogs owned by the main window stay out of the task bar.
        QCOMPARE(w->windowType() == Qt::Window && !w->parentWidget(), taskBar);
        QCOMPARE(!w->windowIcon().isNull(), icon);
        QCOMPARE(w->font().pointSizeF(), points);
        // QFontInfo names the font actually found on the machine, where font().family() would only
        // repeat the one asked for. The measured widths in the other tests depend on the real one.
        QCOMPARE(QFontInfo(w->font()).family(), QStringLiteral("Liberation Sans"));
        // Placed at the centre of the screen.
        const QPoint centre = w->screen()->availableGeometry().center();
        // The frame with its title bar is centred, not the client area. The slack is the sum of
        // both offsets: 2 across and 2 down passes, 3 and 2 does not.
        QVERIFY2(
            (w->frameGeometry().center() - centre).manhattanLength() <= 4,
            qPrintable(
                QStringLiteral("%1,%2").arg(w->frameGeometry().center().x()).arg(w->frameGeometry().center().y())));
    }

    // The first name in each list is also the control that must have the focus when the window
    // opens, since the test compares before it presses Tab for the first time.
    void tabOrderAndFocus_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("frmTolvane") << int(Window::Main) << QStringList{"cmdExit", "cmdStart", "cmdStop"};
        QTest::newRow("frmChangeRates") << int(
            Window::ChangeRates) << QStringList{"txtRate(0)", "txtRate(1)", "txtRate(2)", "OKButton", "CancelButton"};
        QTest::newRow("frmCostsLog") << int(Window::CostsLog) << QStringList{"cmdClear", "cmdOk", "Text1"};
        QTest::newRow("frmAbout") << int(Window::About) << QStringList{"cmdOK", "picIcon"};
    }
    void tabOrderAndFocus()
    {
        QFETCH(int, window);
        QFETCH(QStringList, order);
        MainWindowFixture f;
        QWidget *w = openWindow(f, Window(window));
        if (auto *main = qobject_cast<frmTolvane *>(w))
            main->cmdStop->setEnabled(true); // so that Tab can reach it
        // Without an active window QApplication::focusWidget() is null, and the loop below uses it
        // without asking.
        QVERIFY(QTest::qWaitForWindowActive(w, LongWait));
        // The loop goes one step past the end to prove that Tab comes round again. With the main
        // window's three names, i = 3 gives 3 % 3 = 0, so cmdExit must have the focus once more.
        for (int i = 0; i <= order.size(); ++i) {
            QCOMPARE(QApplication::focusWidget()->objectName(), order.at(i % order.size()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
    }

    void defaultAndCancelButtons()
    {
        MainWindowFixture f;
        for (Window which : {Window::Main, Window::ChangeRates, Window::CostsLog}) {
            QWidget *w = openWindow(f, which);
            // In a QDialog push buttons are auto-default unless told otherwise, and Enter in a
            // text box would then press one of them. Both properties must be off for Enter to stay
            // with the focused control.
            for (QPushButton *button : w->findChildren<QPushButton *>())
                QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
            // Each dialog is put away before the next is opened from the same main window; the
            // main window itself has to stay, since openWindow keeps using it.
            if (which != Window::Main)
                w->hide();
        }
        auto *about = static_cast<frmAbout *>(openWindow(f, Window::About));
        QVERIFY(about->cmdOK->isDefault());
    }

    // The last column is either a word for an effect or, for the three menus, the object name of
    // the popup that must open. Alt+O is listed twice because its meaning depends on the window:
    // Options in the main window, OK in the log.
    void accessKeys_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("does");
        QTest::newRow("Alt+S starts") << int(Window::Main) << int(Qt::Key_S) << "start";
        QTest::newRow("Alt+T stops") << int(Window::Main) << int(Qt::Key_T) << "stop";
        QTest::newRow("Alt+X exits") << int(Window::Main) << int(Qt::Key_X) << "exit";
        QTest::newRow("Alt+F opens File") << int(Window::Main) << int(Qt::Key_F) << "mnuFile";
        QTest::newRow("Alt+O opens Options") << int(Window::Main) << int(Qt::Key_O) << "mnuOptions";
        QTest::newRow("Alt+H opens Help") << int(Window::Main) << int(Qt::Key_H) << "mnuHelp";
        QTest::newRow("Alt+C clears the log") << int(Window::CostsLog) << int(Qt::Key_C) << "clear";
        QTest::newRow("Alt+O leaves the log") << int(Window::CostsLog) << int(Qt::Key_O) << "leave";
    }
    void accessKeys()
    {
        QFETCH(int, window);
        QFETCH(int, key);
        QFETCH(QString, does);
        MainWindowFixture f;
        // A log has to exist beforehand, or the check that clearing removes the file would hold
        // without any key being pressed.
        f.folder.write(QStringLiteral("Calls.log"), "\"x\"\r\n");
        QWidget *w = openWindow(f, Window(window));
        frmTolvane &main = *f.window;
        // Stopping can only be seen on a running meter, so a call is started for this row alone.
        // The row for Alt+S needs the meter still idle.
        if (does == QLatin1String("stop"))
            f.start();
        QVERIFY(QTest::qWaitForWindowActive(w, LongWait));
        QSignalSpy ended(&main, &frmTolvane::ended);
        // Clearing the log asks first, so the Yes must be queued before the key is sent. The spy
        // above is set up early for the same reason: it counts only signals sent after it exists.
        f.boxes.answers = {MessageBoxes::Answer::Yes};
        QTest::keyClick(w, Qt::Key(key), Qt::AltModifier);
        if (does == QLatin1String("start"))
            QTRY_VERIFY_WITH_TIMEOUT(main.session().meter().isRunning(), LongWait);
        else if (does == QLatin1String("stop"))
            QTRY_VERIFY_WITH_TIMEOUT(!main.session().meter().isRunning(), LongWait);
        else if (does == QLatin1String("exit"))
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, LongWait);
        else if (does == QLatin1String("clear"))
            QTRY_VERIFY_WITH_TIMEOUT(!f.folder.exists(QStringLiteral("Calls.log")), LongWait);
        else if (does == QLatin1String("leave"))
            QTRY_VERIFY_WITH_TIMEOUT(main.isVisible(), LongWait);
        else {
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), LongWait);
            // Any word not handled above is taken for a menu name, so a misspelt effect in a data
            // row ends up here and fails on the missing popup or on its name.
            QCOMPARE(QApplication::activePopupWidget()->objectName(), does);
            QApplication::activePopupWidget()->close();
        }
    }

    // Menus and their items are written into one flat list, each as object name, space and text,
    // with a menu ahead of its own items. One comparison thus covers names, captions, access keys,
    // order and any item too many.
    void menuItems()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        QStringList seen;
        for (QAction *menu : w.menuBar()->actions()) {
            seen << menu->menu()->objectName() + u' ' + menu->text();
            for (QAction *item : menu->menu()->actions()) {
                QVERIFY(!item->isSeparator());
                QVERIFY(item->shortcut().isEmpty());
                QVERIFY(item->isEnabled());
                seen << item->objectName() + u' ' + item->text();
            }
        }
        // The list stands in its own parentheses because QCOMPARE is a macro, and the commas
        // inside the braces would otherwise split it into many arguments.
        QCOMPARE(seen, (QStringList{"mnuFile &File", "mnuFileExit E&xit", "mnuOptions &Options",
                                    "mnuChangeRates C&hange Rates", "mnuOptionsDisplayLog &Display Log",
                                    "mnuCostsSummary Costs &Summary", "mnuPreferences P&references…", "mnuHelp &Help",
                                    "mnuAbout &About"}));
    }

    void changingDigitsKeepTheirWidth()
    {
        // Time and money labels change every second or minute; with digits of
        // one width they neither jitter nor need to grow as the digits change.
        const QFontMetricsF metrics(Gui::msSansSerif(Gui::LabelPoints));
        // Every digit is measured against 0 in the font the labels use, so equal widths hold
        // between any two digits as well.
        for (QChar digit : QStringLiteral("123456789"))
            QCOMPARE(metrics.horizontalAdvance(digit), metrics.horizontalAdvance(u'0'));
        MainWindowFixture f;
        frmTolvane &w = f.startCall(QDate(2026, 12, 9), 10, 0, 0);
        f.run(1);
        const int width = w.lblTimeOnline->width();
        // Steps of 7 take the last digit through all ten values: from 1 to 8, 5, 2, 9, 6, 3, 0, 7
        // and 4. With 200 steps the total reaches 1 + 1400 = 1401, so the higher places change
        // too.
        for (int i = 0; i < 200; ++i) {
            f.run(7);
            QCOMPARE(w.lblTimeOnline->width(), width);
        }
    }

    void screenReadersHearValuesWithTheirCaptions()
    {
        MainWindowFixture f;
        frmTolvane &w = f.startCall(QDate(2026, 12, 9), 10, 0, 0);
        f.run(60);
        // The interface belongs to Qt and must not be deleted. It is used unchecked, so only
        // objects that have one may be passed.
        auto said = [](QObject *o, QAccessible::Text t) { return QAccessible::queryAccessibleInterface(o)->text(t); };
        QCOMPARE(said(w.lblCosts, QAccessible::Name), QStringLiteral("£0.09"));
        // A value label gives its changing value as the name and its caption, without the colon,
        // as the description. The caption label itself keeps the colon in its name, as the check
        // on Label4 shows.
        QCOMPARE(said(w.lblCosts, QAccessible::Description), QStringLiteral("Current Costs"));
        QCOMPARE(said(w.lblRate, QAccessible::Description), QStringLiteral("Current Rate"));
        QCOMPARE(said(w.lblStart, QAccessible::Description), QStringLiteral("Time Started"));
        QCOMPARE(said(w.lblTimeNow, QAccessible::Description), QStringLiteral("Time Now"));
        QCOMPARE(said(w.lblTimeOnline, QAccessible::Description), QStringLiteral("Time Online"));
        QCOMPARE(said(w.cmdStop, QAccessible::Name), QStringLiteral("Stop"));
        QCOMPARE(said(w.Label4, QAccessible::Name), QStringLiteral("Current Costs:"));

        w.mnuChangeRates->trigger();
        frmChangeRates *rates = changeRatesOf(w);
        QCOMPARE(said(rates->txtRate[0], QAccessible::Name), QStringLiteral("Standard rate"));
        QCOMPARE(said(rates->txtRate[1], QAccessible::Name), QStringLiteral("Evening rate"));
        QCOMPARE(said(rates->txtRate[2], QAccessible::Name), QStringLiteral("Weekend rate"));
        rates->CancelButton->click();

        // The file must be in place before Display Log is triggered, because the text read through
        // the interface further down comes from this line.
        f.folder.write(QStringLiteral("Calls.log"), "\"09/12/2026      -      10:00:00      -      \xA3"
                                                    "0.13\"\r\n");
        w.mnuOptionsDisplayLog->trigger();
        LogView *text = w.findChild<frmCostsLog *>()->Text1;
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(text);
        QCOMPARE(box->role(), QAccessible::EditableText);
        QVERIFY(box->state().readOnly && box->state().multiLine);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Costs log"));
        QAccessibleTextInterface *reader = box->textInterface();
        QVERIFY(reader);
        QCOMPARE(reader->characterCount(), int(text->text().size()));
        QCOMPARE(reader->text(0, 10), QStringLiteral("09/12/2026"));
        QCOMPARE(reader->text(0, reader->characterCount()), text->text());
        // The offsets count from 0 and the end is not included. The date takes 10 characters, then
        // come 6 spaces, a dash and 6 spaces, so the time starts at 23 and its 8 characters end
        // before 31, where the cursor is left.
        reader->setSelection(0, 23, 31);
        QCOMPARE(text->selectedText(), QStringLiteral("10:00:00"));
        QCOMPARE(reader->cursorPosition(), 31);

        w.findChild<frmCostsLog *>()->cmdOk->click();
        w.mnuAbout->trigger();
        frmAbout *about = w.findChild<frmAbout *>();
        QCOMPARE(said(about->picIcon, QAccessible::Name), QStringLiteral("Picture of a payphone"));
        QCOMPARE(said(about->cmdOK, QAccessible::Name), QStringLiteral("OK"));
    }

    // Each window exists at most once: opening it again, by any route,
    // brings the one there is forward.
    void eachWindowExistsAtMostOnce_data()
    {
        // The route chooses the branch that opens a window twice, and the second column is the
        // object name of which exactly one top-level widget may be left.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("window");
        QTest::newRow("Display Log again beside the no-log message") << "log"
                                                                     << "frmCostsLog";
        QTest::newRow("About again after OK on the Costs Log") << "about"
                                                               << "frmAbout";
        QTest::newRow("Change Rates again beside the Costs Log") << "rates"
                                                                 << "frmChangeRates";
    }
    void eachWindowExistsAtMostOnce()
    {
        QFETCH(QString, route);
        QFETCH(QString, window);
        MainWindowFixture f; // no log: Display Log leaves the main window on screen too
        frmTolvane &main = f.open();
        main.showAtStartup();
        main.mnuOptionsDisplayLog->trigger();
        QVERIFY(main.isVisible());
        if (route == QLatin1String("log")) {
            main.mnuOptionsDisplayLog->trigger();
        } else if (route == QLatin1String("about")) {
            main.mnuAbout->trigger();
            main.findChild<frmCostsLog *>()->cmdOk->click();
            // A window closed and handed to deleteLater is really removed here, before About is
            // asked for again, as it would be once the user's click had returned to the event
            // loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            main.mnuAbout->trigger();
        } else {
            main.mnuChangeRates->trigger();
            changeRatesOf(main)->CancelButton->click();
            main.mnuChangeRates->trigger();
        }
        // Windows only waiting for deletion would still be listed, so they are cleared away before
        // the count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int count = 0;
        // The list of top-level widgets includes hidden ones, so a second copy that was merely put
        // away is counted as well. Each match adds 1, since the comparison is a bool.
        for (QWidget *w : QApplication::topLevelWidgets())
            count += w->objectName() == window;
        QCOMPARE(count, 1);
    }

    // A screen reader hears every window as a frame or dialog named by its caption.
    void screenReadersHearEachWindowByItsCaption_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        // Only the main window is heard as a window; the other three must report the dialog role.
        QTest::newRow("frmTolvane") << int(Window::Main) << int(QAccessible::Window) << "Tolvane";
        QTest::newRow("frmChangeRates") << int(Window::ChangeRates) << int(QAccessible::Dialog) << "Change Phone Rates";
        QTest::newRow("frmCostsLog") << int(Window::CostsLog) << int(QAccessible::Dialog) << "Costs Log";
        QTest::newRow("frmAbout") << int(Window::About) << int(QAccessible::Dialog) << "About Tolvane";
    }
    void screenReadersHearEachWindowByItsCaption()
    {
        QFETCH(int, window);
        QFETCH(int, role);
        QFETCH(QString, name);
        MainWindowFixture f;
        QWidget *w = openWindow(f, Window(window));
        QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(w);
        QCOMPARE(int(heard->role()), role);
        QCOMPARE(heard->text(QAccessible::Name), name);
    }

    // Under a dark desktop palette every text can be read: the windows
    // follow the palette, and About keeps its black texts on a light face.
    void readableUnderADarkPalette_data()
    {
        QTest::addColumn<int>("window");
        QTest::newRow("frmTolvane") << int(Window::Main);
        QTest::newRow("frmChangeRates") << int(Window::ChangeRates);
        QTest::newRow("frmCostsLog") << int(Window::CostsLog);
        QTest::newRow("frmAbout") << int(Window::About);
    }
    void readableUnderADarkPalette()
    {
        QFETCH(int, window);
        const QPalette before = QApplication::palette();
        // The palette belongs to the whole application, and a failing QVERIFY2 leaves the function
        // at once, so a guard puts it back on every way out. It is declared before the fixture and
        // therefore runs after the fixture is gone.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        // This constructor works out the remaining roles from one button colour; the roles that
        // the checks rely on are then set one by one. The palette is applied before the fixture
        // exists, so the windows are built under it.
        QPalette dark(QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
        dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
        dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
        QApplication::setPalette(dark);
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), "\"09/12/2026      -      10:00:00      -      \xA3"
                                                    "0.13\"\r\n");
        QWidget *w = openWindow(f, Window(window));
        const QColor face = w->palette().color(QPalette::Window);
        for (QLabel *label : w->findChildren<QLabel *>()) {
            const QColor ink = label->palette().color(QPalette::WindowText);
            // Ink 0xEE on a face of 0x35 gives (0.855 + 0.05) / (0.036 + 0.05), about 10.6, well
            // above the limit of 4.5. The face is the window's own, which fits labels lying
            // directly on it.
            QVERIFY2(contrast(ink, face) >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3, %4:1")
                                                                .arg(label->objectName(), ink.name(), face.name())
                                                                .arg(contrast(ink, face))));
        }
        for (QWidget *box : w->findChildren<QWidget *>()) {
            // Boxes for text draw the Text role on Base, not WindowText on Window, so they need a
            // check of their own. The dark pair 0xEE on 0x20 comes to about 14.
            if (qobject_cast<QLineEdit *>(box) || qobject_cast<LogView *>(box)) {
                const QPalette p = box->palette();
                QVERIFY2(contrast(p.color(QPalette::Text), p.color(QPalette::Base)) >= 4.5,
                         qPrintable(box->objectName()));
            }
        }
        if (Window(window) == Window::About) {
            // Black ink on the dark 0x35 face would reach only about 1.7, so About has to keep a
            // light face of its own. Lightness runs from 0 to 255.
            QVERIFY(face.lightness() > 200);
            QCOMPARE(static_cast<frmAbout *>(w)->lblTitle->palette().color(QPalette::WindowText), QColor(Qt::black));
        }
    }

    // Enter on a focused button presses it, as Space does; Enter typed in a
    // rate box presses nothing.
    void enterPressesTheFocusedButton_data()
    {
        // The last column names the outcome to look for. A word that the test does not know is
        // treated like "nothing", so a new outcome needs its own branch there.
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("then");
        QTest::newRow("Start") << int(Window::Main) << "cmdStart"
                               << "metering";
        QTest::newRow("Exit") << int(Window::Main) << "cmdExit"
                              << "ended";
        QTest::newRow("Change Rates OK") << int(Window::ChangeRates) << "OKButton"
                                         << "main shown";
        QTest::newRow("Change Rates Cancel") << int(Window::ChangeRates) << "CancelButton"
                                             << "main shown";
        QTest::newRow("a rate box") << int(Window::ChangeRates) << "txtRate(1)"
                                    << "nothing";
        QTest::newRow("Clear Log") << int(Window::CostsLog) << "cmdClear"
                                   << "asked";
        QTest::newRow("Costs Log OK") << int(Window::CostsLog) << "cmdOk"
                                      << "main shown";
        QTest::newRow("About OK") << int(Window::About) << "cmdOK"
                                  << "main shown";
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(int, window);
        QFETCH(QString, focus);
        QFETCH(QString, then);
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), "\"x\"\r\n");
        QWidget *w = openWindow(f, Window(window));
        frmTolvane &main = *f.window;
        // The window must be active before setFocus, or the control would only be noted as the one
        // to get the focus later.
        QVERIFY(QTest::qWaitForWindowActive(w, LongWait));
        QWidget *control = w->findChild<QWidget *>(focus);
        control->setFocus();
        QSignalSpy ended(&main, &frmTolvane::ended);
        // With No queued, the Clear Log row proves that the question was asked exactly once,
        // without going on to the clearing.
        f.boxes.answers = {MessageBoxes::Answer::No};
        // keyClick delivers the key before it returns, so the outcomes below are checked at once
        // with no waiting. "main shown" also demands that the dialog has gone, and "nothing" that
        // it is still up with the main window hidden.
        QTest::keyClick(control, Qt::Key_Return);
        if (then == QLatin1String("metering"))
            QVERIFY(secondTimer(main.session())->isActive());
        else if (then == QLatin1String("ended"))
            QCOMPARE(ended.count(), 1);
        else if (then == QLatin1String("main shown"))
            QVERIFY(main.isVisible() && !w->isVisible());
        else if (then == QLatin1String("asked"))
            QCOMPARE(f.boxes.shown.size(), 1);
        else
            QVERIFY(w->isVisible() && !main.isVisible());
    }

private:
    // Fetches the row of whichever slot is running, so all four control tests can call it. A
    // failed check returns only from this function, which is why each slot does nothing after the
    // call.
    void checkControl()
    {
        QFETCH(int, window);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QRect, geometry);
        QFETCH(bool, grows);
        MainWindowFixture f;
        // The clock is set before the window opens, so that the main window shows 10:00:00 from
        // the start.
        f.clock.set(QDate(2026, 12, 9), 10, 0, 0);
        QWidget *w = openWindow(f, Window(window));
        QVERIFY(QTest::qWaitForWindowExposed(w, LongWait));
        QList<QWidget *> found = w->findChildren<QWidget *>(name);
        // Names such as Label1 occur in several windows, and the dialogs are children of the main
        // window. The search stays unambiguous because each row uses a new fixture and opens only
        // the window it names.
        QCOMPARE(found.size(), 1);
        QWidget *control = found.first();
        // inherits also accepts classes derived from the one named, so a control may be a
        // specialised label or button. On failure the real class name is printed.
        if (!kind.isEmpty())
            QVERIFY2(control->inherits(qPrintable(kind)), control->metaObject()->className());
        QString shown;
        if (auto *label = qobject_cast<QLabel *>(control))
            shown = label->text();
        else if (auto *button = qobject_cast<QPushButton *>(control))
            shown = button->text();
        else if (auto *box = qobject_cast<QLineEdit *>(control))
            shown = box->text();
        if (!text.isEmpty())
            QCOMPARE(shown, text);
        // A growing label must keep its corner and height, but its drawn width is only a minimum:
        // lblStart may be wider than 720 twips, 48 pixels, but not narrower.
        if (grows) {
            QCOMPARE(control->pos(), geometry.topLeft());
            QCOMPARE(control->height(), geometry.height());
            QVERIFY(control->width() >= geometry.width());
        } else {
            QCOMPARE(control->geometry(), geometry);
        }
        // Nothing is clipped in the font the user will have.
        const QFontMetrics metrics(control->font());
        const QString visible = withoutAccessKey(shown);
        if (auto *label = qobject_cast<QLabel *>(control)) {
            // Wrapped text is judged by the height it needs at the label's width; text on one line
            // by its width and then by the height of the font.
            if (label->wordWrap()) {
                QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(name));
            } else {
                QVERIFY2(metrics.horizontalAdvance(visible) <= label->width(),
                         qPrintable(QStringLiteral("%1: %2 > %3")
                                        .arg(name)
                                        .arg(metrics.horizontalAdvance(visible))
                                        .arg(label->width())));
                // One pixel over is allowed: a label 225 twips high has 15 pixels and still passes
                // with a font 16 high.
                QVERIFY2(metrics.height() <= label->height() + 1, qPrintable(name));
            }
        } else if (auto *button = qobject_cast<QPushButton *>(control)) {
            // The 8 pixels leave room for the button's edges. A button of 1215 twips is 81 pixels
            // wide, so its text may take up to 73.
            QVERIFY2(metrics.horizontalAdvance(visible) + 8 <= button->width(), qPrintable(name));
            QVERIFY2(metrics.height() + 4 <= button->height(), qPrintable(name));
        } else if (auto *box = qobject_cast<QLineEdit *>(control)) {
            // A rate box of 285 twips is 19 pixels high, which leaves 17 for the font once 2 are
            // kept for the border.
            QVERIFY2(metrics.height() + 2 <= box->height(), qPrintable(name));
        }
    }
};

// The macro supplies main() with an application object and runs the slots. The moc output is
// included after it because a class with Q_OBJECT declared in a source file needs its generated
// code in the same unit.
QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
