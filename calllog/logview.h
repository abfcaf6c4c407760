#pragma once

#include "calllog/calllog.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

#include <array>
#include <vector>

// The Costs Log's read-only multi-line text box. It shows the log's records
// as lines straight from the bytes read from the file and lays out only the
// rows on screen, so a log of a million records opens as fast as a short
// one. Otherwise it behaves as a text box: long lines wrap at the box's
// width, a caret moves with the keyboard, text is selected with the mouse or
// Shift and copied with Ctrl+C, and the vertical bar, wheel and keys scroll.
class LogView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit LogView(QWidget *parent = nullptr);

    void setRecords(CallLog::Records records);
    void clear();

    // The whole text, each record followed by CR LF.
    QString text() const;
    QString selectedText() const;
    qsizetype recordCount() const { return m_records.count(); }
    int rowCount() const;
    int firstVisibleRow() const;

    void selectAll();
    void copy() const;

    // The text as offsets into text(), for assistive technology.
    qint64 characterCount() const;
    QString textRange(qint64 from, qint64 to) const;
    qint64 caretOffset() const { return offsetOf(m_caret); }
    qint64 anchorOffset() const { return offsetOf(m_anchor); }
    void setSelectionOffsets(qint64 anchor, qint64 caret);
    QRect characterRect(qint64 offset) const;
    qint64 offsetAt(QPoint point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A place in the text: a line (record; the last line is the empty one
    // after the final line end) and a character in it.
    struct Position
    {
        qsizetype line = 0;
        qsizetype column = 0;
        friend auto operator<=>(const Position &, const Position &) = default;
    };
    struct Row
    {
        qsizetype line = 0;
        qsizetype begin = 0; // columns [begin, end) of the line
        qsizetype end = 0;
    };

    // The records, then the empty line after the last line end.
    qsizetype lineCount() const { return m_records.count() + 1; }
    QByteArrayView lineBytes(qsizetype line) const;
    static QString displayed(QByteArrayView bytes);

    void measureFont();
    void layoutRows();
    int lineWidthLimit() const;
    std::vector<qsizetype> breaksOf(qsizetype line) const; // start column of each row of the line
    const std::vector<qsizetype> &cachedBreaks(qsizetype line) const;
    int firstRowOf(qsizetype line) const;
    Row row(int index) const;
    int rowOf(Position position) const;
    qint64 advance(QByteArrayView bytes) const; // in 1/64 pixel
    static qreal pixels(qint64 advance) { return advance / 64.0; }
    qsizetype columnAt(const Row &row, qreal x) const;
    Position positionAt(QPoint point) const;
    int rowHeight() const { return m_lineSpacing; }
    int visibleRows() const;
    void updateScrollBar();
    void ensureCaretVisible();
    void moveCaret(Position to, bool select);
    void restartBlink();
    QString textBetween(Position from, Position to, const char *lineEnd) const;

    qint64 offsetOf(Position position) const;
    Position positionOf(qint64 offset) const;
    const std::vector<qint64> &lineOffsets() const;
    void announceCaret();
    void publishSelection() const;

    CallLog::Records m_records;
    mutable std::vector<qint64> m_lineOffsets; // made only when asked for
    // Its width in the box's font, in 1/64 pixel: whole numbers add up
    // faster over a million lines and never drift.
    std::array<qint32, 256> m_advance{};
    int m_lineSpacing = 1;
    int m_ascent = 0;
    // Where each line's rows start, counted from the top. Empty while no
    // line wraps, which is the usual case: then row n is line n.
    std::vector<int> m_rowStart;
    int m_rows = 1;
    int m_wrapWidth = 0; // pixels
    bool m_layoutPending = false;
    mutable qsizetype m_breaksLine = -1;
    mutable std::vector<qsizetype> m_breaks;

    Position m_caret;
    Position m_anchor;
    qreal m_goalX = -1;
    bool m_caretShown = false;
    QBasicTimer m_blink;
};
