// The Costs Summary on a generated log of RECORDS calls: reading the log
// as amounts, the totals, and Options > Costs Summary until the window is
// shown and painted; and the CSV export. Times are the median of five runs.
//   bench_summary RECORDS [FIRSTDAY]   (the bill's first day of the month, 1 by default)
#include "benchsupport.h"

#include "app/faces/frmtolvane.h"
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

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Gui::setUpApplication();
    const int records = argc > 1 ? atoi(argv[1]) : 1000000;
    const int firstDay = argc > 2 ? atoi(argv[2]) : 1;
    QTemporaryDir dir;
    writeRatesFile(dir.path());
    {
        QFile settings(dir.filePath(QStringLiteral("Tolvane.ini")));
        settings.open(QIODevice::WriteOnly);
        settings.write("[Bill]\nFirstDay=" + QByteArray::number(firstDay) + "\n");
    }
    {
        QFile file(dir.filePath(QStringLiteral("Calls.log")));
        file.open(QIODevice::WriteOnly);
        QByteArray chunk;
        const QDate last = QDate::currentDate();
        for (int i = 0; i < records; ++i) {
            chunk += CallLog::record(last.addDays(-(records - i) / 300), (i * 977) % 86400,
                                     Money::fromTenThousandths(500 + i % 9000));
            if (chunk.size() > (1 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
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
        if (summary.all.calls != records || bytes.isEmpty())
            return 1;
    }
    SystemClock clock;
    SilentBoxes boxes;
    CallSession session(clock, QDir(dir.path()));
    frmTolvane main(session, boxes);
    main.startUp(StartUpReport::begin(session), false);
    main.show();
    if (!QTest::qWaitForWindowExposed(&main))
        return 1;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        main.mnuCostsSummary->trigger();
        auto *summary = main.findChild<frmCostsSummary *>();
        summary->repaint();
        window.push_back(timer.nsecsElapsed() / 1e6);
        summary->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf("%d records: read as amounts %.1f ms, totals %.1f ms, Costs Summary shown and painted %.1f ms, "
                "CSV made %.1f ms; peak %ld KiB\n",
                records, percentile(read, 0.5), percentile(totals, 0.5), percentile(window, 0.5), percentile(csv, 0.5),
                peakKiB());
    return 0;
}
