// tolvane --calls on a generated log of RECORDS calls, each with its whole
// record beside it: taking each call's record, and the list written for a
// person and as JSON (to /dev/null). Times are the median of three runs.
//   bench_calls RECORDS
#include "benchsupport.h"

#include "app/commandline/callslist.h"
#include "calllog/calldetails.h"
#include "calllog/calllog.h"
#include "calllog/costssummary.h"
#include "calllog/recosting.h"
#include "tariffs/tarifffile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

// Writes the log and its details file into a temporary folder, then makes three runs over them:
// the log matched with its records, the text list, the JSON list, and the list costed again under
// each of two tariffs. A call whose record is not taken, or a listing whose status is not 0, ends
// the program with 1 before any figure is printed.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    {
        QFile log(dir.filePath(QStringLiteral("Calls.log")));
        QFile details(dir.filePath(QStringLiteral("Calls.details")));
        log.open(QIODevice::WriteOnly);
        details.open(QIODevice::WriteOnly);
        QByteArray logChunk, detailsChunk;
        const QDateTime first(QDate(2020, 1, 1), QTime(8, 0));
        for (int i = 0; i < records; ++i) {
            // Calls start 197 seconds apart and last 135, so each ends 62 seconds before the next
            // begins. The product is 64-bit because 197 times i leaves the range of a 32-bit int
            // near 10.9 million records.
            const QDateTime start = first.addSecs(qint64(i) * 197);
            CallDetails call;
            call.start = CallMoment::of(start);
            call.end = CallMoment::of(start.addSecs(135));
            call.seconds = 135;
            // 135 seconds is two and a quarter minutes, so three when a begun minute counts whole.
            call.minutesCharged = 3;
            call.cost = Money::fromTenThousandths(500 + i % 9000);
            call.startedBy = QStringLiteral("connection");
            call.endedBy = QStringLiteral("hand");
            call.interfaceName = QStringLiteral("ppp0");
            call.bytesReceived = 100000 + i;
            call.bytesSent = 50000 + i;
            // Both files get the same start and cost for a call, in the same order: the runs below
            // stop unless take() succeeds for each logged call.
            logChunk += CallLog::record(start.date(), start.time().msecsSinceStartOfDay() / 1000, call.cost);
            detailsChunk += call.line();
            // Only the log's chunk is measured, but both are written and emptied together, so
            // neither grows with the number of records.
            if (logChunk.size() > (1 << 20)) {
                log.write(std::exchange(logChunk, {}));
                details.write(std::exchange(detailsChunk, {}));
            }
        }
        // The remainder goes out here, and the end of the block closes both files, so the runs
        // read them complete.
        log.write(logChunk);
        details.write(detailsChunk);
    }
    const QDir folder(dir.path());
    std::vector<double> matched, text, json, recostRates, recostBlocks;
    // Costed again on the rates file's three bands, and on 20-second blocks
    // with a first minute, a night band and an allowance.
    const Tariff rates = Tariff::fromRates(
        {Money::fromTenThousandths(400), Money::fromTenThousandths(150), Money::fromTenThousandths(100)});
    const Tariff blocks = *TariffFile::read("[Tariff]\nUnit = 20\nFirst unit = 60\nPaid = when it begins\n"
                                            "Price = 0.58\n[Band Night]\nHours = 22:00-06:00\nPrice = 0.29\n"
                                            "[Allowance]\nMinutes = 100\n")
                               .tariff;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Made anew inside the timed part: its construction counts, and no run starts with records
        // already taken by an earlier one.
        CallDetailsOfLog byCall(folder);
        const LoggedCalls logged = readLoggedCalls(folder);
        for (const CallLog::Call &call : logged.calls)
            if (!byCall.take(call))
                return 1;
        matched.push_back(timer.nsecsElapsed() / 1e6);
        QFile null(QStringLiteral("/dev/null"));
        null.open(QIODevice::WriteOnly);
        timer.restart();
        if (writeCallsList(folder, false, null).status != 0)
            return 1;
        text.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        if (writeCallsList(folder, true, null).status != 0)
            return 1;
        json.push_back(timer.nsecsElapsed() / 1e6);
        for (auto [tariff, times] : {std::pair{&rates, &recostRates}, std::pair{&blocks, &recostBlocks}}) {
            // Each listing gets its own Recosting, made before the timer restarts so that only the
            // listing is timed.
            Recosting recosting(*tariff, {}, 1);
            timer.restart();
            if (writeCallsList(folder, false, null, &recosting).status != 0)
                return 1;
            times->push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    std::printf("%d calls: the log read and each call's record taken %.0f ms; --calls %.0f ms, --calls --json %.0f ms; "
                "--calls --tariff: the rates' bands %.0f ms, blocks of 20 s %.0f ms; peak %ld KiB\n",
                records, percentile(matched, 0.5), percentile(text, 0.5), percentile(json, 0.5),
                percentile(recostRates, 0.5), percentile(recostBlocks, 0.5), peakKiB());
    return 0;
}
