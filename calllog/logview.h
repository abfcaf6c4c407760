#pragma once

#include "calllog/logtext.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

// The Costs Log's read-only multi-line text box. It shows the log's records
// as lines straight from the bytes read from the file and draws only the
// rows on screen, so a log of a million records opens as fast as a short
// one; the lines, rows, caret and selection are a LogText. Otherwise it behaves as a text box: long lines wrap at the
// box's width, a caret moves with the keyboard, text is selected with the mouse or Shift and copied with Ctrl+C, and
// the vertical bar, wheel and keys scroll.
class LogView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit LogView(QWidget *parent = nullptr);

    void setRecords(CallLog::Records records);
    void clear();

    // The whole text, each record followed by CR LF.
    QString text() const { return m_text.text(); }
    QString selectedText() const { return m_text.selectedText(); }
    qsizetype recordCount() const { return m_text.recordCount(); }
    int rowCount() const { return m_text.rowCount(); }
    int firstVisibleRow() const;

    void selectAll();
    void copy() const;

    // The text as offsets into text(), for assistive technology.
    qint64 characterCount() const { return m_text.characterCount(); }
    QString textRange(qint64 from, qint64 to) const { return m_text.textRange(from, to); }
    qint64 caretOffset() const { return m_text.offsetOf(m_text.caret()); }
    qint64 anchorOffset() const { return m_text.offsetOf(m_text.anchor()); }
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
    using Position = LogText::Position;

    void measureFont();
    int lineWidthLimit() const;
    int rowHeight() const { return m_lineSpacing; }
    int visibleRows() const;
    Position positionAt(QPoint point) const;
    void updateScrollBar();
    void ensureCaretVisible();
    // The caret or selection has moved: show it and tell whoever listens.
    void caretMoved();
    void restartBlink();
    void announceCaret();
    void publishSelection() const;

    LogText m_text;
    int m_lineSpacing = 1;
    int m_ascent = 0;
    bool m_layoutPending = false;
    bool m_caretShown = false;
    QBasicTimer m_blink;
};
