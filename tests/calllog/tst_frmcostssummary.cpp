#include "calllog/callscsv.h"
#include "calllog/frmcostssummary.h"
#include "foundations/ui.h"
#include "mainwindowfixture.h"
#include "spending/frmtopup.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

QByteArray line(const char *date, const char *cost)
{
    return QByteArray("\"") + date + "      -      10:00:00      -      \xA3" + cost + "\"\r\n";
}

// Calls over several months, one line that is not a call.
const QByteArray Log = line("15/12/2025", "3.00") + line("30/11/2026", "1.00") + line("01/12/2026", "0.50")
                       + "\"damaged line\"\r\n" + line("09/12/2026", "0.13") + line("02/01/2026", "0.07");

frmCostsSummary *openSummary(MainWindowFixture &f)
{
    frmTolvane &w = f.open();
    w.show();
    w.mnuCostsSummary->trigger();
    return w.findChild<frmCostsSummary *>();
}

} // namespace

class TestFrmCostsSummary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Gui::setUpApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void showsTheLogsTotals()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), Log);
        // One call has its whole record, with its length: 6:12:15.
        f.folder.write(QStringLiteral("Calls.details"),
                       "start=2026-12-09T10:00:00+00:00 end=2026-12-09T16:12:15+00:00 seconds=22335 minutes=372 "
                       "cost=0.13\r\n");
        f.clock.set(QDate(2026, 12, 10), 12, 0, 0);
        frmCostsSummary *summary = openSummary(f);
        QVERIFY(summary);
        QVERIFY(summary->isVisible());
        QVERIFY(f.window->isVisible()); // the main window stays as it is
        QCOMPARE(summary->windowTitle(), QStringLiteral("Costs Summary"));
        QCOMPARE(summary->lblThisMonth->text(),
                 QStringLiteral("£0.63 (2 calls), 6 h 12 min online, 1 call of unknown length"));
        QCOMPARE(summary->lblEstimate->text(), QStringLiteral("£1.95"));
        QCOMPARE(summary->lblLastMonth->text(),
                 QStringLiteral("£1.00 (1 call), 0 min online, 1 call of unknown length"));
        QCOMPARE(summary->lblThisYear->text(),
                 QStringLiteral("£1.70 (4 calls), 6 h 12 min online, 3 calls of unknown length"));
        QCOMPARE(summary->lblAll->text(),
                 QStringLiteral("£4.70 (5 calls), 6 h 12 min online, 4 calls of unknown length"));
        QVERIFY(summary->lblUnreadable->isVisibleTo(summary));
        QCOMPARE(summary->lblUnreadable->text(), QStringLiteral("1 line of the log is not a call and is left out."));
        QVERIFY(!summary->lblRunning->isVisibleTo(summary));
        // Twelve bars, January to December 2026; December 2025 is a year back.
        QCOMPARE(summary->chart->bars().size(), 12);
        QStringList heard;
        for (QWidget *bar : summary->chart->bars())
            heard << QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name);
        QCOMPARE(heard.first(), QStringLiteral("January 2026: £0.07 (1 call)"));
        QCOMPARE(heard[1], QStringLiteral("February 2026: £0.00 (0 calls)"));
        QCOMPARE(heard[10], QStringLiteral("November 2026: £1.00 (1 call)"));
        QCOMPARE(heard.last(), QStringLiteral("December 2026: £0.63 (2 calls)"));
        // The bars are drawn in proportion: November's is the tallest.
        QCOMPARE(summary->chart->bars()[10]->height(),
                 std::max_element(summary->chart->bars().begin(), summary->chart->bars().end(),
                                  [](QWidget *a, QWidget *b) { return a->height() < b->height(); })[0]
                     ->height());
        QVERIFY(summary->chart->bars()[11]->height() < summary->chart->bars()[10]->height());
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")), Log); // the log is never written
    }

    // Where the bill starts on the 15th, the Costs Summary on 20 December
    // counts the 15th's call in this month and the 14th's in the last, and
    // names each month by its dates; the chart's bars are bill months too.
    void theBillsOwnMonth()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Tolvane.ini"), "[Bill]\nFirstDay=15\n");
        f.folder.write(QStringLiteral("Calls.log"), line("14/12/2026", "0.13") + line("15/12/2026", "0.09"));
        f.clock.set(QDate(2026, 12, 20), 12, 0, 0);
        frmCostsSummary *summary = openSummary(f);
        QCOMPARE(summary->lblThisMonth->text(),
                 QStringLiteral("£0.09 (1 call), 0 min online, 1 call of unknown length"));
        QCOMPARE(summary->lblLastMonth->text(),
                 QStringLiteral("£0.13 (1 call), 0 min online, 1 call of unknown length"));
        QCOMPARE(summary->lblEstimate->text(), QStringLiteral("£0.47"));
        auto captionOf = [summary](QWidget *field) {
            for (QLabel *label : summary->findChildren<QLabel *>())
                if (label->buddy() == field)
                    return label->text();
            return QString();
        };
        QCOMPARE(captionOf(summary->lblThisMonth), QStringLiteral("15 Dec 2026 \u2013 14 Jan 2027 so far:"));
        QCOMPARE(captionOf(summary->lblEstimate), QStringLiteral("Estimate to 14 Jan 2027:"));
        QCOMPARE(captionOf(summary->lblLastMonth), QStringLiteral("15 Nov \u2013 14 Dec 2026:"));
        const QList<QWidget *> &bars = summary->chart->bars();
        QCOMPARE(QAccessible::queryAccessibleInterface(bars.last())->text(QAccessible::Name),
                 QStringLiteral("15 Dec 2026 \u2013 14 Jan 2027: £0.09 (1 call)"));
        // Under each bar, the day its month begins: "15 Nov" is 15 November to 14 December.
        QCOMPARE(CostsChart::barLabel(BillPeriod::containing(QDate(2026, 12, 14), 15)), QStringLiteral("15 Nov"));
        QCOMPARE(CostsChart::barLabel(BillPeriod::containing(QDate(2026, 12, 14), 1)), QStringLiteral("Dec"));
        QCOMPARE(QAccessible::queryAccessibleInterface(bars[10])->text(QAccessible::Name),
                 QStringLiteral("15 Nov \u2013 14 Dec 2026: £0.13 (1 call)"));
        QCOMPARE(QAccessible::queryAccessibleInterface(bars.first())->text(QAccessible::Name),
                 QStringLiteral("15 Jan \u2013 14 Feb 2026: £0.00 (0 calls)"));
    }

    void oneWindowThatShowsTheRunningCallApart()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), Log);
        f.clock.set(QDate(2026, 12, 10), 12, 0, 0);
        frmTolvane &w = f.open();
        w.show();
        f.start();
        f.run(60);
        w.mnuCostsSummary->trigger();
        w.mnuCostsSummary->trigger();
        QCOMPARE(w.findChildren<frmCostsSummary *>().size(), 1);
        frmCostsSummary *summary = w.findChild<frmCostsSummary *>();
        QVERIFY(summary->lblRunning->isVisibleTo(summary));
        QCOMPARE(summary->lblRunning->text(), QStringLiteral("£0.09"));
        QCOMPARE(summary->lblThisMonth->text(),
                 QStringLiteral("£0.63 (2 calls), 0 min online, 2 calls of unknown length"));
        // The running call counts as spent in the estimate: £0.72 in 10 days of 31.
        QCOMPARE(summary->lblEstimate->text(), QStringLiteral("£2.23"));
        f.run(60);
        QCOMPARE(summary->lblRunning->text(), QStringLiteral("£0.13"));
        QCOMPARE(summary->lblEstimate->text(), QStringLiteral("£2.36"));
        w.session().stop();
        QVERIFY(!summary->lblRunning->isVisibleTo(summary));
        QCOMPARE(summary->lblThisMonth->text(),
                 QStringLiteral("£0.76 (3 calls), 2 min online, 2 calls of unknown length"));
        QCOMPARE(summary->lblEstimate->text(), QStringLiteral("£2.36"));
        QVERIFY(w.session().meter().cost() == pounds("0.13"));
    }

    void theLimitIsKeptBesideTheLog()
    {
        MainWindowFixture f;
        frmCostsSummary *summary = openSummary(f);
        QCOMPARE(summary->txtLimit->text(), QString());
        summary->txtLimit->setFocus();
        QTest::keyClicks(summary->txtLimit, QStringLiteral("12,5"));
        QCOMPARE(summary->txtLimit->text(), QStringLiteral("12.5"));
        // Enter in the box takes the limit, and does nothing besides: no
        // button of the window is pressed by it.
        QTest::keyClick(summary->txtLimit, Qt::Key_Return);
        QVERIFY(f.folder.read(QStringLiteral("Tolvane.ini")).contains("MonthlyLimit=12.5"));
        QVERIFY(!summary->findChild<QFileDialog *>(QStringLiteral("exportDialog")));
        QVERIFY(summary->isVisible());
        summary->close();
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->findChild<frmCostsSummary *>(), LongWait);
        f.window->mnuCostsSummary->trigger();
        summary = f.window->findChild<frmCostsSummary *>();
        // Shown as money, to the penny.
        QCOMPARE(summary->txtLimit->text(), QStringLiteral("12.50"));
        summary->txtLimit->clear();
        emit summary->txtLimit->editingFinished();
        QVERIFY(!f.folder.read(QStringLiteral("Tolvane.ini")).contains("MonthlyLimit"));
    }

    // How much of the limit is spent, as --summary says it, the running
    // call counted as spent.
    void howMuchOfTheLimitIsSpent()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), Log); // £0.63 this month
        f.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=0.60\n");
        frmCostsSummary *summary = openSummary(f);
        QCOMPARE(summary->lblLimitSpent->text(), QStringLiteral("105 % of it spent"));
        f.start();
        f.window->mnuCostsSummary->trigger();
        QCOMPARE(summary->lblLimitSpent->text(), QStringLiteral("113 % of it spent"));
        summary->txtLimit->setText(QString());
        emit summary->txtLimit->editingFinished();
        QVERIFY(summary->lblLimitSpent->isHidden());
    }

    // Each limit with what is used, what is left and the pace a day, the
    // running call included; none shown where none is set.
    void eachLimitWithItsPace()
    {
        MainWindowFixture f;
        f.clock.set(QDate(2026, 12, 20), 10, 0, 0);
        f.folder.write(QStringLiteral("Calls.log"), Log); // £0.63 this month
        frmCostsSummary *summary = openSummary(f);
        QVERIFY(summary->lblLimits->isHidden());
        summary->close();
        f.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=2\n[Limits]\nMinutes=60\n");
        summary = openSummary(f);
        QVERIFY(summary->lblLimits->isVisible());
        QCOMPARE(summary->lblLimits->text(),
                 QStringLiteral("Money: £2.00 a month, £0.63 used (31 %), £1.37 left: £0.11 a day for the 12 days "
                                "left\nMinutes online: 60 minutes a month, 0 minutes used (0 %), 60 minutes left: 5 "
                                "minutes a day for the 12 days left"));
        f.start();
        f.run(120);
        QVERIFY2(summary->lblLimits->text().endsWith(QStringLiteral(
                     "Minutes online: 60 minutes a month, 2 minutes used (3 %), 58 minutes left: 4 minutes a day for "
                     "the 12 days left")),
                 qPrintable(summary->lblLimits->text()));
        f.session->stop();
        QVERIFY(summary->lblLimits->text().contains(QStringLiteral("2 minutes used (3 %)")));
    }

    // A top-up typed in the window is recorded through the session and
    // shown at once with what was spent from it; one that is no amount is
    // said in the dialog, and nothing is recorded.
    void aTopUpTypedAndTheBalanceShown()
    {
        MainWindowFixture f;
        f.clock.set(QDate(2026, 12, 20), 10, 0, 0);
        frmCostsSummary *summary = openSummary(f);
        QVERIFY(summary->lblBalance->isHidden());
        QVERIFY(summary->cmdTopUp->isVisible());
        summary->cmdTopUp->click();
        auto *dialog = summary->findChild<frmTopUp *>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->dtpExpires->date(), QDate(2027, 6, 20));
        dialog->txtAmount->setText(QStringLiteral("5.555"));
        dialog->buttons->button(QDialogButtonBox::Ok)->click();
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->lblWhy->text().startsWith(QStringLiteral("'5.555' is not an amount")));
        QVERIFY(!f.folder.exists(QStringLiteral("TopUps.txt")));
        dialog->txtAmount->setText(QStringLiteral("2"));
        dialog->dtpExpires->setDate(QDate(2027, 1, 31));
        dialog->buttons->button(QDialogButtonBox::Ok)->click();
        QVERIFY(summary->lblBalance->isVisible());
        QCOMPARE(summary->lblBalance->text(),
                 QStringLiteral("Prepaid balance: £2.00 left (£2.00 of it to be spent by 31 Jan 2027)\n    £2.00 "
                                "topped up on 20 Dec 2026, to be spent by 31 Jan 2027: £0.00 spent, £2.00 left"));
        // The running call is taken from it as it is charged (a Sunday: £0.01 a minute).
        f.start();
        f.run(120);
        QVERIFY2(summary->lblBalance->text().startsWith(QStringLiteral("Prepaid balance: £1.93 left")),
                 qPrintable(summary->lblBalance->text()));
        f.session->stop();
        QVERIFY(summary->lblBalance->text().contains(QStringLiteral("£0.07 spent, £1.93 left")));
    }

    // On a tariff in another currency the limit, and how much of it is
    // spent, are in that currency; the calls in pounds are shown apart.
    void theLimitIsInTheCurrencyOfTheTariffInForce()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), Log
                                                        + "\"10/12/2026      -      10:00:00      -      \x80"
                                                          "0.80\"\r\n");
        f.folder.write(QStringLiteral("Tariff.ini"), "[Tariff]\nCurrency = \xe2\x82\xac\nPrice = 0.20\n");
        f.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=1\n");
        frmCostsSummary *summary = openSummary(f);
        QVERIFY(summary->lblThisMonth->text().startsWith(QStringLiteral("£0.63 (2 calls); €0.80 (1 call)")));
        QCOMPARE(summary->lblLimitSpent->text(), QStringLiteral("80 % of it spent"));
        QLabel *caption = nullptr;
        for (QLabel *label : summary->findChildren<QLabel *>())
            if (label->buddy() == summary->txtLimit)
                caption = label;
        QVERIFY(caption);
        QCOMPARE(caption->text(), QStringLiteral("Monthly &limit: €"));
    }

    // A limit in the settings that is not money is shown as written, to be
    // put right; whatever the user puts in its place is saved, none
    // included, and then it is no longer told at the start.
    void aWrongLimitIsShownToBePutRight_data()
    {
        QTest::addColumn<QString>("entered"); // "-": left as it is
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("left as it is") << "-" << QByteArray("[General]\nMonthlyLimit=abc\n");
        QTest::newRow("put right") << "25" << QByteArray("[General]\nMonthlyLimit=25\n");
        QTest::newRow("none") << "" << QByteArray("[General]\n");
    }
    void aWrongLimitIsShownToBePutRight()
    {
        QFETCH(QString, entered);
        QFETCH(QByteArray, saved);
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=abc\n");
        frmCostsSummary *summary = openSummary(f);
        QCOMPARE(summary->txtLimit->text(), QStringLiteral("abc"));
        if (entered != QLatin1String("-"))
            summary->txtLimit->setText(entered);
        emit summary->txtLimit->editingFinished();
        QVERIFY2(f.folder.read(QStringLiteral("Tolvane.ini")).startsWith(saved),
                 f.folder.read(QStringLiteral("Tolvane.ini")).constData());
        QCOMPARE(f.window->session().settingsProblems().isEmpty(), entered != QLatin1String("-"));
    }

    // The limit as money: to the penny, and exact where it holds a fraction
    // of one, so that leaving the box as it is changes nothing.
    void theLimitIsShownAsMoney_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0.2") << QByteArray("0.2") << "0.20";
        QTest::newRow("12") << QByteArray("12") << "12.00";
        QTest::newRow("0.1125") << QByteArray("0.1125") << "0.1125";
    }
    void theLimitIsShownAsMoney()
    {
        QFETCH(QByteArray, written);
        QFETCH(QString, shown);
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=" + written + "\n");
        frmCostsSummary *summary = openSummary(f);
        QCOMPARE(summary->txtLimit->text(), shown);
        emit summary->txtLimit->editingFinished();
        QCOMPARE(f.folder.read(QStringLiteral("Tolvane.ini")), "[General]\nMonthlyLimit=" + written + "\n");
    }

    void exportsTheWholeLog()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), Log);
        frmCostsSummary *summary = openSummary(f);
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("calls.csv"));
        emit summary->exportChosen(path);
        QCOMPARE(f.boxes.shown.size(), 1);
        QCOMPARE(f.boxes.shown[0].text, QStringLiteral("5 calls were written to '%1'.\r\n1 line of the log is "
                                                       "not a call and is left out.")
                                            .arg(path));
        QCOMPARE(f.boxes.shown[0].icon, MessageBoxes::Icon::Information);
        f.boxes.shown.clear();
        QFile csv(path);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll(), CallsCsv::header()
                                    + "2025-12-15,10:00:00,3.00,,,,,,,,,\r\n"
                                      "2026-11-30,10:00:00,1.00,,,,,,,,,\r\n"
                                      "2026-12-01,10:00:00,0.50,,,,,,,,,\r\n"
                                      "2026-12-09,10:00:00,0.13,,,,,,,,,\r\n"
                                      "2026-01-02,10:00:00,0.07,,,,,,,,,\r\n");
        emit summary->exportChosen(out.filePath(QStringLiteral("no/such/folder/calls.csv")));
        QCOMPARE(f.boxes.shown.size(), 1);
        QCOMPARE(f.boxes.shown[0].icon, MessageBoxes::Icon::Error);
        // The one writer of CSV files replaces a file only whole: the old
        // file stays as it was where the new one cannot be written.
        emit summary->exportChosen(f.folder.path(QStringLiteral("Calls.log")));
        QCOMPARE(f.boxes.shown.size(), 2);
        QVERIFY(f.boxes.shown[1].text.contains(QStringLiteral("Calls.log")));
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")), Log);
    }
};

QTEST_MAIN(TestFrmCostsSummary)
#include "tst_frmcostssummary.moc"
