#pragma once

#include "calllog/calllog.h"

#include <QString>

#include <array>
#include <compare>
#include <vector>

// The text of the Costs Log box without the box: the log's records as
// lines, wrapped into rows at a width, with a caret and a selection that
// move as a text box's do, and offsets into the text as a screen reader
// counts them (each line followed by CR LF). Widths come from the box's
// font as one advance per byte, in 1/64 pixel, so wrapping a million lines
// adds whole numbers and never drifts. The box paints and turns events into
// calls here.
class LogText
{
public:
    // A place in the text: a line (a record; the last line is the empty one
    // after the final line end) and a character in it.
    struct Position
    {
        qsizetype line = 0;
        qsizetype column = 0;
        friend auto operator<=>(const Position &, const Position &) = default;
    };
    // One row on screen: columns [begin, end) of a line.
    struct Row
    {
        qsizetype line = 0;
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    enum class Move { Left, Right, Up, Down, PageUp, PageDown, RowStart, RowEnd, TextStart, TextEnd };

    void setRecords(CallLog::Records records);
    void setAdvances(const std::array<qint32, 256> &advances);
    // Lays the lines out again as rows no wider than this; 0 (a box that
    // does not know its width yet) wraps nothing.
    void setWrapWidth(int pixels);
    int wrapWidth() const { return m_wrapWidth; }

    qsizetype recordCount() const { return m_records.count(); }
    qsizetype lineCount() const { return m_records.count() + 1; }
    QByteArrayView lineBytes(qsizetype line) const;
    // Every record followed by CR LF.
    QString text() const { return m_records.joined(); }

    int rowCount() const { return m_rows; }
    Row row(int index) const;
    int rowOf(Position position) const;
    // Width of bytes in 1/64 pixel.
    qint64 advance(QByteArrayView bytes) const;
    qint32 advance(char byte) const { return m_advance[uchar(byte)]; }
    // Pixels from the row's left edge to a position in it.
    qreal xOf(const Row &row, qsizetype column) const;
    // The column nearest to x pixels from the row's left edge.
    qsizetype columnAt(const Row &row, qreal x) const;

    Position caret() const { return m_caret; }
    Position anchor() const { return m_anchor; }
    bool hasSelection() const { return m_caret != m_anchor; }
    // Moves the caret there; without `select` the selection goes.
    void moveCaret(Position to, bool select);
    // Up, Down and the page moves keep the caret's x across rows, as a text box does.
    void move(Move how, bool select, int pageRows = 1);
    void selectWordAt(Position at);
    void selectAll();
    QString selectedText() const; // lines joined by "\n", as a clipboard takes them
    // Which columns of a row are selected, and whether its line end is too
    // (it is drawn as a selected blank after the row).
    struct RowSelection
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        bool lineEnd = false;
    };
    RowSelection selectionIn(const Row &row) const;

    qint64 characterCount() const;
    qint64 offsetOf(Position position) const;
    // An offset inside a line end stands for the end of its line.
    Position positionOf(qint64 offset) const;
    QString textRange(qint64 from, qint64 to) const; // to < 0: to the end
    void setSelectionOffsets(qint64 anchor, qint64 caret);

private:
    std::vector<qsizetype> breaksOf(qsizetype line) const; // start column of each row of the line
    const std::vector<qsizetype> &cachedBreaks(qsizetype line) const;
    int firstRowOf(qsizetype line) const;
    void layoutRows();
    const std::vector<qint64> &lineOffsets() const;
    QString textBetween(Position from, Position to, const char *lineEnd) const;

    CallLog::Records m_records;
    std::array<qint32, 256> m_advance{};
    int m_wrapWidth = 0;
    // Where each line's rows start, counted from the top. Empty while no
    // line wraps, which is the usual case: then row n is line n.
    std::vector<int> m_rowStart;
    int m_rows = 1;
    mutable qsizetype m_breaksLine = -1;
    mutable std::vector<qsizetype> m_breaks;
    mutable std::vector<qint64> m_lineOffsets; // made only when asked for
    Position m_caret;
    Position m_anchor;
    qreal m_goalX = -1;
};
