#include "rates/ratesfile.h"

#include <QFile>

#include <algorithm>

namespace RatesFile {

namespace {

constexpr qint64 ChunkSize = 4096;
// Three rates take a few bytes. Past this many the file is no rates file,
// whatever it holds (a field of a million zeros is, strictly, a number).
constexpr qint64 MostBytesRead = 1 << 20;

// Splits bytes into fields at commas and line ends and reads each field as
// a number as it goes, stopping at the first byte that rules one out.
class FieldSplitter
{
public:
    explicit FieldSplitter(ReadResult &result) : m_result(result) {}

    // False once reading should stop: three rates read, or a field that is no number.
    bool feed(char c)
    {
        if (c == ',' || c == '\r' || c == '\n') {
            // CR LF ends one line, not two.
            const bool secondHalfOfLineEnd = c == '\n' && m_afterCR;
            m_afterCR = c == '\r';
            if (secondHalfOfLineEnd)
                return true;
            return endField();
        }
        m_afterCR = false;
        if (!m_inField && (c == ' ' || c == '\t'))
            return true; // blanks before a field
        m_inField = true;
        return keep(c);
    }

    // At the end of the file a field that has begun still counts.
    void finish()
    {
        if (m_inField)
            endField();
    }

private:
    // Takes the next byte of a field, keeping only what can still decide its
    // value, so that a field costs a few bytes however long it is; false as
    // soon as the field can no longer be a number.
    bool keep(char c)
    {
        const bool digit = c >= '0' && c <= '9';
        const bool blank = c == ' ' || c == '\t';
        switch (m_part) {
        case Part::Start:
            if (c == '+' || c == '-') {
                m_part = Part::Sign;
                m_field += c;
                return true;
            }
            [[fallthrough]];
        case Part::Sign:
        case Part::Integer:
            if (digit) {
                m_part = Part::Integer;
                if (m_integerDigits == 1 && m_field.endsWith('0'))
                    m_field.chop(1); // a leading zero says nothing
                else
                    ++m_integerDigits;
                m_field += c;
                // More whole pounds than the largest amount has: too large to be a rate.
                return m_integerDigits <= 16;
            }
            if (c == '.') {
                m_part = Part::Fraction;
                m_field += c;
                return true;
            }
            return blank && m_part == Part::Integer && (m_part = Part::Trailing, true);
        case Part::Fraction:
            if (digit) {
                // Only the fifth decimal still decides the rounding.
                if (m_fractionDigits++ < 5)
                    m_field += c;
                return true;
            }
            return blank && (m_part = Part::Trailing, true);
        case Part::Trailing:
            return blank;
        }
        return false;
    }

    bool endField()
    {
        const Money::Parsed parsed = Money::fromFileField(m_field);
        m_field.clear();
        m_inField = false;
        m_part = Part::Start;
        m_integerDigits = m_fractionDigits = 0;
        // A negative rate is no rate: a call would be paid for.
        if (parsed.reading != Money::Reading::Number || parsed.value < Money())
            return false;
        m_result.rates[m_result.fieldsRead++] = parsed.value;
        return !m_result.complete();
    }

    enum class Part { Start, Sign, Integer, Fraction, Trailing };

    ReadResult &m_result;
    QByteArray m_field;
    Part m_part = Part::Start;
    int m_integerDigits = 0;
    int m_fractionDigits = 0;
    bool m_inField = false;
    bool m_afterCR = false;
};

} // namespace

ReadResult parse(QIODevice &device)
{
    ReadResult result;
    FieldSplitter splitter(result);
    char chunk[ChunkSize];
    for (qint64 total = 0; total < MostBytesRead;) {
        const qint64 got = device.read(chunk, ChunkSize);
        total += std::max<qint64>(got, 0);
        if (got < 0)
            return result; // a field cut short by a read error is not read
        if (got == 0) {
            splitter.finish();
            break;
        }
        for (qint64 i = 0; i < got; ++i) {
            if (!splitter.feed(chunk[i]))
                return result;
        }
    }
    return result;
}

ReadResult read(const QDir &appFolder)
{
    QFile file;
    if (!TextFiles::openExisting(appFolder, FileName, file))
        return {};
    return parse(file);
}

QByteArray format(const Rates &rates)
{
    QByteArray bytes;
    for (int i = 0; i < 3; ++i)
        bytes += TextFiles::toWindows1252(rates[i].plainForm()) + TextFiles::LineEnd;
    return bytes;
}

TextFiles::WriteResult write(const QDir &appFolder, const Rates &rates, Disk &disk)
{
    // Replace the file that is there whatever its letter case, so that one
    // rates file exists after a save and the reader never finds a stale one.
    return TextFiles::replaceFile(TextFiles::pathFor(appFolder, FileName), format(rates), disk);
}

} // namespace RatesFile
