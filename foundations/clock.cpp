#include "foundations/clock.h"

#include <algorithm>
#include <ctime>

SystemClock::SystemClock()
{
    m_monotonic.start();
}

ClockReading SystemClock::now() const
{
    // Read every second while a call runs, so it goes straight to the C
    // library. Looking up the time zone means reading its file again, so it
    // is done at the first reading of each minute: a change of zone shows
    // within the minute, and summer time comes from rules already read.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const qint64 minute = ts.tv_sec / 60;
    if (minute != m_zoneCheckedMinute) {
        tzset();
        m_zoneCheckedMinute = minute;
    }
    std::tm local{};
    if (!localtime_r(&ts.tv_sec, &local))
        return {};
    // A leap second is shown as the last second of its minute.
    const int second = std::min(local.tm_sec, 59);
    return {QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
            local.tm_hour * 3600 + local.tm_min * 60 + second};
}

qint64 SystemClock::monotonicMs() const
{
    return m_monotonic.elapsed();
}
