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
            const bool read = endField();
            if (c != ',')
                ++m_line;
            return read;
        }
        m_afterCR = false;
        if (!m_inField && (c == ' ' || c == '\t'))
            return true; // blanks before a field
        m_inField = true;
        if (keep(c))
            return true;
        m_result.problem = QStringLiteral("line %1: not a rate in pounds a minute, such as 0.04").arg(m_line);
        return false;
    }

    // At the end of the file a field that has begun still counts.
    void finish()
    {
        if (m_inField)
            endField();
        if (!m_result.complete() && m_result.problem.isEmpty())
            m_result.problem = m_result.fieldsRead == 0
                                   ? QStringLiteral("line 1: no rate (the file is empty)")
                                   : QStringLiteral("line %1: the file ends after %2 of the three rates")
                                         .arg(m_line)
                                         .arg(m_result.fieldsRead);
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
        if (parsed.reading != Money::Reading::Number || parsed.value < Money()) {
            m_result.problem = parsed.reading == Money::Reading::Overflow
                                   ? QStringLiteral("line %1: a rate too large to be one").arg(m_line)
                               : parsed.value < Money() && parsed.reading == Money::Reading::Number
                                   ? QStringLiteral("line %1: a rate below nothing").arg(m_line)
                                   : QStringLiteral("line %1: no rate").arg(m_line);
            return false;
        }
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
    int m_line = 1;
};

// The lines that hold something in the bytes, up to three: where the three
// rates are when the file holds one a line.
QList<QByteArrayView> firstLinesWithText(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    while (start < bytes.size() && lines.size() < 3) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        if (end == bytes.size())
            break; // a line not yet ended
        if (const QByteArrayView line = bytes.sliced(start, end - start).trimmed(); !line.isEmpty())
            lines.append(line);
        start = end + 1;
    }
    return lines;
}

// Whether each of the lines is one number written with a decimal comma
// ("0,04"): a file so written, by a locale that writes decimals so, holds
// one rate a line, never two.
bool writtenWithDecimalCommas(const QList<QByteArrayView> &lines)
{
    auto digitsOnly = [](QByteArrayView part) {
        return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return !lines.isEmpty() && std::all_of(lines.begin(), lines.end(), [&](QByteArrayView line) {
        if (line.startsWith('+') || line.startsWith('-'))
            line = line.sliced(1);
        const qsizetype comma = line.indexOf(',');
        return comma >= 0 && digitsOnly(line.first(comma)) && digitsOnly(line.sliced(comma + 1));
    });
}

} // namespace

ReadResult parse(QIODevice &device)
{
    ReadResult result;
    // The first lines tell whether the commas are decimal ones: they are
    // read before any field is taken, and no further than the third line
    // that holds something.
    QByteArray bytes;
    qint64 total = 0;
    bool atEnd = false;
    char chunk[ChunkSize];
    auto readChunk = [&]() {
        const qint64 got = device.read(chunk, ChunkSize);
        if (got < 0)
            result.problem = QStringLiteral("it could not be read: %1").arg(device.errorString());
        atEnd = got <= 0;
        total += std::max<qint64>(got, 0);
        return QByteArrayView(chunk, std::max<qint64>(got, 0));
    };
    // The lines are counted again only when a chunk brings a line end: a
    // long file with none is not scanned once a chunk.
    while (!atEnd && total < MostBytesRead) {
        const QByteArrayView got = readChunk();
        bytes += got;
        if ((got.contains('\n') || got.contains('\r')) && firstLinesWithText(bytes).size() >= 3)
            break;
    }
    const bool decimalCommas = writtenWithDecimalCommas(firstLinesWithText(bytes));

    FieldSplitter splitter(result);
    auto feed = [&](QByteArrayView part) {
        for (char c : part) {
            if (!splitter.feed(decimalCommas && c == ',' ? '.' : c)) {
                if (result.complete())
                    result.problem.clear(); // what follows the third rate is not read
                return false;
            }
        }
        return true;
    };
    if (!feed(bytes))
        return result;
    while (!atEnd && total < MostBytesRead) {
        if (!feed(readChunk()))
            return result;
    }
    if (!result.problem.isEmpty())
        return result; // a field cut short by a read error is not read
    if (!atEnd) {
        result.problem = QStringLiteral("it is too large to be a rates file");
        return result;
    }
    splitter.finish();
    return result;
}

ReadResult read(const QDir &appFolder)
{
    QFile file;
    if (!TextFiles::openExisting(appFolder, FileName, file)) {
        ReadResult missing;
        missing.problem = QStringLiteral("it is not there, or is no file that can be read");
        return missing;
    }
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
