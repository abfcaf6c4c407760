// Stop's durable append: one record written and flushed to the disk, in a
// folder on the disk given (the build folder by default), COUNT times.
//   bench_append [FOLDER] [COUNT]
#include "benchsupport.h"

#include "calllog/calllog.h"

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
        const TextFiles::WriteResult result
            = CallLog::append(QDir(dir.path()), QDate(2026, 12, 9), 36000 + i, Money::fromTenThousandths(1300 + i));
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (!result.ok) {
            std::printf("append failed: %s\n", qPrintable(result.error));
            return 1;
        }
    }
    std::printf("durable append, %d records: median %.3f ms, 99th percentile %.3f ms, worst %.3f ms\n", count,
                percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0));
    return 0;
}
