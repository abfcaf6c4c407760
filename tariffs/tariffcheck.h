#pragma once

#include "tariffs/tarifffile.h"

#include <QDate>
#include <QString>

// What --check-tariff says: a tariff as Tolvane understands it, in words,
// with what a few calls cost on it; or each mistake of a file with its line.
namespace TariffCheck {

// The calls costed begin on the first Wednesday and Saturday on or after
// `examplesFrom` (the day the check is made), and on the first day of each
// later set of rules.
QString described(const Tariff &tariff, QDate examplesFrom, const Holidays &holidays);

// "Tariff.ini:12: Hours "8-18" are not hours of the form 08:00-18:00", one a line.
QString mistakes(const QString &shownName, const QList<TariffFile::Mistake> &mistakes);

// A span of seconds as h:mm:ss ("0:00:21", "1:00:00").
QString lengthText(qint64 seconds);

} // namespace TariffCheck
