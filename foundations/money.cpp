#include "foundations/money.h"

#include <limits>

namespace {

// Every rounding in Money goes one way: an exact half rounds away from zero
// (0.00005 is 0.0001, a cost of £0.125 is logged as £0.13), as a person
// rounding money by hand would. Only the first dropped digit can decide that.
constexpr bool roundsUp(unsigned firstDroppedDigit)
{
    return firstDroppedDigit >= 5;
}

constexpr quint64 maxPositive = std::numeric_limits<qint64>::max();

quint64 magnitudeOf(qint64 count)
{
    return count < 0 ? 0 - quint64(count) : quint64(count);
}

char16_t byteAsChar(char c)
{
    // Bytes above 0x7F are never part of a number, whatever they encode.
    return static_cast<unsigned char>(c) < 0x80 ? char16_t(c) : u'\xFFFF';
}

// Reads a decimal number one character at a time, so that a text of any
// length costs no memory beyond this object.
class DecimalReader
{
public:
    // True while the character still belongs to the number.
    bool feed(char16_t c);
    // A number has been read so far (a point after the digits belongs to it).
    bool complete() const { return m_sawDigit; }
    Money::Parsed result(qsizetype length) const;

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

bool DecimalReader::feed(char16_t c)
{
    const bool digit = c >= u'0' && c <= u'9';
    switch (m_state) {
    case State::Start:
        if (c == u' ' || c == u'\t')
            return true;
        if (c == u'+' || c == u'-') {
            m_negative = (c == u'-');
            m_state = State::Sign;
            return true;
        }
        [[fallthrough]];
    case State::Sign:
    case State::Integer:
        if (digit) {
            addIntegerDigit(c - u'0');
            m_state = State::Integer;
            return true;
        }
        if (c == u'.') {
            m_state = State::Fraction;
            return true;
        }
        return false;
    case State::Fraction:
        if (digit) {
            addFractionDigit(c - u'0');
            return true;
        }
        return false;
    }
    return false;
}

Money::Parsed DecimalReader::result(qsizetype length) const
{
    Money::Parsed parsed;
    if (!m_sawDigit)
        return parsed;
    parsed.length = length;
    const quint64 limit = m_negative ? maxPositive + 1 : maxPositive;
    quint64 fraction = m_fraction;
    for (int i = m_fractionDigits; i < 4; ++i)
        fraction *= 10;
    const quint64 magnitude = m_integer * Money::Scale + fraction + (m_roundUp ? 1 : 0);
    if (m_integer > limit / Money::Scale || magnitude > limit) {
        parsed.reading = Money::Reading::Overflow;
        return parsed;
    }
    parsed.reading = Money::Reading::Number;
    parsed.value = Money::fromTenThousandths(m_negative ? qint64(0 - magnitude) : qint64(magnitude));
    return parsed;
}

void DecimalReader::addIntegerDigit(unsigned d)
{
    m_sawDigit = true;
    // Saturate just past the largest whole number of pounds: more digits
    // cannot bring the amount back into range.
    constexpr quint64 cap = maxPositive / Money::Scale + 1;
    if (m_integer <= cap)
        m_integer = m_integer * 10 + d;
}

void DecimalReader::addFractionDigit(unsigned d)
{
    m_sawDigit = true;
    if (m_fractionDigits < 4) {
        m_fraction = m_fraction * 10 + d;
        ++m_fractionDigits;
    } else if (m_fractionDigits == 4) {
        m_roundUp = roundsUp(d);
        ++m_fractionDigits;
    }
}

template<typename Text, typename ToChar>
Money::Parsed parse(Text text, ToChar toChar)
{
    DecimalReader reader;
    qsizetype length = 0;
    qsizetype numberEnd = 0;
    for (auto c : text) {
        if (!reader.feed(toChar(c)))
            break;
        ++length;
        if (reader.complete())
            numberEnd = length;
    }
    return reader.result(numberEnd);
}

} // namespace

std::optional<Money> Money::plus(Money other) const
{
    qint64 sum = 0;
    if (qAddOverflow(m_count, other.m_count, &sum))
        return std::nullopt;
    return Money(sum);
}

Money::Parsed Money::parseLeading(QStringView text)
{
    return parse(text, [](QChar c) { return c.unicode(); });
}

Money::Parsed Money::parseLeading(QByteArrayView text)
{
    return parse(text, byteAsChar);
}

std::optional<Money> Money::fromLeadingNumber(QStringView text)
{
    const Parsed parsed = parseLeading(text);
    switch (parsed.reading) {
    case Reading::Number:
        return parsed.value;
    case Reading::NotANumber:
        return Money();
    case Reading::Overflow:
        break;
    }
    return std::nullopt;
}

Money::Parsed Money::fromFileField(QByteArrayView field)
{
    // A number with nothing but blanks after it.
    const Parsed number = parseLeading(field);
    for (char c : field.sliced(number.length))
        if (c != ' ' && c != '\t')
            return {};
    return number;
}

QString Money::plainForm() const
{
    const quint64 magnitude = magnitudeOf(m_count);
    QString text = QString::number(magnitude / Scale);
    if (const quint64 fraction = magnitude % Scale) {
        QString decimals = QString::number(fraction).rightJustified(4, u'0');
        while (decimals.endsWith(u'0'))
            decimals.chop(1);
        text += u'.' + decimals;
    }
    return m_count < 0 ? u'-' + text : text;
}

QString Money::shortForm() const
{
    return u'£' + plainForm();
}

qint64 Money::pennies() const
{
    const quint64 magnitude = magnitudeOf(m_count);
    const qint64 pennies = qint64(magnitude / 100 + (roundsUp(unsigned(magnitude % 100 / 10)) ? 1 : 0));
    return m_count < 0 ? -pennies : pennies;
}

QString Money::twoDecimalForm() const
{
    const quint64 pennies = magnitudeOf(this->pennies());
    const QString text = QString::number(pennies / 100) + u'.' + QString::number(pennies % 100).rightJustified(2, u'0');
    return (m_count < 0 && pennies != 0 ? QStringLiteral("-£") : QStringLiteral("£")) + text;
}

QString exactPounds(Money amount)
{
    return amount.plainForm();
}
