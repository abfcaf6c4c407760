// The Costs Summary on a generated log of RECORDS calls: reading the log
// as amounts, the totals, and Options > Costs Summary until the window is
// shown and painted, then again with every call's whole record beside the
// log; and the CSV export. Times are the median of five runs.
//   bench_summary RECORDS [FIRSTDAY]   (the bill's first day of the month, 1 by default)
#include "benchsupport.h"

#include "app/faces/frmtolvane.h"
#include "calllog/calldetails.h"
#include "calllog/callscsv.h"
#include "calllog/costssummary.h"
#include "calllog/frmcostssummary.h"
#include "foundations/clock.h"
#include "foundations/ui.h"
#include "metering/startupreport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

// Times the reading, the totals and the CSV directly, with no window involved, then builds the
// main window once and opens the summary through its menu command, five times without the details
// file and five times with it. The order matters: settings, rates and log are in the folder before
// the session is made on it, and the details file keeps another name until the first five openings
// are done.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Gui::setUpApplication();
    const int records = argc > 1 ? atoi(argv[1]) : 1000000;
    const int firstDay = argc > 2 ? atoi(argv[2]) : 1;
    QTemporaryDir dir;
    writeRatesFile(dir.path());
    {
        // The first day reaches the window through this file and CostsSummary::of() as an
        // argument, so both are given the same bill.
        QFile settings(dir.filePath(QStringLiteral("Tolvane.ini")));
        settings.open(QIODevice::WriteOnly);
        settings.write("[Bill]\nFirstDay=" + QByteArray::number(firstDay) + "\n");
    }
    // The records are put beside the log once the window has been timed without them.
    const QString detailsLater = dir.filePath(QStringLiteral("details"));
    {
        QFile file(dir.filePath(QStringLiteral("Calls.log")));
        QFile details(detailsLater);
        file.open(QIODevice::WriteOnly);
        details.open(QIODevice::WriteOnly);
        QByteArray chunk, detailsChunk;
        const QDate last = QDate::currentDate();
        for (int i = 0; i < records; ++i) {
            CallDetails call;
            // Division drops the fraction, so the last 299 records fall on today and the earlier
            // ones 300 to a day; with 1000000 records the first lies 3333 days back. Times step by
            // 977 seconds and wrap at midnight: record 100 gives 97700, which becomes 11300, or
            // 03:08:20. Within a day the calls are therefore not in order of time.
            call.start = {last.addDays(-(records - i) / 300), (i * 977) % 86400, 0};
            // The end is held to the last second of the day so that it keeps the start's date: a
            // call begun at 86350 lasts 49 seconds, not 135.
            call.end = {call.start.date, std::min(call.start.timeOfDay + 135, 86399), 0};
            call.seconds = call.end.timeOfDay - call.start.timeOfDay;
            call.minutesCharged = 2;
            call.cost = Money::fromTenThousandths(500 + i % 9000);
            call.startedBy = call.endedBy = QStringLiteral("hand");
            chunk += CallLog::record(call.start.date, call.start.timeOfDay, call.cost);
            detailsChunk += call.line();
            if (chunk.size() > (1 << 20)) {
                file.write(std::exchange(chunk, {}));
                details.write(std::exchange(detailsChunk, {}));
            }
        }
        file.write(chunk);
        details.write(detailsChunk);
    }
    std::vector<double> read, totals, window, csv;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const LoggedCalls logged = readLoggedCalls(QDir(dir.path()));
        read.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        const CostsSummary summary = CostsSummary::of(logged.calls, QDate::currentDate(), firstDay);
        totals.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        const QByteArray bytes = CallsCsv::format(logged.calls);
        csv.push_back(timer.nsecsElapsed() / 1e6);
        // Checked outside the timed parts: a log read short would make the times meaningless.
        if (summary.all.calls != records || bytes.isEmpty())
            return 1;
    }
    SystemClock clock;
    SilentBoxes boxes;
    CallSession session(clock, QDir(dir.path()));
    frmTolvane main(session, boxes);
    main.startUp(StartUpReport::begin(session), false);
    main.show();
    // The main window is on screen before the timing begins, so its own first showing is not
    // counted.
    if (!QTest::qWaitForWindowExposed(&main))
        return 1;
    auto timeTheWindow = [&main](std::vector<double> &times) {
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            main.mnuCostsSummary->trigger();
            auto *summary = main.findChild<frmCostsSummary *>();
            // repaint() paints at once instead of queuing an update, so the painting falls inside
            // the measured time.
            summary->repaint();
            times.push_back(timer.nsecsElapsed() / 1e6);
            summary->close();
            // No event loop runs between openings, so a deletion left for later is carried out
            // here; otherwise findChild() could return the window of the run before.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    timeTheWindow(window);
    std::vector<double> windowWithRecords;
    // A rename within the folder puts the records in place without writing them again, and the
    // same main window then serves the second series.
    if (!QFile::rename(detailsLater, dir.filePath(CallDetails::FileName)))
        return 1;
    timeTheWindow(windowWithRecords);
    std::printf("%d records: read as amounts %.1f ms, totals %.1f ms, Costs Summary shown and painted %.1f ms "
                "(%.1f ms with every call's whole record), CSV made %.1f ms; peak %ld KiB\n",
                records, percentile(read, 0.5), percentile(totals, 0.5), percentile(window, 0.5),
                percentile(windowWithRecords, 0.5), percentile(csv, 0.5), peakKiB());
    return 0;
}
