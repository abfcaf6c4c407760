#include "foundations/clock.h"

#include <ctime>

QDateTime SystemClock::now() const
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

qint64 SystemClock::elapsedMs() const
{
    // QElapsedTimer's monotonic clock stops while the machine is suspended;
    // the boot-time clock goes on counting, as a call that stays up does.
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}
