#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <optional>

// How a text reads as a number: the longest leading decimal number
// (blanks, sign, digits, at most one point followed by digits).
enum class MoneyReading { Number, NotANumber, Overflow };
struct ParsedMoney;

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

    using Reading = MoneyReading;
    using Parsed = ParsedMoney;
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
    QString fileForm() const;       // as the plain form

    friend constexpr auto operator<=>(Money, Money) = default;

private:
    constexpr explicit Money(qint64 count) : m_count(count) {}
    qint64 m_count = 0;
};

struct ParsedMoney
{
    MoneyReading reading = MoneyReading::NotANumber;
    Money value;
    qsizetype length = 0; // characters taken by the number, leading blanks included
};

// Reads a decimal number one character at a time, so that a text of any
// length costs no memory beyond this object.
class DecimalReader
{
public:
    // True while the character still belongs to the number.
    bool feed(char16_t c);
    // A number has been read so far (a point after the digits belongs to it).
    bool complete() const { return m_sawDigit; }
    ParsedMoney result(qsizetype length) const;

private:
    enum class State { Start, Sign, Integer, Fraction };
    void addIntegerDigit(unsigned d);
    void addFractionDigit(unsigned d);

    State m_state = State::Start;
    bool m_negative = false;
    bool m_sawDigit = false;
    bool m_roundUp = false;
    quint64 m_integer = 0;
    quint64 m_fraction = 0;
    int m_fractionDigits = 0;
};

// Reads one field of a file a byte at a time: a number with nothing but
// blanks around it, or no number at all.
class MoneyFieldReader
{
public:
    void feed(char c);
    ParsedMoney finish() const;

private:
    DecimalReader m_number;
    qsizetype m_length = 0;
    bool m_numberEnded = false;
    bool m_junk = false;
};
