#pragma once

#include "tariffs/tariff.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>

#include <optional>

// A tariff of the user's own, written by hand in "Tariff.ini" beside the
// rates file (UTF-8, ';' or '#' beginning a comment):
//
//   [Tariff]
//   Name = Handset data
//   Currency = US$
//   Unit = 20
//   Paid = when it begins
//   Price = 0.58
//
//   [Band Evening]
//   Days = Mon-Fri, Holidays
//   Hours = 18:00-08:00
//   Price = 0.29
//
// "[Tariff from 2027-01-01]" begins rules that take over from that date,
// the same as those before but for what the sections after it say. The
// whole form is in the README. A file with a mistake is never used in part:
// each mistake is given with its line.
namespace TariffFile {

inline const QString FileName = QStringLiteral("Tariff.ini");
// Larger than any tariff a person writes.
constexpr qsizetype LargestFile = 1024 * 1024;

struct Mistake
{
    int line = 0; // 0: the file as a whole
    QString text;
    friend bool operator==(const Mistake &, const Mistake &) = default;
};

struct Reading
{
    std::optional<Tariff> tariff;
    QList<Mistake> mistakes;
};

Reading read(const QByteArray &text);

// The file at a path: where it cannot be read, one mistake says so.
Reading readFile(const QString &path);

// The currency of the tariff in force in a folder: that of the user's own
// tariff there where it can be used, or pounds.
Currency currencyIn(const QDir &folder);

// A size as a tariff writes it: "512 KB", "0.5 MB", "10 kB", "1 MiB", "700".
std::optional<qint64> bytesFrom(QStringView text);

// A size written back the way a person reads it: "500 kB", "1.5 MB", "700 bytes".
QString bytesText(qint64 bytes);

} // namespace TariffFile
