#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <optional>

// An amount of pounds sterling held exactly as a signed 64-bit count of
// ten-thousandths. Arithmetic never wraps: a result outside the range is
// reported to the caller, who decides what the user is told.
class Money
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromTenThousandths(qint64 count) { return Money(count); }

    constexpr qint64 tenThousandths() const { return m_count; }
    constexpr bool isZero() const { return m_count == 0; }

    // Exact sum, or nothing when it leaves the range.
    std::optional<Money> plus(Money other) const;

    // How a text reads as a number: the longest leading decimal number
    // (blanks, sign, digits, at most one point followed by digits).
    enum class Reading { Number, NotANumber, Overflow };
    struct Parsed;
    static Parsed parseLeading(QStringView text);
    static Parsed parseLeading(QByteArrayView text);

    // Leading-number rule of the rate boxes: no number reads as 0;
    // nothing is returned only when the number is beyond the range.
    static std::optional<Money> fromLeadingNumber(QStringView text);

    // A whole field of the rates file: blanks around it are allowed, anything
    // else that is not part of the number makes it no number at all.
    static Parsed fromFileField(QByteArrayView field);

    QString plainForm() const;      // 0.05, 0.1, 2, 1.2345, -3
    QString shortForm() const;      // £0.05
    QString twoDecimalForm() const; // £0.05, £1.20, £12.35 (rounded to the penny)
    // The whole pennies twoDecimalForm() shows, with the amount's sign.
    qint64 pennies() const;

    friend constexpr auto operator<=>(Money, Money) = default;

private:
    constexpr explicit Money(qint64 count) : m_count(count) {}
    qint64 m_count = 0;
};

struct Money::Parsed
{
    Reading reading = Reading::NotANumber;
    Money value;
    qsizetype length = 0; // characters taken by the number, leading blanks included
};

// An exact amount in pounds, as the JSON and the bus give it ("0.065").
QString exactPounds(Money amount);
