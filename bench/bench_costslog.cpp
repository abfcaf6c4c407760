// Times Options > Display Log on a generated call log: from the menu command
// to the Costs Log window shown and painted, and the process's peak memory.
// Run one size per process so that the peak belongs to that size alone:
//   bench_costslog RECORDS          the program's Costs Log window
//   bench_costslog RECORDS plain    the same text put in a QPlainTextEdit
#include "benchsupport.h"

#include "app/faces/frmtolvane.h"
#include "calllog/calllog.h"
#include "calllog/frmcostslog.h"
#include "calllog/logview.h"
#include "foundations/clock.h"
#include "foundations/messageboxes.h"
#include "foundations/ui.h"
#include "metering/startupreport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

void writeLog(const QString &path, int records)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk;
    QDate date(1999, 1, 1);
    for (int i = 0; i < records; ++i) {
        chunk += CallLog::record(date.addDays(i / 40), (i * 977) % 86400, Money::fromTenThousandths(500 + i % 9000));
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Gui::setUpApplication();
    const int records = argc > 1 ? atoi(argv[1]) : 1000;
    const bool plain = argc > 2 && QByteArray(argv[2]) == "plain";

    QTemporaryDir dir;
    writeRatesFile(dir.path());
    writeLog(dir.filePath(QStringLiteral("Calls.log")), records);
    // Read the file once so every run starts from the page cache.
    {
        QFile warm(dir.filePath(QStringLiteral("Calls.log")));
        warm.open(QIODevice::ReadOnly);
        warm.readAll();
    }

    SystemClock clock;
    SilentBoxes boxes;
    CallSession session(clock, QDir(dir.path()));
    frmTolvane main(session, boxes);
    main.startUp(StartUpReport::begin(session), false);
    main.show();
    (void)QTest::qWaitForWindowExposed(&main);
    QCoreApplication::processEvents();
    const long baseKiB = peakKiB();

    QElapsedTimer timer;
    timer.start();
    QWidget *shown = nullptr;
    if (plain) {
        main.hide();
        auto *edit = new QPlainTextEdit;
        edit->setReadOnly(true);
        edit->resize(281, 177);
        const CallLog::ReadResult read = CallLog::read(QDir(dir.path()));
        edit->setPlainText(read.records.joined());
        edit->show();
        shown = edit;
    } else {
        main.mnuOptionsDisplayLog->trigger();
        shown = main.findChild<frmCostsLog *>();
    }
    const qint64 created = timer.nsecsElapsed() / 1000;
    (void)QTest::qWaitForWindowExposed(shown);
    const qint64 exposed = timer.nsecsElapsed() / 1000;
    shown->repaint();
    const qint64 ms = timer.nsecsElapsed() / 1000;
    if (qEnvironmentVariableIsSet("TOLVANE_BENCH_PHASES"))
        std::printf("created %.1f ms, exposed %.1f ms\n", created / 1000.0, exposed / 1000.0);
    std::printf("%-6s %9d records  %8.1f ms  peak %6ld MiB (before opening %ld MiB)\n", plain ? "plain" : "Tolvane",
                records, ms / 1000.0, peakKiB() / 1024, baseKiB / 1024);
    return 0;
}
