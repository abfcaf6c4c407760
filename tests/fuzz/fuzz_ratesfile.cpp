// The rates reader: never reads past the third field, whatever follows it.
#include "rates/ratesfile.h"

#include <QBuffer>

#include <algorithm>
#include <cstdlib>

static RatesFile::ReadResult parse(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return RatesFile::parse(buffer);
}

static bool same(const RatesFile::ReadResult &a, const RatesFile::ReadResult &b)
{
    if (a.fieldsRead != b.fieldsRead)
        return false;
    for (int i = 0; i < a.fieldsRead; ++i)
        if (a.rates[i] != b.rates[i])
            return false;
    return true;
}

// The first lines that hold something and have ended (at CR or LF), up to
// three, trimmed: where the rates are when the file holds one a line.
static QList<QByteArray> linesWithText(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    QByteArray line;
    for (const char c : bytes) {
        if (lines.size() == 3)
            break;
        if (c == '\r' || c == '\n') {
            if (!line.trimmed().isEmpty())
                lines.append(line.trimmed());
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

// One number with a decimal comma: "0,04", "-1,5".
static bool decimalCommaForm(QByteArray line)
{
    if (line.startsWith('+') || line.startsWith('-'))
        line = line.mid(1);
    const QList<QByteArray> parts = line.split(',');
    auto digits = [](const QByteArray &part) {
        return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return parts.size() == 2 && digits(parts[0]) && digits(parts[1]);
}

// Whether the commas are decimal ones: every first line is one number so written.
static bool decimalCommas(const QByteArray &bytes)
{
    const QList<QByteArray> lines = linesWithText(bytes);
    return !lines.isEmpty() && std::all_of(lines.begin(), lines.end(), decimalCommaForm);
}

// Whether more bytes after these can no longer change whether the commas
// are decimal ones: three lines with text have ended, or one of those that
// have is not a number with a decimal comma.
static bool commasSettled(const QByteArray &bytes)
{
    const QList<QByteArray> lines = linesWithText(bytes);
    return lines.size() == 3 || !std::all_of(lines.begin(), lines.end(), decimalCommaForm);
}

// The reader's rules written the plain way: whole fields split at commas and
// line ends (CR LF as one), each read as a file field, stopping at the first
// that is no number or is negative; where every first line is one number
// with a decimal comma, the commas are decimal points. The reader keeps only
// a few bytes of a field; it must come to the same rates.
static RatesFile::ReadResult plainly(QByteArray bytes)
{
    if (decimalCommas(bytes))
        bytes.replace(',', '.');
    RatesFile::ReadResult result;
    QByteArray field;
    bool begun = false;
    auto end = [&] {
        const Money::Parsed parsed = Money::fromFileField(field);
        field.clear();
        begun = false;
        if (parsed.reading != Money::Reading::Number || parsed.value < Money())
            return false;
        result.rates[result.fieldsRead++] = parsed.value;
        return !result.complete();
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == ',' || c == '\r' || c == '\n') {
            if (c == '\n' && i > 0 && bytes[i - 1] == '\r')
                continue;
            if (!end())
                return result;
            continue;
        }
        begun = begun || (c != ' ' && c != '\t');
        field += c;
    }
    if (begun)
        end();
    return result;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte splits the rest into a file and what may follow it.
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const qsizetype split = rest.isEmpty() ? 0 : data[0] % (rest.size() + 1);
    const QByteArray file = rest.left(split) + ',';
    const QByteArray after = rest.mid(split);

    const RatesFile::ReadResult read = parse(file);
    if (read.fieldsRead < 0 || read.fieldsRead > 3)
        std::abort();
    if (!same(read, plainly(file)) || !same(parse(rest), plainly(rest)))
        std::abort();
    // Once three fields have ended, and the first lines have settled what
    // the commas are, nothing after them changes what was read.
    if (read.complete() && commasSettled(file) && !same(read, parse(file + after)))
        std::abort();
    // A file that reads completely writes back as one that reads the same.
    if (read.complete()) {
        const RatesFile::ReadResult again = parse(RatesFile::format(read.rates));
        if (!same(read, again))
            std::abort();
    }
    return 0;
}
