#pragma once

#include "foundations/money.h"

#include <QByteArray>
#include <QString>

#include <optional>

// How amounts are written: a symbol before the number and the decimals
// shown ("£0.05", "US$1.73", "€0.490" with three). Pounds with two decimals
// are the default; a call is kept in the currency its tariff was in.
struct Currency
{
    QString symbol = QStringLiteral("£");
    int decimals = 2;

    bool isPounds() const { return symbol.size() == 1 && symbol.front() == u'£'; }
    // Rounded half away from nought to the decimals shown, with the symbol: "£0.13".
    QString shown(Money amount) const;
    // Every decimal the amount has (at least those shown): "£0.0125".
    QString exact(Money amount) const;
    // As few decimals as the amount needs, as the main window shows it: "£0.1", "€2".
    QString shortForm(Money amount) const;
    // The amount as shown(), as an amount: what the log keeps of a cost.
    Money rounded(Money amount) const;
    // As a record beside the log keeps it: the symbol percent-encoded, a
    // slash and the decimals ("%E2%82%AC/2"); and read back, or nothing
    // where it is not one.
    QByteArray recordText() const;
    static std::optional<Currency> fromRecordText(QByteArrayView text);
    friend bool operator==(const Currency &, const Currency &) = default;
};
Q_DECLARE_TYPEINFO(Currency, Q_RELOCATABLE_TYPE);
