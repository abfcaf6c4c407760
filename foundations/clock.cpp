#include "foundations/clock.h"

#include <QDateTime>

SystemClock::SystemClock()
{
    m_monotonic.start();
}

ClockReading SystemClock::now() const
{
    const QDateTime now = QDateTime::currentDateTime();
    return {now.date(), now.time().msecsSinceStartOfDay() / 1000};
}

qint64 SystemClock::monotonicMs() const
{
    return m_monotonic.elapsed();
}
