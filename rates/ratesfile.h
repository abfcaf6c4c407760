#pragma once

#include "foundations/money.h"
#include "foundations/textfiles.h"
#include "rates/rates.h"

#include <QDir>

class QIODevice;

// The rates file: the standard, evening and weekend rate in pounds per
// minute, one per line. The reader takes three number fields separated by
// commas or line ends and never looks past the third; a file whose every
// line is one number with a decimal comma ("0,04") is read as meant, never
// as two fields. The writer replaces the file whole or not at all.
namespace RatesFile {

inline const QString FileName = QStringLiteral("PhoneRates.Txt");

struct ReadResult
{
    // Rates read before anything went wrong, in file order; the others are 0.
    Rates rates;
    int fieldsRead = 0;
    bool complete() const { return fieldsRead == 3; }
    // Where the file is not read whole: which line, and why ("line 2: ...").
    QString problem;
};

// Reads from the device only as far as the third field.
ReadResult parse(QIODevice &device);
ReadResult read(const QDir &appFolder);

QByteArray format(const Rates &rates);
// Replaces the file whole, or leaves it as it was.
TextFiles::WriteResult write(const QDir &appFolder, const Rates &rates, Disk &disk = Disk::system());

} // namespace RatesFile
