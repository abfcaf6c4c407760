#pragma once

#include "foundations/messageboxes.h"

#include <QFile>

#include <algorithm>
#include <vector>

// Message boxes that nobody answers: benchmarks measure, they do not ask.
class SilentBoxes final : public MessageBoxes
{
public:
    void tell(QWidget *, const QString &, const QString &, Icon, const QString &, QObject *,
              std::function<void()>) override
    {
    }
    void ask(QWidget *, const QString &, const QString &, Icon, Answer, QObject *, std::function<void(Answer)>) override
    {
    }
    QStringList closeAll() override { return {}; }
};

// The process's peak resident memory so far, in KiB.
inline long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// A rates file of 4p, 1.5p and 1p a minute in the folder.
inline void writeRatesFile(const QString &folder)
{
    QFile rates(folder + QStringLiteral("/PhoneRates.Txt"));
    if (rates.open(QIODevice::WriteOnly))
        rates.write("0.04\r\n0.015\r\n0.01\r\n");
}

inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5))];
}
