#include "foundations/currency.h"

#include <algorithm>
#include <limits>

namespace {

qint64 placeUnit(int places)
{
    qint64 unit = 1;
    for (int i = places; i < 4; ++i)
        unit *= 10;
    return unit;
}

// The magnitude rounded half away from nought to whole units of `unit`
// ten-thousandths, counted in those units; never more units than an amount
// can hold, so that what is written of the largest amounts reads back.
// Unsigned, so that the smallest amount does not wrap.
quint64 roundedUnits(qint64 count, qint64 unit)
{
    const quint64 magnitude = count < 0 ? quint64(0) - quint64(count) : quint64(count);
    const quint64 units = magnitude / quint64(unit) + (magnitude % quint64(unit) * 2 >= quint64(unit) ? 1 : 0);
    return std::min(units, quint64(std::numeric_limits<qint64>::max() / unit));
}

// The amount rounded to `decimals` places (or to as many as it has, where
// exact) and written out with the symbol.
QString written(const QString &symbol, Money amount, int decimals, bool exact)
{
    const qint64 count = amount.tenThousandths();
    int places = std::clamp(decimals, 0, 4);
    while (exact && places < 4 && count % placeUnit(places) != 0)
        ++places;
    const quint64 rounded = roundedUnits(count, placeUnit(places));
    const quint64 scale = quint64(Money::Scale / placeUnit(places));
    QString text = QString::number(rounded / scale);
    if (places > 0)
        text += u'.' + QStringLiteral("%1").arg(rounded % scale, places, 10, QLatin1Char('0'));
    return (count < 0 && rounded != 0 ? QStringLiteral("-") : QString()) + symbol + text;
}

} // namespace

QString Currency::shown(Money amount) const
{
    return written(symbol, amount, decimals, false);
}

QString Currency::exact(Money amount) const
{
    return written(symbol, amount, decimals, true);
}

QString Currency::shortForm(Money amount) const
{
    if (isPounds())
        return amount.shortForm();
    return symbol + amount.plainForm();
}

Money Currency::rounded(Money amount) const
{
    const qint64 unit = placeUnit(std::clamp(decimals, 0, 4));
    const qint64 count = qint64(roundedUnits(amount.tenThousandths(), unit)) * unit;
    return Money::fromTenThousandths(amount.tenThousandths() < 0 ? -count : count);
}

QByteArray Currency::recordText() const
{
    return symbol.toUtf8().toPercentEncoding() + '/' + QByteArray::number(decimals);
}

std::optional<Currency> Currency::fromRecordText(QByteArrayView text)
{
    const qsizetype slash = text.lastIndexOf('/');
    if (slash < 0)
        return std::nullopt;
    const QByteArrayView digits = text.sliced(slash + 1);
    int decimals = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9' || decimals > 4)
            return std::nullopt;
        decimals = decimals * 10 + (digit - '0');
    }
    const QString symbol = QString::fromUtf8(QByteArray::fromPercentEncoding(text.first(slash).toByteArray()));
    if (digits.isEmpty() || decimals > 4 || symbol.isEmpty())
        return std::nullopt;
    return Currency{symbol, decimals};
}
