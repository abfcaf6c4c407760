/*
 * Drives the costs log window, the main window's Stop button and the LogView box, and checks the
 * log's bytes on disk, the text on screen and the message boxes that result. The tests of the log
 * window build a MainWindowFixture, put files in its folder, open the main window and reach the
 * log through the menu action. The write-failure test assembles session and window by hand on a
 * scratch disk that can be made to fail. The last three tests feed LogView directly with records
 * split from raw bytes. Where a file must be read, it is written before the window that reads it
 * is opened, and answers to questions are queued before the click that asks them.
 */
#include "calllog/frmcostslog.h"
#include "calllog/logview.h"
#include "foundations/ui.h"
#include "mainwindowfixture.h"
#include "scratchdisk.h"
#include "sessionparts.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

namespace {

// The file holds the pound sign as the single byte A3. The literal is broken after it because a
// hex escape takes in every hex digit that follows, so the 0 of 0.13 would otherwise become part
// of the escape.
const QByteArray Record1("\"09/12/2026      -      10:00:00      -      \xA3"
                         "0.13\"\r\n");
const QByteArray Record2("\"11/12/2026      -      23:59:30      -      \xA3"
                         "0.06\"\r\n");
// What the box shows for Record1: no quotes, no line end, and the pound sign as a character. It is
// 49 characters long, against 53 bytes in the file.
const QString Line1 = QStringLiteral("09/12/2026      -      10:00:00      -      £0.13");
const QString Line2 = QStringLiteral("11/12/2026      -      23:59:30      -      £0.06");

// The main window must be open already. The log is looked up as a child of the main window, so the
// result is null if the action made none, and a test that opens the log twice must wait until the
// first is destroyed.
frmCostsLog *displayLog(MainWindowFixture &f)
{
    f.window->mnuOptionsDisplayLog->trigger();
    return f.window->findChild<frmCostsLog *>();
}

// Repeats the bytes first and splits them once, so the records come from one block as they would
// from a file. A million of Record1 is 53 MB.
CallLog::Records manyRecords(int count, const QByteArray &record = Record1)
{
    return CallLog::Records::split(record.repeated(count));
}

} // namespace

// How many rows of the box have anything drawn in the text colour.
int inkedRows(LogView &view)
{
    // Grabs the viewport as painted. Rows start 4 pixels down and are one line spacing high, and
    // only rows that fit whole are looked at, so a row cut off at the bottom is not counted.
    const QImage image = view.viewport()->grab().toImage();
    const int rowHeight = QFontMetrics(view.font()).lineSpacing();
    // A pixel counts as ink when its grey differs from the background's by more than 96 of 255. On
    // white that means 158 or darker, so faint edges alone do not count. Both inner loops stop at
    // a row's first such pixel.
    const QColor base = view.palette().color(QPalette::Base);
    int inked = 0;
    for (int top = 4; top + rowHeight <= image.height(); top += rowHeight) {
        bool ink = false;
        for (int y = top; y < top + rowHeight && !ink; ++y)
            for (int x = 0; x < image.width() && !ink; ++x)
                ink = qAbs(qGray(image.pixel(x, y)) - qGray(base.rgb())) > 96;
        inked += ink;
    }
    return inked;
}

// Qt Test runs each private slot as a test, apart from the reserved names and those ending in
// _data, which supply rows to the test they are named after. A helper therefore belongs outside
// this section.
class TestFrmCostsLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Done once, before any window exists. The default locale is fixed so that text formatted
        // through it does not vary with the machine's settings.
        Gui::setUpApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void cleanup()
    {
        // Windows destroyed with deleteLater go before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Two calls through the same window: the first Stop creates the file, the second appends to it
    // and leaves the first record as it was.
    void stopAppendsTheCall()
    {
        MainWindowFixture f;
        frmTolvane &w = f.startCall(QDate(2026, 12, 9), 10, 0, 0);
        w.show();
        f.run(125);
        // Nothing is written to the log while the call runs; the record appears only at Stop.
        QVERIFY(!f.folder.exists(QStringLiteral("Calls.log")));
        w.cmdStop->click();
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")), Record1);
        // The second call starts at 23:59:30 on Friday and ends at 00:01:00 on Saturday. Its
        // record carries the date and time of the start, 11/12/2026 and 23:59:30.
        f.clock.set(QDate(2026, 12, 11), 23, 59, 30);
        f.start();
        f.run(90); // past midnight into Saturday
        w.cmdStop->click();
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")), Record1 + Record2);
        QVERIFY(f.boxes.shown.isEmpty());
    }

    // A call the log cannot take is kept beside it and told of; once the
    // disk takes writes again, the next Stop appends it, once, before the
    // new call's line.
    void aLogThatCannotBeWrittenIsReportedAndTheCallKept_data()
    {
        // The fault is the name handed to the scratch disk, both to bring the failure about and to
        // undo it. The reason is the system's error text, which the message must contain.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full") << "full"
                                   << "No space left on device";
        QTest::newRow("read-only disk") << "readonly"
                                        << "Read-only file system";
    }
    void aLogThatCannotBeWrittenIsReportedAndTheCallKept()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        // Declared before the session and the window, so that it is destroyed after them and they
        // never outlive the folder they work in.
        ScratchDisk disk;
        if (!disk.mounted())
            QSKIP(ScratchDisk::why());
        disk.write(QStringLiteral("PhoneRates.Txt"), UsualRates);
        // A log that fills its last 4 KiB page: the next record needs a new one.
        const QByteArray old = QByteArray(4094, 'x') + "\r\n";
        // 4094 filler bytes and CR LF make exactly 4096, so no slack is left in which an append
        // could succeed on a full disk.
        disk.write(QStringLiteral("Calls.log"), old);
        FakeClock clock;
        RecordingMessageBoxes boxes;
        CallSession session(clock, disk.dir());
        frmTolvane w(session, boxes);
        w.startUp(StartUpReport::begin(session));
        // Start-up must show no box here: the count of one after Stop includes anything shown
        // earlier.
        boxes.settle();
        w.session().start();
        clock.advance(60);
        // In the read-only row nothing can be written after the fault, so the pending file must
        // already hold the call at £0.09 by the end of this tick.
        w.session().tick();
        // Brought about only now, so that start-up and the start of the call find a working disk
        // and Stop is the step that fails.
        QVERIFY(disk.bringAbout(fault));
        w.cmdStop->click();
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Tolvane"));
        QCOMPARE(boxes.shown[0].icon, MessageBoxes::Icon::Error);
        QVERIFY(boxes.shown[0].text.startsWith(QStringLiteral("This call could not be added to the log")));
        // The system's own reason, so that the user knows what to put right.
        QVERIFY2(boxes.shown[0].text.contains(reason), qPrintable(boxes.shown[0].text));
        // The old log must be intact to the byte: a failed append may not leave part of a record
        // behind.
        QCOMPARE(disk.read(QStringLiteral("Calls.log")), old);
        // A failed write does not hold up the stop itself. The meter has ended, the buttons have
        // changed over and the cost stays on show.
        QVERIFY(w.cmdStart->isEnabled());
        QVERIFY(!w.cmdStop->isEnabled());
        QVERIFY(!w.session().meter().isRunning());
        QCOMPARE(w.lblCosts->text(), QStringLiteral("£0.09"));
        // The start is given in seconds since midnight, 36000 for 10:00:00, and the cost in
        // ten-thousandths of a pound, so 900 is £0.09.
        const QByteArray first = CallLog::record(QDate(2026, 12, 9), 10 * 3600, Money::fromTenThousandths(900));
        QVERIFY2(boxes.shown[0].text.contains(QStringLiteral("Calls.pending")), qPrintable(boxes.shown[0].text));
        // Owed now, no longer running: where the disk still takes the
        // record, it says so.
        QCOMPARE(callsKept(disk.read(QStringLiteral("Calls.pending"))),
                 fault == QLatin1String("readonly") ? runningRecord(first) : first);

        QVERIFY(disk.putRight(fault));
        // The clock stood at 10:01:00 when the first call ended. Another minute makes the second
        // call start at 10:02:00, which is the 10 * 3600 + 120 below, and it runs for 30 seconds.
        clock.advance(60);
        w.session().start();
        clock.advance(30);
        w.session().tick();
        w.cmdStop->click();
        const QByteArray second = CallLog::record(QDate(2026, 12, 9), 10 * 3600 + 120, Money::fromTenThousandths(500));
        // The kept call goes in ahead of the new one, so the log stays in order of time, and the
        // pending file is gone so that the call cannot be added again.
        QCOMPARE(disk.read(QStringLiteral("Calls.log")), old + first + second);
        QVERIFY(!disk.exists(QStringLiteral("Calls.pending")));
        QCOMPARE(boxes.shown.size(), 2);
        // The second box is information, not an error: it names the earlier call by its log line,
        // now that it has been added.
        QVERIFY2(boxes.shown[1].text.contains(QStringLiteral("09/12/2026      -      10:00:00      -      £0.09")),
                 qPrintable(boxes.shown[1].text));
        QCOMPARE(boxes.shown[1].icon, MessageBoxes::Icon::Information);
    }

    void showsTheRecordsWithoutQuotesOldestFirst()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), Record1 + Record2);
        f.open().show();
        // A call is running when the log is opened. The main window hides, but the session's
        // second timer must stay active so that the call goes on being metered.
        f.start();
        frmCostsLog *log = displayLog(f);
        QVERIFY(log);
        QVERIFY(log->isVisible());
        QVERIFY(!f.window->isVisible());
        QVERIFY(secondTimer(f.window->session())->isActive());
        QVERIFY(f.boxes.shown.isEmpty());
        QCOMPARE(log->windowTitle(), QStringLiteral("Costs Log"));
        QCOMPARE(log->Text1->text(), Line1 + "\r\n" + Line2 + "\r\n");
        QCOMPARE(log->Text1->recordCount(), 2);
        // Two records and the empty row after the last line end make three. A fourth would mean
        // that a record had wrapped.
        QCOMPARE(log->Text1->rowCount(), 3); // a record fits the box's width
        QCOMPARE(log->Label1->text(), QStringLiteral("Date"));
        QCOMPARE(log->Label2->text(), QStringLiteral("Time"));
        QCOMPARE(log->Label3->text(), QStringLiteral("Costs"));
        QCOMPARE(log->cmdClear->text(), QStringLiteral("&Clear Log"));
        QCOMPARE(log->cmdOk->text(), QStringLiteral("&OK"));
        QCOMPARE(log->size(), Gui::twipsSize(4530, 3900));
        QCOMPARE(log->Text1->geometry(), Gui::twips(120, 480, 4215, 2655));
        QCOMPARE(log->cmdClear->geometry(), Gui::twips(120, 3240, 1215, 495));
        QCOMPARE(log->cmdOk->geometry(), Gui::twips(3120, 3240, 1215, 495));
        // The box must also carry its name as an object name, since it can be looked up by it.
        QCOMPARE(log->findChild<QWidget *>(QStringLiteral("Text1")), log->Text1);
        QVERIFY(!(log->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(log->windowFlags() & Qt::WindowMinMaxButtonsHint));
        // No widget has the focus until the window is active, so the Tab order can be checked only
        // after this wait.
        QVERIFY(QTest::qWaitForWindowActive(log, LongWait));
        QCOMPARE(QApplication::focusWidget(), log->cmdClear);
        QTest::keyClick(log->cmdClear, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), log->cmdOk);
        QTest::keyClick(log->cmdOk, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), log->Text1);
    }

    // The box's menu is shown, not run in a loop of its own: nothing of
    // the meter waits for it to close.
    void theMenuWaitsForNothing()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), Record1 + Record2);
        f.open().show();
        frmCostsLog *log = displayLog(f);
        QVERIFY(log);
        // A zero timer fires only when an event loop turns. If showing the menu ran a loop of its
        // own, the timer would set the flag and close the menu, so the test would fail and not
        // hang.
        bool waitedInside = false;
        QTimer::singleShot(0, qApp, [&waitedInside] {
            waitedInside = true;
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), log->Text1->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(log->Text1->viewport(), &event);
        QVERIFY(!waitedInside);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 3);
        QVERIFY(!menu->actions().first()->isEnabled()); // Copy, with nothing selected
        menu->actions().last()->trigger();
        // A selection joins lines with a bare LF, while text() keeps CR LF.
        QCOMPARE(log->Text1->selectedText(), Line1 + "\n" + Line2 + "\n");
        menu->close();
    }

    void okDestroysTheWindowAndShowsTheMainWindow()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), Record1);
        f.open().show();
        QPointer<frmCostsLog> log = displayLog(f);
        log->cmdOk->click();
        QVERIFY(f.window->isVisible());
        // The main window is back at once, but the log window is destroyed later, from the event
        // loop. The guarded pointer turns null at that moment, and only then can displayLog find
        // the new window and not the old one.
        QTRY_VERIFY_WITH_TIMEOUT(log.isNull(), LongWait);
        // Every opening reads the file afresh.
        f.folder.write(QStringLiteral("Calls.log"), Record1 + Record2);
        log = displayLog(f);
        QCOMPARE(log->Text1->recordCount(), 2);
    }

    // An empty log is a log: it is shown empty, with no message.
    void anEmptyLogIsShownEmpty()
    {
        MainWindowFixture f;
        // The file exists with no bytes in it. That is a different case from a missing file, which
        // brings up the File Error box.
        f.folder.write(QStringLiteral("Calls.log"), QByteArray());
        f.open().show();
        frmCostsLog *log = displayLog(f);
        QVERIFY(f.boxes.shown.isEmpty());
        QVERIFY(log->isVisible());
        QVERIFY(!f.window->isVisible());
        QCOMPARE(log->Text1->recordCount(), 0);
    }

    void withoutALogBothWindowsAreLeftOnScreen()
    {
        MainWindowFixture f;
        f.open().show();
        // Starts as true so that the check below fails if the callback never runs. The callback
        // samples the main window while the box is up: it is hidden then, and is shown again
        // afterwards beside the empty log.
        bool mainShownDuringBox = true;
        f.boxes.whileShown = [&] { mainShownDuringBox = f.window->isVisible(); };
        frmCostsLog *log = displayLog(f);
        QCOMPARE(f.boxes.shown.size(), 1);
        QCOMPARE(f.boxes.shown[0].text, QStringLiteral("No log exists at the moment!"));
        QCOMPARE(f.boxes.shown[0].title, QStringLiteral("File Error"));
        QCOMPARE(f.boxes.shown[0].icon, MessageBoxes::Icon::None);
        QVERIFY(!f.boxes.shown[0].question);
        QVERIFY(!mainShownDuringBox);
        QVERIFY(log->isVisible());
        QVERIFY(f.window->isVisible());
        QCOMPARE(log->Text1->text(), QString());
    }

    void clearLogYesDeletesTheLog()
    {
        MainWindowFixture f;
        // Spelt in another case on purpose: the log has to be found whatever the case of its name,
        // while the question still calls it 'Calls.log'.
        f.folder.write(QStringLiteral("calls.LOG"), Record1 + Record2);
        f.folder.write(QStringLiteral("Calls.details"), "start=2026-12-09T10:00:00+00:00 cost=0.13\n");
        f.open().show();
        frmCostsLog *log = displayLog(f);
        f.boxes.answers = {MessageBoxes::Answer::Yes};
        log->cmdClear->click();
        f.boxes.settle();
        QCOMPARE(f.boxes.shown.size(), 1);
        // The question says where the log and each call's record go.
        QCOMPARE(f.boxes.shown[0].text,
                 QStringLiteral("Are you sure?\r\nThe log and each call's record ('Calls.log', 'Calls.details') go "
                                "to the trash, where they can be put back."));
        QCOMPARE(f.boxes.shown[0].title, QStringLiteral("Clear Log?"));
        QCOMPARE(f.boxes.shown[0].icon, MessageBoxes::Icon::None);
        QVERIFY(f.boxes.shown[0].question);
        QCOMPARE(f.boxes.shown[0].byDefault, std::optional(MessageBoxes::Answer::No)); // Enter keeps the log
        // The filter ignores case, so it would catch the old spelling as well as a new file under
        // the usual one.
        QVERIFY(f.folder.entries().filter(QStringLiteral("log"), Qt::CaseInsensitive).isEmpty());
        QVERIFY2(!f.folder.entries().contains(QStringLiteral("Calls.details")),
                 qPrintable(f.folder.entries().join(u' ')));
        QCOMPARE(log->Text1->text(), QString());
        QVERIFY(log->isVisible());
        QVERIFY(!f.window->isVisible());
        // The next call starts a fresh log.
        log->cmdOk->click();
        f.start();
        f.window->cmdStop->click();
        // The new file takes the usual spelling, not that of the file that was cleared.
        QCOMPARE(f.folder.entries().filter(QStringLiteral("log"), Qt::CaseInsensitive), QStringList{"Calls.log"});
    }

    void clearLogNoChangesNothing()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), Record1);
        f.open().show();
        frmCostsLog *log = displayLog(f);
        f.boxes.answers = {MessageBoxes::Answer::No};
        log->cmdClear->click();
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")), Record1);
        QCOMPARE(log->Text1->text(), Line1 + "\r\n");
        // One box only: after No, nothing further is said.
        QCOMPARE(f.boxes.shown.size(), 1);
    }

    void clearLogWithoutALogAsksFirstThenSaysSo()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), Record1);
        f.open().show();
        frmCostsLog *log = displayLog(f);
        // The text was read when the window opened, so it survives the loss of the file. The
        // question comes first and the missing file is noticed only after Yes, which makes two
        // boxes; the old text stays because nothing was cleared.
        QVERIFY(QFile::remove(f.folder.path(QStringLiteral("Calls.log")))); // gone while the window is open
        f.boxes.answers = {MessageBoxes::Answer::Yes};
        log->cmdClear->click();
        f.boxes.settle();
        QCOMPARE(f.boxes.shown.size(), 2);
        QVERIFY(f.boxes.shown[0].text.startsWith(QStringLiteral("Are you sure?\r\n")));
        QCOMPARE(f.boxes.shown[1].text, QStringLiteral("No log exists at the moment!"));
        QCOMPARE(f.boxes.shown[1].title, QStringLiteral("File Error"));
        QVERIFY(log->isVisible());
        QVERIFY(f.window->isVisible());
        QCOMPARE(log->Text1->text(), Line1 + "\r\n");
    }

    void aWindowManagerCloseBringsTheMainWindowBack()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), Record1);
        f.open().show();
        QPointer<frmCostsLog> log = displayLog(f);
        // Goes through the close event and not the OK button, and has to end the same way: main
        // window shown, log window destroyed.
        log->close();
        QVERIFY(f.window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(log.isNull(), LongWait);
    }

    void textCanBeSelectedAndCopied()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), Record1 + Record2);
        f.open().show();
        frmCostsLog *log = displayLog(f);
        QVERIFY(QTest::qWaitForWindowActive(log, LongWait));
        log->Text1->setFocus();
        QTest::keyClick(log->Text1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(log->Text1, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), Line1 + "\n" + Line2 + "\n");
        // Shift+End from the start of the second line selects that line.
        QTest::keyClick(log->Text1, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(log->Text1, Qt::Key_Down);
        QTest::keyClick(log->Text1, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(log->Text1->selectedText(), Line2);
        // A drag with the mouse over the first row's date.
        QWidget *area = log->Text1->viewport();
        // 4 pixels of margin, then 5 into the first row. The press at x = 4 is at the left edge of
        // the text, and the move ends one width of "09/12" further on, just after the fifth
        // character.
        const int y = 4 + 5;
        QTest::mousePress(area, Qt::LeftButton, {}, QPoint(4, y));
        // A move event has no button of its own; the held left button is given in the buttons
        // argument, which is what makes this a drag.
        QMouseEvent move(QEvent::MouseMove,
                         QPointF(4 + QFontMetrics(log->Text1->font()).horizontalAdvance(QStringLiteral("09/12")), y),
                         area->mapToGlobal(QPointF(60, y)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area, &move);
        QTest::mouseRelease(area, Qt::LeftButton);
        QCOMPARE(log->Text1->selectedText(), QStringLiteral("09/12"));
        // Typing changes nothing.
        QTest::keyClicks(log->Text1, QStringLiteral("abc"));
        QCOMPARE(log->Text1->text(), Line1 + "\r\n" + Line2 + "\r\n");
    }

    void aMillionRecordsScrollLikeAShortLog()
    {
        LogView view;
        view.setFont(Gui::msSansSerif(Gui::DefaultPoints));
        // The box has the size it has in the log window: 4215 by 2655 twips at 15 to the pixel is
        // 281 by 177.
        view.resize(281, 177);
        view.setRecords(manyRecords(1'000'000));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, LongWait));
        QCOMPARE(view.recordCount(), 1'000'000);
        QCOMPARE(view.rowCount(), 1'000'001); // and the empty line after the last line end
        QScrollBar *bar = view.verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(bar->value(), bar->maximum());
        // The bar counts rows, not pixels. Of 1,000,001 rows, a maximum above 999,980 leaves at
        // most 20 for the last page.
        QVERIFY(bar->maximum() > 999'980);
        QTest::keyClick(&view, Qt::Key_PageUp);
        QCOMPARE(bar->value(), bar->maximum() - bar->pageStep());
        // An angle of 120 is one notch of the wheel, away from the user, so the view goes up by
        // the number of lines set for the application.
        QWheelEvent wheel(QPointF(50, 50), view.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        QCOMPARE(bar->value(), bar->maximum() - bar->pageStep() - QApplication::wheelScrollLines());
        QVERIFY(inkedRows(view) >= bar->pageStep() - 1);
        // Page Down from the top moves the caret and the view a whole page.
        QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
        // The caret moves by rows and keeps its column. With a page of 12 rows, for example, it
        // would stand at 12 * 51 = 612; the quotes in the file are not counted.
        QTest::keyClick(&view, Qt::Key_PageDown);
        QCOMPARE(bar->value(), bar->pageStep());
        QCOMPARE(view.caretOffset(), qint64(bar->pageStep()) * 51); // a line of the view is 49 characters and CR LF
    }

    void longLinesWrapAtTheBoxWidth()
    {
        LogView view;
        view.setFont(Gui::msSansSerif(Gui::DefaultPoints));
        view.resize(281, 177);
        // A long run of blanks between two letters, to test wrapping where there is a place to
        // break. The 8 MiB of x beside it has none and must be broken inside the word.
        const QByteArray blanks = "a" + QByteArray(400, ' ') + "b";
        const QByteArray bytes = Record1 + QByteArray(8 * 1024 * 1024, 'x') + "\r\n" + blanks + "\r\n" + Record2;
        view.setRecords(CallLog::Records::split(bytes));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, LongWait));
        QCOMPARE(view.recordCount(), 4);
        // The 5 allows for the two ordinary records, the line of blanks and the empty last row.
        // What remains must exceed 8388608 / 60 = 139810, that is, fewer than 60 letters to a row.
        const int rowsOfTheLongLine = view.rowCount() - 5;
        QVERIFY(rowsOfTheLongLine > 8 * 1024 * 1024 / 60);
        // Nothing is lost in the wrapping: the whole text comes back.
        view.selectAll();
        QCOMPARE(view.selectedText(), Line1 + "\n" + QString(8 * 1024 * 1024, u'x') + "\n" + QString::fromLatin1(blanks)
                                          + "\n" + Line2 + "\n");
        // The top rows are the first record and the long line's first rows.
        QVERIFY(inkedRows(view) >= view.verticalScrollBar()->pageStep());
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        // At the bottom: the line of blanks and the last record, drawn.
        QVERIFY(inkedRows(view) >= 3);
    }

    void damagedBytesAreShownNotTrusted()
    {
        LogView view;
        view.setFont(Gui::msSansSerif(Gui::DefaultPoints));
        view.resize(281, 177);
        // The length is given because the literal contains a zero byte, at which a plain string
        // would end: 8 bytes for the first record with its CR LF and 13 for the second make 21.
        view.setRecords(CallLog::Records::split(QByteArray("\"a\0b\x81\"\r\n\"unterminated", 21)));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, LongWait));
        // The last record counts although it has neither a closing quote nor a line end.
        QCOMPARE(view.recordCount(), 2);
        QCOMPARE(inkedRows(view), 2);
        view.selectAll();
        // The zero byte and byte 81 come back as the characters of the same number. The unfinished
        // record gains a line end, so the result is 5 + 13 = 18 units long.
        QCOMPARE(view.selectedText(), QString::fromUtf16(u"a\0b\x81\nunterminated\n", 18));
    }
};

QTEST_MAIN(TestFrmCostsLog)
#include "tst_frmcostslog.moc"
