/*
 * Drives the dialog that edits the three phone rates, mostly through the main window: a fixture
 * supplies a scratch folder, a settable clock and message boxes that record what they show and
 * give prepared answers. A test opens the window, lets the start-up read the rates file, edits the
 * boxes and presses OK, Cancel or the close box. It then compares the dialog, the file in the
 * folder and the rates the session's meter holds, since these three must agree after a save and
 * stay untouched after a failed one. Answers and files have to be in place before the window is
 * opened, because the reading and the question happen then.
 */
#include "foundations/ui.h"
#include "mainwindowfixture.h"
#include "rates/frmchangerates.h"
#include "scratchdisk.h"
#include "sessionparts.h"
#include "windowparts.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// Compared character for character, with its spelling and its \r\n, so a change to the program's
// wording has to be made here as well.
const QString Question = QStringLiteral("File 'PhoneRates.Txt' cannont be found!\r\n"
                                        "Reply 'Yes' to create a new one, reply 'No' to exit the program.");
const QString QuestionTitle = QStringLiteral("File not found, create a new one?");

// Finds a label by its object name among the window's children. The result is null if the name is
// not there, and the callers use it unchecked.
QLabel *label(QWidget *w, const char *name)
{
    return w->findChild<QLabel *>(QLatin1String(name));
}

// Opens the main window as the program does, then Options > Change Rates.
frmChangeRates &openChangeRates(MainWindowFixture &f)
{
    // The dialog belongs to the program, not to the caller: the reference is good until the close
    // box or the exit destroys the dialog. Cancel just hides it.
    frmTolvane &w = f.open();
    w.showAtStartup();
    w.mnuChangeRates->trigger();
    return *changeRatesOf(w);
}

} // namespace

// Tests share no window or folder; each builds what it needs as locals, so they can run singly and
// in any order.
class TestFrmChangeRates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Has to come before the first widget is made, as sizes and text are checked against the
        // application's set-up.
        Gui::setUpApplication();
        // Amounts and times are compared as literal text, so the default locale must not depend on
        // the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void withoutARatesFileNoEndsTheProgramBeforeAnyWindowShows()
    {
        // Empty bytes mean that no rates file is created at all; the last check of this test
        // relies on the folder starting out empty.
        MainWindowFixture f(QByteArray{});
        // The question is asked inside open(), so the answer has to be queued first.
        f.boxes.answers = {MessageBoxes::Answer::No};
        frmTolvane &w = f.open();
        QCOMPARE(f.boxes.shown.size(), 1);
        QCOMPARE(f.boxes.shown[0].text, Question);
        QCOMPARE(f.boxes.shown[0].title, QuestionTitle);
        QCOMPARE(f.boxes.shown[0].icon, MessageBoxes::Icon::Error);
        QVERIFY(f.boxes.shown[0].question);
        QVERIFY(w.session().hasEnded());
        QVERIFY(!w.isVisible());
        QVERIFY(!changeRatesOf(w));
        // A hidden main window still counts as a top-level widget, so one is allowed; with more
        // than one, none may be active.
        QVERIFY(QApplication::topLevelWidgets().size() <= 1 || !QApplication::activeWindow());
        // Answering No must not leave a new file behind.
        QVERIFY(f.folder.entries().isEmpty());
    }

    void withoutARatesFileYesOpensChangeRatesAloneAndOkSavesThem()
    {
        MainWindowFixture f(QByteArray{});
        // A Wednesday at 10:00 is in the standard band, so the main window's rate label follows
        // the first box: £0 before the save and £0.04 after it.
        f.clock.set(QDate(2026, 12, 9), 10, 0, 0);
        f.boxes.answers = {MessageBoxes::Answer::Yes};
        frmTolvane &w = f.open();
        w.showAtStartup();
        frmChangeRates *dialog = changeRatesOf(w);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(!w.isVisible());
        QVERIFY(!w.session().hasEnded());
        // With nothing read, the rates stand at zero, and the dialog shows them as such instead of
        // leaving the boxes blank.
        for (QLineEdit *box : dialog->txtRate)
            QCOMPARE(box->text(), QStringLiteral("0"));
        QCOMPARE(w.lblRate->text(), QStringLiteral("£0"));

        dialog->txtRate[0]->setText(QStringLiteral("0.04"));
        dialog->txtRate[1]->setText(QStringLiteral("0.015"));
        dialog->txtRate[2]->setText(QStringLiteral("0.01"));
        dialog->OKButton->click();
        // The exact list also proves that saving leaves no temporary file beside the real one.
        QCOMPARE(f.folder.entries(), QStringList{"PhoneRates.Txt"});
        QCOMPARE(f.folder.read(QStringLiteral("PhoneRates.Txt")), UsualRates);
        QVERIFY(!dialog->isVisible());
        QVERIFY(w.isVisible());
        QCOMPARE(w.session().meter().rates().standard, pounds("0.04"));
        QCOMPARE(w.lblRate->text(), QStringLiteral("£0.04"));
        // Still the one question from the start: a save that succeeds reports nothing.
        QCOMPARE(f.boxes.shown.size(), 1);
    }

    void anUnreadableFileAsksTheSameQuestionAndKeepsWhatWasRead_data()
    {
        // Reading goes line by line and stops at the first line that is missing or is not a
        // number. Rates read before that point are kept, and the rest are 0.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("standard");
        QTest::addColumn<QString>("evening");
        QTest::addColumn<QString>("weekend");
        QTest::newRow("two numbers only") << QByteArray("0.04\r\n0.015\r\n") << "0.04"
                                          << "0.015"
                                          << "0";
        // The third line is a good number, yet it is not taken: after "abc" fails, evening and
        // weekend both stay 0.
        QTest::newRow("letters on the second line") << QByteArray("0.04\r\nabc\r\n0.01\r\n") << "0.04"
                                                    << "0"
                                                    << "0";
        // The length is given because the data holds zero bytes; without it the array would end at
        // the first of them and lose the last three.
        QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << "0"
                                 << "0"
                                 << "0";
    }
    void anUnreadableFileAsksTheSameQuestionAndKeepsWhatWasRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, standard);
        QFETCH(QString, evening);
        QFETCH(QString, weekend);
        MainWindowFixture f(bytes);
        // With Yes the dialog opens during start-up, which is why it can be looked up right after
        // open() without the menu.
        f.boxes.answers = {MessageBoxes::Answer::Yes};
        frmTolvane &w = f.open();
        QCOMPARE(f.boxes.shown.size(), 1);
        QCOMPARE(f.boxes.shown[0].text, Question);
        frmChangeRates *dialog = changeRatesOf(w);
        QCOMPARE(dialog->txtRate[0]->text(), standard);
        QCOMPARE(dialog->txtRate[1]->text(), evening);
        QCOMPARE(dialog->txtRate[2]->text(), weekend);
    }

    void opensFilledFromTheRatesAndHidesTheMainWindow()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.show();
        // A call is running here to show that hiding the main window does not stop the timer that
        // drives the meter.
        f.start();
        w.mnuChangeRates->trigger();
        frmChangeRates *dialog = changeRatesOf(w);
        QVERIFY(dialog->isVisible());
        QVERIFY(!w.isVisible());
        QVERIFY(secondTimer(w.session())->isActive());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Change Phone Rates"));
        QCOMPARE(dialog->txtRate[0]->text(), QStringLiteral("0.04"));
        QCOMPARE(dialog->txtRate[1]->text(), QStringLiteral("0.015"));
        QCOMPARE(dialog->txtRate[2]->text(), QStringLiteral("0.01"));
        QCOMPARE(label(dialog, "Label1")->text(), QStringLiteral("Standard Rate:  £"));
        QCOMPARE(label(dialog, "Label2")->text(), QStringLiteral("Evening Rate:    £"));
        QCOMPARE(label(dialog, "Label3")->text(), QStringLiteral("Weekend Rate: £"));
        // The object name carries the index in brackets and must match the position in the txtRate
        // array.
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("txtRate(1)")), dialog->txtRate[1]);
        // Sizes are given in twips, 1440 to the inch; at 96 dots per inch 6030 by 2025 comes to
        // 402 by 135 pixels.
        QCOMPARE(dialog->size(), Gui::twipsSize(6030, 2025));
        QCOMPARE(dialog->txtRate[2]->geometry(), Gui::twips(1920, 1320, 1215, 285));
        QCOMPARE(dialog->OKButton->geometry(), Gui::twips(4680, 120, 1215, 375));
        QCOMPARE(dialog->CancelButton->geometry(), Gui::twips(4680, 600, 1215, 375));
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a box would
        // then press one of them. Both properties have to be off for Enter to do nothing.
        QVERIFY(!dialog->OKButton->isDefault() && !dialog->OKButton->autoDefault());
        QVERIFY(!dialog->CancelButton->isDefault() && !dialog->CancelButton->autoDefault());
        QVERIFY(!(dialog->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QVERIFY(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(dialog->windowType(), Qt::Dialog);
        // Qt reports a focus widget just for the active window, so the focus check must wait for
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(dialog, LongWait));
        QCOMPARE(QApplication::focusWidget(), dialog->txtRate[0]);
    }

    // The filter judges one key at a time: a refused character is dropped and typing goes on. For
    // "1.2.3" the second point is refused and the 3 still arrives, giving "1.23".
    void typedCharactersAreFiltered_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("digits and point") << "0.05"
                                          << "0.05";
        QTest::newRow("letters") << "abc"
                                 << "";
        QTest::newRow("minus blank") << "-1 2"
                                     << "12";
        QTest::newRow("pound sign") << "£3"
                                    << "3";
        // A decimal comma is the decimal point, as the user's locale may write it.
        QTest::newRow("decimal comma") << "0,04"
                                       << "0.04";
        QTest::newRow("a second point is not typed") << "1.2.3"
                                                     << "1.23";
        QTest::newRow("nor a comma after a point") << "0..05"
                                                   << "0.05";
        QTest::newRow("nor a point after a comma") << "1,2.3"
                                                   << "1.23";
    }
    void typedCharactersAreFiltered()
    {
        QFETCH(QString, typed);
        QFETCH(QString, result);
        MainWindowFixture f;
        frmChangeRates &dialog = openChangeRates(f);
        // Starts from an empty box; otherwise the 0.015 already in it would mix with the typed
        // text and its point would block the typed one.
        dialog.txtRate[1]->clear();
        QTest::keyClicks(dialog.txtRate[1], typed);
        QCOMPARE(dialog.txtRate[1]->text(), result);
    }

    // A filter on typed characters can easily swallow editing keys and shortcuts too, so these are
    // run through one box, each step building on the text the last one left.
    void keysThatTypeNothingKeepWorking()
    {
        MainWindowFixture f;
        frmChangeRates &dialog = openChangeRates(f);
        QLineEdit *box = dialog.txtRate[0];
        box->setFocus();
        box->setText(QStringLiteral("0.04"));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QStringLiteral("0.0"));
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(box->text(), QStringLiteral(".0"));
        // From the end of ".0" one step left puts the cursor between the point and the 0, so
        // typing 5 gives ".50".
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Left);
        QTest::keyClick(box, Qt::Key_5);
        QCOMPARE(box->text(), QStringLiteral(".50"));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(box->selectedText(), QStringLiteral(".50"));
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral(".50"));
        QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(box->text(), QString());
        // Undo takes back just the cut, so the text returns in one step.
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->text(), QStringLiteral(".50"));
        // Enter and Escape are swallowed: the dialog neither saves nor closes.
        const QByteArray before = f.folder.read(QStringLiteral("PhoneRates.Txt"));
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Enter);
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QCOMPARE(box->text(), QStringLiteral(".50"));
        // The box holds ".50" while the file has another value, so a save set off by Enter would
        // show up here.
        QCOMPARE(f.folder.read(QStringLiteral("PhoneRates.Txt")), before);
    }

    void tabMovesThroughTheBoxesAndButtons()
    {
        MainWindowFixture f;
        frmChangeRates &dialog = openChangeRates(f);
        QVERIFY(QTest::qWaitForWindowActive(&dialog, LongWait));
        QCOMPARE(QApplication::focusWidget(), dialog.txtRate[0]);
        // The last entry is the first box again: Tab from Cancel wraps round.
        const QList<QWidget *> order{dialog.txtRate[1], dialog.txtRate[2], dialog.OKButton, dialog.CancelButton,
                                     dialog.txtRate[0]};
        for (QWidget *next : order) {
            // The key goes to whichever widget has the focus now, so one wrong step also upsets
            // the steps after it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    // A pasted text is taken whole when it could have been typed (a comma
    // taken as the point), and otherwise leaves the box as it was.
    void pastedText_data()
    {
        // The box holds 0.01 beforehand, so a result of 0.01 means the paste was refused. Unlike
        // typing, a paste is not thinned out: "1.2.3" typed gives "1.23", but pasted it changes
        // nothing.
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("box");
        QTest::newRow("decimal comma") << "1,50"
                                       << "1.50";
        QTest::newRow("two points") << "1.2.3"
                                    << "0.01";
        QTest::newRow("with a unit") << "0.04/min"
                                     << "0.01";
        // Thinning this out would join figures that do not belong together, such as 0.04 and 10.
        QTest::newRow("pence after it") << "0.04/min, 10p"
                                        << "0.01";
        QTest::newRow("minus sign") << "-0.04"
                                    << "0.01";
        QTest::newRow("pound sign") << "£0.04"
                                    << "0.01";
        QTest::newRow("whole pounds") << "12"
                                      << "12";
        QTest::newRow("point first") << ".5"
                                     << ".5";
    }
    void pastedText()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, box);
        MainWindowFixture f;
        frmChangeRates &dialog = openChangeRates(f);
        QLineEdit *weekend = dialog.txtRate[2];
        // The whole text is selected so that an accepted paste replaces it; a refused one must
        // leave the selected text standing too.
        weekend->selectAll();
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(weekend, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(weekend->text(), box);
        dialog.OKButton->click();
        // OK stores what the box finally shows, whether that is the pasted text or the old rate.
        QCOMPARE(f.window->session().meter().rates().weekend, pounds(qPrintable(box)));
    }

    // The longest number at the start of the text counts, and none at all counts as 0. It is
    // rounded to four decimals, an exact half upwards: 0.123456 becomes 0.1235 and 0.00005 becomes
    // 0.0001.
    void okReadsEachBoxByItsLeadingNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QString>("shown");
        QTest::newRow("two points") << "1.2.3" << QByteArray("1.2") << "1.2";
        QTest::newRow("empty") << "" << QByteArray("0") << "0";
        QTest::newRow("point first") << ".5" << QByteArray("0.5") << "0.5";
        QTest::newRow("rounded") << "0.123456" << QByteArray("0.1235") << "0.1235";
        QTest::newRow("exact half") << "0.00005" << QByteArray("0.0001") << "0.0001";
        QTest::newRow("not a number") << "." << QByteArray("0") << "0";
    }
    void okReadsEachBoxByItsLeadingNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, saved);
        QFETCH(QString, shown);
        MainWindowFixture f;
        frmChangeRates &dialog = openChangeRates(f);
        // Set directly and not by key presses, since the key filter would turn "1.2.3" into "1.23"
        // before OK could read it.
        dialog.txtRate[0]->setText(typed);
        dialog.OKButton->click();
        // The file is written whole, so the two rates that were not edited must come out with
        // their old values and the \r\n line ends.
        QCOMPARE(f.folder.read(QStringLiteral("PhoneRates.Txt")), saved + "\r\n0.015\r\n0.01\r\n");
        QCOMPARE(f.window->session().meter().rates().standard.plainForm(), shown);
        QVERIFY(f.boxes.shown.isEmpty());
    }

    // The dialog stands alone: given the rates, it hands back what was typed
    // and writes no file; it shows no other window and asks nothing. It is
    // finished once its opener accepts it, and stays open with a message
    // where its opener says saving failed.
    void handsBackTheRatesTypedAndWritesNoFile()
    {
        AppFolder folder;
        RecordingMessageBoxes boxes;
        const Rates given{pounds("0.04"), pounds("0.015"), pounds("0.01")};
        frmChangeRates dialog(given, boxes);
        // Both spies have to be connected before the click, or the signals would go uncounted.
        QSignalSpy saved(&dialog, &frmChangeRates::ratesChosen);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        QCOMPARE(dialog.txtRate[0]->text(), QStringLiteral("0.04"));
        QCOMPARE(dialog.txtRate[2]->text(), QStringLiteral("0.01"));
        dialog.txtRate[1]->setText(QStringLiteral("0.02"));
        dialog.OKButton->click();
        QCOMPARE(saved.size(), 1);
        const Rates expected{pounds("0.04"), pounds("0.02"), pounds("0.01")};
        QCOMPARE(saved.first().first().value<Rates>(), expected);
        QVERIFY(folder.entries().isEmpty());
        // OK emits ratesChosen and leaves the dialog open. It is up to the opener to answer with
        // accept() or saveFailed(), so closing on OK would lose the text when a save fails.
        QVERIFY(dialog.isVisible());
        dialog.saveFailed(QStringLiteral("No space left on device"));
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY(boxes.shown[0].text.contains(QStringLiteral("No space left on device")));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.txtRate[1]->text(), QStringLiteral("0.02"));
        QCOMPARE(finished.size(), 0);
        // Emptied so that the later check shows accept() adds no message of its own.
        boxes.shown.clear();
        dialog.accept();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QVERIFY(boxes.shown.isEmpty());
        const QWidgetList windows = QApplication::topLevelWidgets();
        // The list includes hidden widgets, the dialog among them, so visibility is what has to be
        // tested.
        QVERIFY(std::none_of(windows.begin(), windows.end(), [](QWidget *w) { return w->isVisible(); }));

        dialog.show();
        dialog.CancelButton->click();
        QCOMPARE(saved.size(), 1);
        // The count covers both rounds, one accepted and one rejected; ratesChosen stays at one
        // because Cancel hands nothing back.
        QCOMPARE(finished.size(), 2);
        QCOMPARE(finished.last().first().toInt(), int(QDialog::Rejected));
    }

    void okDuringACallShowsTheNewRateAtOnceButKeepsTheCost()
    {
        MainWindowFixture f;
        // On this Wednesday morning the standard rate applies, the one edited below.
        frmTolvane &w = f.startCall(QDate(2026, 12, 9), 10, 0, 0);
        w.show();
        f.run(60);
        QCOMPARE(w.lblCosts->text(), QStringLiteral("£0.09"));
        w.mnuChangeRates->trigger();
        f.run(30); // the meter runs on while the dialog is open
        frmChangeRates *dialog = changeRatesOf(w);
        dialog->txtRate[0]->setText(QStringLiteral("0.1"));
        dialog->OKButton->click();
        QCOMPARE(w.lblRate->text(), QStringLiteral("£0.1"));
        // The cost moves at full minutes. At 10:01:30 half a minute has passed since the last
        // charge, and neither that half nor the change of rate alters the £0.09.
        QCOMPARE(w.lblCosts->text(), QStringLiteral("£0.09"));
        QCOMPARE(w.lblTimeNow->text(), QStringLiteral("10:01:30"));
        QVERIFY(secondTimer(w.session())->isActive());
        f.run(30);
        // At 10:02:00 the next minute falls due and is charged whole at the new rate: £0.09 +
        // £0.10 = £0.19. It is not split between the old and new rates.
        QCOMPARE(w.lblCosts->text(), QStringLiteral("£0.19"));
    }

    void cancelKeepsTheEditedTextAndSavesNothing()
    {
        MainWindowFixture f;
        frmChangeRates &dialog = openChangeRates(f);
        const QByteArray before = f.folder.read(QStringLiteral("PhoneRates.Txt"));
        dialog.txtRate[1]->setText(QStringLiteral("9.99"));
        dialog.CancelButton->click();
        QVERIFY(!dialog.isVisible());
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.folder.read(QStringLiteral("PhoneRates.Txt")), before);
        QCOMPARE(f.window->session().meter().rates().evening, pounds("0.015"));
        f.window->mnuChangeRates->trigger();
        // The same object comes back, because Cancel hides the dialog and opening it again does
        // not refill it. The unsaved 9.99 is therefore still there, while the meter keeps 0.015.
        QCOMPARE(changeRatesOf(*f.window), &dialog);
        QCOMPARE(dialog.txtRate[1]->text(), QStringLiteral("9.99"));
    }

    void theCloseBoxDestroysTheWindowAndShowsTheMainWindow()
    {
        MainWindowFixture f;
        frmChangeRates &dialog = openChangeRates(f);
        // Turns null when the dialog is destroyed. After close() the plain reference must not be
        // used again, so the test looks through this pointer.
        QPointer<frmChangeRates> watch(&dialog);
        dialog.txtRate[1]->setText(QStringLiteral("9.99"));
        dialog.close();
        QVERIFY(f.window->isVisible());
        // Destruction may wait for the event loop, which this check keeps running until the
        // pointer is null.
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), LongWait);
        QVERIFY(!changeRatesOf(*f.window));
        f.window->mnuChangeRates->trigger();
        // A new dialog takes its text from the meter's rates, so the 9.99 is gone, in contrast to
        // Cancel.
        QCOMPARE(changeRatesOf(*f.window)->txtRate[1]->text(), QStringLiteral("0.015"));
        QCOMPARE(f.folder.read(QStringLiteral("PhoneRates.Txt")), UsualRates);
    }

    void exitDestroysTheHiddenWindow()
    {
        MainWindowFixture f;
        frmChangeRates &dialog = openChangeRates(f);
        QPointer<frmChangeRates> watch(&dialog);
        // Leaves the dialog hidden but alive, which is the state the exit has to deal with.
        dialog.CancelButton->click();
        f.window->cmdExit->click();
        QVERIFY(f.window->session().hasEnded());
        QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), LongWait);
    }

    void aRateBeyondTheRangeSavesNothing()
    {
        MainWindowFixture f;
        frmChangeRates &dialog = openChangeRates(f);
        // Twenty nines are more than a 64-bit integer holds, even before any scaling to parts of a
        // pound.
        dialog.txtRate[2]->setText(QStringLiteral("99999999999999999999"));
        dialog.OKButton->click();
        QCOMPARE(f.boxes.shown.size(), 1);
        QCOMPARE(f.boxes.shown[0].title, QStringLiteral("Change Phone Rates"));
        // The message has to name the box at fault, as three are on show.
        QVERIFY(f.boxes.shown[0].text.contains(QStringLiteral("weekend")));
        QVERIFY(dialog.isVisible());
        QVERIFY(!f.window->isVisible());
        QCOMPARE(f.folder.read(QStringLiteral("PhoneRates.Txt")), UsualRates);
        // One bad box stops the whole save: neither the file nor the meter takes up any of the
        // values.
        QCOMPARE(f.window->session().meter().rates().weekend, pounds("0.01"));
    }

    // The rows come from ScratchDisk, which also carries out each fault by name, so the kinds of
    // failure are listed in one place.
    void aSaveThatCannotBeWrittenKeepsEverything_data() { ScratchDisk::addFaultRows(); }
    void aSaveThatCannotBeWrittenKeepsEverything()
    {
        QFETCH(QString, fault);
        ScratchDisk disk;
        // Without the special disk the faults cannot be produced, so the test skips and does not
        // fail.
        if (!disk.mounted())
            QSKIP(ScratchDisk::why());
        const QByteArray old = UsualRates;
        // Written in another mix of case than the program's own name for the file; the failed save
        // must leave this very file as it was.
        disk.write(QStringLiteral("phonerates.TXT"), old);
        // Built by hand because the session has to work in the scratch disk's folder. The order
        // matters: the window refers to the session and the session to the clock, and locals are
        // destroyed in reverse.
        FakeClock clock;
        RecordingMessageBoxes boxes;
        CallSession session(clock, disk.dir());
        frmTolvane w(session, boxes);
        w.startUp(StartUpReport::begin(session));
        boxes.settle();
        w.mnuChangeRates->trigger();
        frmChangeRates *dialog = changeRatesOf(w);
        // Brought about after the rates were read and the dialog opened, so that the save is the
        // step that meets it.
        QVERIFY(disk.bringAbout(fault));
        dialog->txtRate[0]->setText(QStringLiteral("0.5"));
        dialog->OKButton->click();
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Change Phone Rates"));
        QCOMPARE(boxes.shown[0].icon, MessageBoxes::Icon::Error);
        QVERIFY(boxes.shown[0].text.startsWith(QStringLiteral("The rates could not be saved")));
        QCOMPARE(disk.read(QStringLiteral("phonerates.TXT")), old);
        // The meter must not run on a rate that is not in the file, so it keeps 0.04 until a save
        // succeeds.
        QCOMPARE(w.session().meter().rates().standard, pounds("0.04"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->txtRate[0]->text(), QStringLiteral("0.5"));
        // After a failed save the user can still get out: Cancel leads back to the main window.
        dialog->CancelButton->click();
        QVERIFY(w.isVisible());
    }

    void anUpperCaseRatesFileIsFoundAndReplaced()
    {
        MainWindowFixture f(QByteArray{});
        // Must be written before openChangeRates(), which opens the main window and reads the
        // file.
        f.folder.write(QStringLiteral("PHONERATES.TXT"), "0.02\r\n0.01\r\n0.005\r\n");
        frmChangeRates &dialog = openChangeRates(f);
        QCOMPARE(dialog.txtRate[0]->text(), QStringLiteral("0.02"));
        dialog.txtRate[0]->setText(QStringLiteral("0.03"));
        dialog.OKButton->click();
        // The save goes to the file that was found, under its own name. On a file system that
        // tells case apart, a second "PhoneRates.Txt" would appear here otherwise.
        QCOMPARE(f.folder.entries(), QStringList{"PHONERATES.TXT"});
        QCOMPARE(f.folder.read(QStringLiteral("PHONERATES.TXT")), QByteArray("0.03\r\n0.01\r\n0.005\r\n"));
        QCOMPARE(f.window->session().meter().rates().standard, pounds("0.03"));
    }
};

QTEST_MAIN(TestFrmChangeRates)
#include "tst_frmchangerates.moc"
