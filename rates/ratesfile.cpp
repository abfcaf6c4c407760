#include "rates/ratesfile.h"

#include <QFile>

namespace RatesFile {

namespace {

constexpr qint64 ChunkSize = 4096;

// Splits bytes into fields at commas and line ends and reads each field as
// a number as it goes.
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
        // A run of blanks reads as one blank does, so a field costs memory
        // only for its other bytes.
        if (!((c == ' ' || c == '\t') && m_field.endsWith(' ')))
            m_field += c == '\t' ? ' ' : c;
        return true;
    }

    // At the end of the file a field that has begun still counts.
    void finish()
    {
        if (m_inField)
            endField();
    }

private:
    bool endField()
    {
        const Money::Parsed parsed = Money::fromFileField(m_field);
        m_field.clear();
        m_inField = false;
        if (parsed.reading != Money::Reading::Number)
            return false;
        m_result.rates[m_result.fieldsRead++] = parsed.value;
        return !m_result.complete();
    }

    ReadResult &m_result;
    QByteArray m_field;
    bool m_inField = false;
    bool m_afterCR = false;
};

} // namespace

ReadResult parse(QIODevice &device)
{
    ReadResult result;
    FieldSplitter splitter(result);
    char chunk[ChunkSize];
    for (;;) {
        const qint64 got = device.read(chunk, ChunkSize);
        if (got < 0)
            return result; // a field cut short by a read error is not read
        if (got == 0)
            break;
        for (qint64 i = 0; i < got; ++i) {
            if (!splitter.feed(chunk[i]))
                return result;
        }
    }
    splitter.finish();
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
        bytes += TextFiles::toWindows1252(rates[i].fileForm()) + TextFiles::LineEnd;
    return bytes;
}

TextFiles::WriteResult write(const QDir &appFolder, const Rates &rates)
{
    // Replace the file that is there whatever its letter case, so that one
    // rates file exists after a save and the reader never finds a stale one.
    return TextFiles::replaceFile(TextFiles::pathFor(appFolder, FileName), format(rates));
}

} // namespace RatesFile
