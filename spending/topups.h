#pragma once

#include "calllog/calldetails.h"
#include "foundations/currency.h"
#include "foundations/disk.h"
#include "foundations/money.h"
#include "foundations/textfiles.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QList>
#include <QString>

#include <optional>

// A prepaid top-up as the user recorded it: when, how much in the currency
// of the tariff in force then, and the last day it may be spent. Kept in
// "TopUps.txt" beside the log, one line a top-up that a person can read:
//
//   added=2026-12-15T17:20:00+00:00 amount=20.00 expires=2027-06-15
//
// with " currency=%E2%82%AC/2" (the symbol percent-encoded and the
// decimals) where it is not pounds, and no "expires=" where it never does.
// Lines are only ever added, as the log's are.
struct TopUp
{
    static inline const QString FileName = QStringLiteral("TopUps.txt");

    CallMoment added;
    Money amount;
    Currency currency;
    QDate expires; // the last day it may be spent; not valid: never

    // Whether it may still be spent on `day`.
    bool spendableOn(QDate day) const { return !expires.isValid() || day <= expires; }

    // The line, with its line end.
    QByteArray line() const;
    // A line read back, or nothing where it is not one.
    static std::optional<TopUp> fromLine(QByteArrayView line);
    friend bool operator==(const TopUp &, const TopUp &) = default;
};

namespace TopUps {

struct ReadResult
{
    QList<TopUp> topUps; // in the file's order: the order they were recorded in
    qsizetype linesLeftOut = 0;
    QString error; // where the file is there but cannot be read
};
// The folder's top-ups; no file is none.
ReadResult read(const QDir &folder);

// Adds the top-up in one durable write, as a call is added to the log.
TextFiles::WriteResult append(const QDir &folder, const TopUp &topUp, Disk &disk = Disk::system());

// An amount as the user writes it for a top-up in `currency`: a number
// above nought with at most the currency's decimals ("20", "20.00",
// "€20"); nothing, with `why`, where it is not one.
std::optional<Money> amountFrom(const QString &text, const Currency &currency, QString *why);

} // namespace TopUps
