// Stop's durable append (one record written and flushed to the disk) and
// the replacement of the running call's record at each charged minute, in a
// folder on the disk given (the build folder by default), COUNT times each.
//   bench_append [FOLDER] [COUNT]
#include "benchsupport.h"

#include "calllog/calllog.h"
#include "calllog/pendingcalls.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const int count = argc > 2 ? atoi(argv[2]) : 1000;
    QTemporaryDir dir(base + QStringLiteral("/bench-append-XXXXXX"));
    std::vector<double> ms;
    ms.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        const TextFiles::WriteResult result = CallLog::append(
            QDir(dir.path()), {{QDate(2026, 12, 9), 36000 + i, Money::fromTenThousandths(1300 + i), {}}});
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (!result.ok) {
            std::printf("append failed: %s\n", qPrintable(result.error));
            return 1;
        }
    }
    std::printf("durable append, %d records: median %.3f ms, 99th percentile %.3f ms, worst %.3f ms\n", count,
                percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0));

    // Stop's whole path: the call's record appended after the pending file
    // is checked, then the file removed.
    ms.clear();
    PendingCalls pending{QDir(dir.path())};
    for (int i = 0; i < count; ++i) {
        const CallLog::Call call{QDate(2026, 12, 10), 36000 + i, Money::fromTenThousandths(1300 + i), {}};
        pending.keepRunning(call);
        QElapsedTimer timer;
        timer.start();
        const PendingCalls::Logged logged = pending.log(call);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (!logged.result.ok) {
            std::printf("logging failed: %s\n", qPrintable(logged.result.error));
            return 1;
        }
    }
    std::printf("Stop's logging with the running call's record, %d calls: median %.3f ms, 99th percentile %.3f ms, "
                "worst %.3f ms\n",
                count, percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0));

    ms.clear();
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        const TextFiles::WriteResult kept = pending.keepRunning(
            CallLog::Call{QDate(2026, 12, 11), 36000, Money::fromTenThousandths(500 + 400 * i), {}});
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (!kept.ok) {
            std::printf("keeping the running call failed: %s\n", qPrintable(kept.error));
            return 1;
        }
    }
    std::printf("the running call's record replaced, %d minutes: median %.3f ms, 99th percentile %.3f ms, "
                "worst %.3f ms\n",
                count, percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0));
    return 0;
}
