/*
 * Turns the log's records into rows of a given width and keeps a caret and an anchor in them; the
 * selection is whatever lies between the two. Records, advances and wrap width all feed
 * layoutRows, which rebuilds the row table that row, rowOf and move then read. Columns are byte
 * indexes into a record, and widths are sums of per-byte advances in 1/64 pixel. Offsets for a
 * screen reader come from a second table, built on first use and dropped when the records change.
 */
#include "calllog/logtext.h"

#include "foundations/textfiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

void LogText::setRecords(CallLog::Records records)
{
    m_records = std::move(records);
    // Offsets count characters, not rows, so new records make them stale, while a new width or
    // font does not.
    m_lineOffsets.clear();
    // The old caret and anchor could lie past the end of a shorter log.
    m_caret = m_anchor = {};
    m_goalX = -1;
    layoutRows();
}

void LogText::setAdvances(const std::array<qint32, 256> &advances)
{
    m_advance = advances;
    layoutRows();
}

void LogText::setWrapWidth(int pixels)
{
    m_wrapWidth = std::max(0, pixels);
    layoutRows();
}

QByteArrayView LogText::lineBytes(qsizetype line) const
{
    // The index after the last record is the empty final line, which has no record to ask for.
    return line < m_records.count() ? m_records.bytes(line) : QByteArrayView();
}

qint64 LogText::advance(QByteArrayView bytes) const
{
    qint64 width = 0;
    // The cast matters where char is signed: byte 0xE9 would otherwise index the table at -23.
    for (char b : bytes)
        width += m_advance[uchar(b)];
    return width;
}

// Looks for the first line that is too wide; if there is none, the row table stays empty.
// Otherwise lines needing 1, 3 and 1 rows get the starts 0, 1 and 4, and m_rows becomes 5.
void LogText::layoutRows()
{
    m_rowStart.clear();
    // The cache is keyed by line number alone, so breaks made for the old text, font or width must
    // be forgotten here.
    m_breaksLine = -1;
    const qsizetype lines = lineCount();
    const qint64 limit = qint64(m_wrapWidth) * 64;
    qsizetype line = 0;
    while (line < lines && (m_wrapWidth == 0 || advance(lineBytes(line)) <= limit))
        ++line;
    if (line == lines) {
        m_rows = int(std::min<qsizetype>(lines, std::numeric_limits<int>::max()));
        return;
    }
    // Some line wraps: from here on rows and lines part ways.
    m_rowStart.resize(size_t(lines));
    for (qsizetype l = 0; l < line; ++l)
        m_rowStart[size_t(l)] = int(l);
    qint64 rows = line;
    for (qsizetype l = line; l < lines; ++l) {
        // Rows are summed in 64 bits and held at the largest int, so a huge log cannot wrap round
        // to negative rows.
        m_rowStart[size_t(l)] = int(std::min<qint64>(rows, std::numeric_limits<int>::max()));
        rows += advance(lineBytes(l)) <= limit ? 1 : qint64(breaksOf(l).size());
    }
    m_rows = int(std::min<qint64>(rows, std::numeric_limits<int>::max()));
}

std::vector<qsizetype> LogText::breaksOf(qsizetype line) const
{
    // Greedy wrapping as a text box does it: break after the last blank that
    // fits, or inside a word that is wider than the box; blanks may hang
    // past the edge.
    const QByteArrayView bytes = lineBytes(line);
    const qint64 limit = qint64(m_wrapWidth) * 64;
    // Column 0 is a start from the outset, so an empty line still takes one row.
    std::vector<qsizetype> starts{0};
    qsizetype rowBegin = 0;
    qsizetype afterBlank = -1;
    qint64 x = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        const qint64 w = advance(b);
        // With every advance 64 and a width of 5 pixels, "ab cdef" reaches its limit of 320 at "e"
        // (320 + 64), so the second row starts at column 3, after the blank. The test i > rowBegin
        // keeps a character wider than the box from making an empty row.
        if (b != ' ' && x + w > limit && i > rowBegin) {
            rowBegin = afterBlank > rowBegin ? afterBlank : i;
            starts.push_back(rowBegin);
            // The part of the word already passed moves down to the new row, so its width is
            // counted again there.
            x = advance(bytes.sliced(rowBegin, i - rowBegin));
            afterBlank = -1;
        }
        x += w;
        if (b == ' ')
            afterBlank = i + 1;
    }
    return starts;
}

const std::vector<qsizetype> &LogText::cachedBreaks(qsizetype line) const
{
    // One line is remembered, which serves the painting of a long line row by row. The reference
    // returned holds only until another line is asked for.
    if (m_breaksLine != line) {
        m_breaks = breaksOf(line);
        m_breaksLine = line;
    }
    return m_breaks;
}

int LogText::firstRowOf(qsizetype line) const
{
    return m_rowStart.empty() ? int(line) : m_rowStart[size_t(line)];
}

LogText::Row LogText::row(int index) const
{
    if (m_rowStart.empty()) {
        const qsizetype line = std::clamp<qsizetype>(index, 0, lineCount() - 1);
        return {line, 0, lineBytes(line).size()};
    }
    const auto it = std::upper_bound(m_rowStart.begin(), m_rowStart.end(), index);
    const qsizetype line = std::max<qsizetype>(0, (it - m_rowStart.begin()) - 1);
    const qsizetype length = lineBytes(line).size();
    const int rowsOfLine = (line + 1 < lineCount() ? m_rowStart[size_t(line + 1)] : m_rows) - m_rowStart[size_t(line)];
    if (rowsOfLine <= 1)
        return {line, 0, length};
    const std::vector<qsizetype> &breaks = cachedBreaks(line);
    const size_t k = size_t(std::clamp(index - m_rowStart[size_t(line)], 0, int(breaks.size()) - 1));
    return {line, breaks[k], k + 1 < breaks.size() ? breaks[k + 1] : length};
}

int LogText::rowOf(Position position) const
{
    const int first = firstRowOf(position.line);
    const int next = position.line + 1 < lineCount() ? firstRowOf(position.line + 1) : m_rows;
    if (next - first <= 1)
        return first;
    const std::vector<qsizetype> &breaks = cachedBreaks(position.line);
    // A column that is itself a break belongs to the row it begins: with breaks 0 and 3, column 2
    // is on the line's first row and column 3 on its second.
    const auto it = std::upper_bound(breaks.begin(), breaks.end(), position.column);
    return first + int(std::max<qsizetype>(0, (it - breaks.begin()) - 1));
}

qreal LogText::xOf(const Row &r, qsizetype column) const
{
    column = std::clamp(column, r.begin, r.end);
    return advance(lineBytes(r.line).sliced(r.begin, column - r.begin)) / 64.0;
}

qsizetype LogText::columnAt(const Row &r, qreal x) const
{
    const QByteArrayView bytes = lineBytes(r.line);
    const qint64 target = qint64(std::floor(x * 64));
    qint64 left = 0;
    for (qsizetype c = r.begin; c < r.end; ++c) {
        const qint64 w = advance(bytes[c]);
        // The middle of a character divides its two sides. With characters 10 pixels wide, x = 4
        // gives column 0 and x = 6 gives column 1.
        if (target < left + w / 2)
            return c;
        left += w;
    }
    return r.end;
}

void LogText::moveCaret(Position to, bool select)
{
    m_goalX = -1;
    m_caret = to;
    if (!select)
        m_anchor = to;
}

void LogText::move(Move how, bool select, int pageRows)
{
    const int caretRow = rowOf(m_caret);
    const Row current = row(caretRow);
    const qsizetype lastLine = lineCount() - 1;
    // Moves by rows aim at the remembered x, or at the caret's own x if none is kept. moveCaret
    // forgets it, so it is put back afterwards; that way a caret passing through a short row
    // returns to its old x on the next long one.
    auto toRow = [&](int index) {
        const qreal x = m_goalX >= 0 ? m_goalX : xOf(current, m_caret.column);
        const Row target = row(std::clamp(index, 0, m_rows - 1));
        moveCaret({target.line, columnAt(target, x)}, select);
        m_goalX = x;
    };
    switch (how) {
    case Move::Up:
        return toRow(caretRow - 1);
    case Move::Down:
        return toRow(caretRow + 1);
    case Move::PageUp:
        return toRow(caretRow - pageRows);
    case Move::PageDown:
        return toRow(caretRow + pageRows);
    case Move::Left:
        if (m_caret.column > 0)
            return moveCaret({m_caret.line, m_caret.column - 1}, select);
        if (m_caret.line > 0)
            return moveCaret({m_caret.line - 1, lineBytes(m_caret.line - 1).size()}, select);
        // The caret stays at the start of the text, but the call still drops the selection when
        // select is false.
        return moveCaret(m_caret, select);
    case Move::Right:
        if (m_caret.column < lineBytes(m_caret.line).size())
            return moveCaret({m_caret.line, m_caret.column + 1}, select);
        if (m_caret.line < lastLine)
            return moveCaret({m_caret.line + 1, 0}, select);
        return moveCaret(m_caret, select);
    case Move::RowStart:
        return moveCaret({current.line, current.begin}, select);
    case Move::RowEnd:
        return moveCaret({current.line, current.end}, select);
    case Move::TextStart:
        return moveCaret({}, select);
    case Move::TextEnd:
        return moveCaret({lastLine, 0}, select);
    }
}

// Widens from the position to the nearest blanks on both sides. On the blank just after a word it
// takes that word; between two blanks the selection is empty. Tabs end a word here, though
// breaksOf wraps only after spaces.
void LogText::selectWordAt(Position at)
{
    const QByteArrayView bytes = lineBytes(at.line);
    auto blank = [&](qsizetype c) { return bytes[c] == ' ' || bytes[c] == '\t'; };
    qsizetype begin = std::min(at.column, bytes.size()), end = begin;
    while (begin > 0 && !blank(begin - 1))
        --begin;
    while (end < bytes.size() && !blank(end))
        ++end;
    m_anchor = {at.line, begin};
    m_caret = {at.line, end};
    m_goalX = -1;
}

void LogText::selectAll()
{
    m_anchor = {};
    m_caret = {lineCount() - 1, 0};
    m_goalX = -1;
}

QString LogText::selectedText() const
{
    return textBetween(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret), "\n");
}

LogText::RowSelection LogText::selectionIn(const Row &r) const
{
    const Position from = std::min(m_anchor, m_caret);
    const Position to = std::max(m_anchor, m_caret);
    // Both ends at r.end mean that a painter's first, unselected piece covers the whole row.
    if (from == to || r.line < from.line || r.line > to.line)
        return {r.end, r.end, false};
    // For a row of columns 10 to 20 and a selection of columns 5 to 15 in the same line, this
    // gives 10 to 15. The line end counts only on a line's last row, and only if the selection
    // goes on to a later line.
    return {std::clamp(r.line == from.line ? from.column : 0, r.begin, r.end),
            std::clamp(r.line == to.line ? to.column : r.end, r.begin, r.end),
            r.line < to.line && r.end == lineBytes(r.line).size()};
}

const std::vector<qint64> &LogText::lineOffsets() const
{
    // Empty can only mean not yet built, as there is at least one line. Records "abc" and "de"
    // give 0, 5 and 9, the last being the empty final line.
    if (m_lineOffsets.empty()) {
        m_lineOffsets.reserve(size_t(lineCount()));
        qint64 offset = 0;
        for (qsizetype line = 0; line < lineCount(); ++line) {
            m_lineOffsets.push_back(offset);
            offset += lineBytes(line).size() + 2; // the record and its CR LF
        }
    }
    return m_lineOffsets;
}

qint64 LogText::characterCount() const
{
    return lineOffsets().back(); // the last line is the empty one after the final line end
}

qint64 LogText::offsetOf(Position position) const
{
    return lineOffsets()[size_t(position.line)] + position.column;
}

LogText::Position LogText::positionOf(qint64 offset) const
{
    const std::vector<qint64> &offsets = lineOffsets();
    // The clamp keeps the search from landing before the first line or past the last.
    offset = std::clamp<qint64>(offset, 0, offsets.back());
    const auto it = std::upper_bound(offsets.begin(), offsets.end(), offset);
    const qsizetype line = (it - offsets.begin()) - 1;
    // With offsets 0, 5 and 9, offset 4 lies between CR and LF of "abc" and is cut back to column
    // 3.
    return {line, std::min<qsizetype>(offset - offsets[size_t(line)], lineBytes(line).size())};
}

QString LogText::textRange(qint64 from, qint64 to) const
{
    if (to < 0)
        to = characterCount();
    // The ends may come in either order, and CR LF matches the two characters that lineOffsets
    // counts for each line end.
    return textBetween(positionOf(std::min(from, to)), positionOf(std::max(from, to)), "\r\n");
}

void LogText::setSelectionOffsets(qint64 anchor, qint64 caret)
{
    m_anchor = positionOf(anchor);
    m_caret = positionOf(caret);
    m_goalX = -1;
}

QString LogText::textBetween(Position from, Position to, const char *lineEnd) const
{
    QString text;
    for (qsizetype line = from.line; line <= to.line; ++line) {
        const QByteArrayView bytes = lineBytes(line);
        // Only the first and last lines are cut; those between are taken whole, and a line end is
        // added only between lines.
        const qsizetype a = line == from.line ? std::min(from.column, bytes.size()) : 0;
        const qsizetype b = line == to.line ? std::min(to.column, bytes.size()) : bytes.size();
        text += TextFiles::fromWindows1252(bytes.sliced(a, b - a));
        if (line < to.line)
            text += QLatin1String(lineEnd);
    }
    return text;
}
