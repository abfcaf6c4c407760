/*
 * Shows the log as a read-only text box: it paints the visible rows and passes keys, mouse and
 * screen reader requests on to m_text, which holds the text, the row layout and the caret. Caret
 * keys, clicks, drags and screen reader selections change m_text first and then call caretMoved,
 * which scrolls, repaints and announces. The vertical scroll bar counts rows, not pixels, so its
 * range has to be set again after a change of records, width, height or font. Painting and hit
 * testing use the same advances that measureFont gives m_text, which keeps glyphs, highlight and
 * caret in line.
 */
#include "calllog/logview.h"

#include "foundations/textfiles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

// Pixels left free at both sides and above the first row; painting, hit testing and the wrap width
// must all allow for it alike.
constexpr int Margin = 4;

// Control characters have no glyph; they are drawn as a replacement mark so
// that a damaged log shows where it is damaged. A tab is drawn as a blank.
char16_t drawable(char16_t c)
{
    if (c == u'\t')
        return u' ';
    // One character goes in and one comes out, so the drawn text still matches the columns and
    // their advances.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
        return 0xFFFD;
    return c;
}

// The accessibility interface counts in int; a log beyond that many
// characters is read as far as an int reaches rather than wrapping round.
int clamped(qint64 offset)
{
    return int(std::clamp<qint64>(offset, 0, std::numeric_limits<int>::max()));
}

// What a screen reader learns of the box: a read-only multi-line text,
// read through offsets as any text box is, without copying the whole log.
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit LogViewAccessible(LogView *view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    LogView *view() const { return static_cast<LogView *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed because the text interface is the second base and lies at another
        // address than the object; a plain this turned into void * would point to the wrong part.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The role given to the base class is that of editable text, so the state has to say that
        // nothing can be typed.
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString(); // read through the text interface, a piece at a time
        return QAccessibleWidget::text(t);
    }

    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        // There is one selection at most, so any other index gets an empty range. The caret may
        // stand before the anchor, hence the sorting.
        if (index == 0 && selectionCount() == 1) {
            *start = clamped(std::min(view()->anchorOffset(), view()->caretOffset()));
            *end = clamped(std::max(view()->anchorOffset(), view()->caretOffset()));
        }
    }
    int selectionCount() const override { return view()->anchorOffset() != view()->caretOffset() ? 1 : 0; }
    // The box holds a single selection, so adding one replaces the one before.
    void addSelection(int start, int end) override { view()->setSelectionOffsets(start, end); }
    // Putting both ends at the caret empties the selection without moving the caret.
    void removeSelection(int) override { view()->setSelectionOffsets(view()->caretOffset(), view()->caretOffset()); }
    void setSelection(int, int start, int end) override { view()->setSelectionOffsets(start, end); }
    int cursorPosition() const override { return clamped(view()->caretOffset()); }
    void setCursorPosition(int position) override { view()->setSelectionOffsets(position, position); }
    QString text(int start, int end) const override { return view()->textRange(start, end); }
    int characterCount() const override { return clamped(view()->characterCount()); }
    QRect characterRect(int offset) const override
    {
        const QRect local = view()->characterRect(offset);
        // The view answers in viewport coordinates, while the accessibility interface speaks of
        // the screen; offsetAtPoint maps the other way.
        return QRect(view()->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return clamped(view()->offsetAt(view()->viewport()->mapFromGlobal(point)));
    }
    // Scrolls by placing the caret at the start, which also ends a selection.
    void scrollToSubstring(int start, int) override { view()->setSelectionOffsets(start, start); }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return QString();
    }
};

QAccessibleInterface *logViewAccessible(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<LogView *>(object))
        return new LogViewAccessible(view);
    // Null tells Qt that this factory does not serve the object, so it can look elsewhere.
    return nullptr;
}

} // namespace

LogView::LogView(QWidget *parent) : QAbstractScrollArea(parent)
{
    // The initialiser of a static local runs once, at the first view made; the one factory serves
    // later views too.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(logViewAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // With the bar always in place the width for text does not depend on the number of rows, so
    // wrapping cannot make the bar appear and thereby change the wrapping.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // Widths are summed glyph by glyph; kerning would move glyphs off those sums.
    QFont f = font();
    f.setKerning(false);
    setFont(f);
    // Advances and line height come first: the wrapping needs the one, the scroll range the other.
    measureFont();
    m_text.setWrapWidth(lineWidthLimit());
    updateScrollBar();
}

void LogView::setRecords(CallLog::Records records)
{
    // Before the first show the box does not know its width yet: laying the
    // rows out now would wrap every line at a width it will never have.
    m_layoutPending = testAttribute(Qt::WA_PendingResizeEvent);
    // Width 0 leaves the lines unwrapped for now; resizeEvent sees m_layoutPending and lays them
    // out at the real width.
    m_text.setWrapWidth(m_layoutPending ? 0 : lineWidthLimit());
    m_text.setRecords(std::move(records));
    updateScrollBar();
    // m_text has put the caret at the start, so the view goes there as well.
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void LogView::clear()
{
    setRecords({});
}

int LogView::firstVisibleRow() const
{
    return verticalScrollBar()->value();
}

void LogView::selectAll()
{
    // caretMoved is not called here, so the view stays where it was although the caret goes to the
    // end.
    m_text.selectAll();
    viewport()->update();
    publishSelection();
}

// Selected text is offered as the X11 primary selection, as a text box
// does, so a middle click pastes it elsewhere.
void LogView::publishSelection() const
{
    QClipboard *clipboard = QApplication::clipboard();
    if (m_text.hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void LogView::copy() const
{
    // With nothing selected the clipboard keeps what it had.
    if (m_text.hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

namespace {

// For measuring and drawing only; LogText decodes the text it hands out itself, without the
// replacement marks.
QString displayed(QByteArrayView bytes)
{
    QString text = TextFiles::fromWindows1252(bytes);
    for (QChar &c : text)
        c = QChar(drawable(c.unicode()));
    return text;
}

} // namespace

void LogView::measureFont()
{
    QByteArray everyByte(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        everyByte[b] = char(b);
    // Character b of this string is byte b as it will be painted, so replacement marks are
    // measured as such.
    const QString drawn = displayed(everyByte); // one character for each byte
    const QFontMetricsF metrics(font());
    std::array<qint32, 256> advances{};
    // Widths are rounded to 1/64 pixel: 7.3 pixels become 467.
    for (int b = 0; b < 256; ++b)
        advances[size_t(b)] = qint32(std::lround(metrics.horizontalAdvance(drawn.at(b)) * 64));
    // This also lays the rows out again, so the row count may change and the scroll bar must be
    // updated afterwards.
    m_text.setAdvances(advances);
    m_lineSpacing = std::max(1, int(std::ceil(metrics.lineSpacing())));
    m_ascent = int(std::round(metrics.ascent()));
}

int LogView::lineWidthLimit() const
{
    // A viewport of 300 pixels leaves 292 for text. The least is 1, because 0 would tell LogText
    // not to wrap at all.
    return std::max(1, viewport()->width() - 2 * Margin);
}

LogView::Position LogView::positionAt(QPoint point) const
{
    // With the top row 10 and rows 16 pixels high, y = 40 gives (40 - 4) / 16 = 2 and so row 12.
    // Points above or below the text are held to the first or last row, as happens while dragging.
    const int index = std::clamp(firstVisibleRow() + (point.y() - Margin) / rowHeight(), 0, rowCount() - 1);
    const LogText::Row r = m_text.row(index);
    return {r.line, m_text.columnAt(r, point.x() - Margin)};
}

int LogView::visibleRows() const
{
    // Only whole rows count: 100 pixels with rows of 16 give 6. At least 1 is returned, so that
    // paging still moves in a very low box.
    return std::max(1, (viewport()->height() - Margin) / rowHeight());
}

void LogView::updateScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    // The highest value puts the last row at the bottom: 100 rows with 6 visible scroll to 94.
    bar->setRange(0, std::max(0, rowCount() - visibleRows()));
    bar->setPageStep(visibleRows());
    bar->setSingleStep(1);
}

void LogView::scrollContentsBy(int, int)
{
    // Nothing is shifted, since paintEvent works out its rows from the bar's new value.
    viewport()->update();
}

void LogView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const QPalette &pal = palette();
    const int first = firstVisibleRow();
    // One row more than fits is drawn, for the part of a row that shows at the bottom edge.
    const int last = std::min(rowCount(), first + visibleRows() + 1);
    for (int index = first; index < last; ++index) {
        const LogText::Row r = m_text.row(index);
        const QByteArrayView bytes = m_text.lineBytes(r.line);
        const int y = Margin + (index - first) * rowHeight();
        const LogText::RowSelection selected = m_text.selectionIn(r);
        qreal x = Margin;
        // Draws one piece of the row and moves x past it, so the three pieces must be drawn from
        // left to right.
        auto run = [&](qsizetype from, qsizetype to, bool inSelection) {
            if (from >= to)
                return;
            const QByteArrayView part = bytes.sliced(from, to - from);
            // The width comes from the advances and not from the painter, so the next piece starts
            // where xOf and columnAt expect it.
            const qreal width = m_text.advance(part) / 64.0;
            if (inSelection) {
                painter.fillRect(QRectF(x, y, width, rowHeight()), pal.brush(QPalette::Highlight));
                painter.setPen(pal.color(QPalette::HighlightedText));
            } else {
                painter.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
            }
            // drawText takes the baseline, so the ascent is added to the top of the row.
            painter.drawText(QPointF(x, y + m_ascent), displayed(part));
            x += width;
        };
        // In a row with no selection both ends are r.end, and this first piece draws all of it.
        run(r.begin, selected.begin, false);
        run(selected.begin, selected.end, true);
        run(selected.end, r.end, false);
        if (selected.lineEnd)
            painter.fillRect(QRectF(x, y, m_text.advance(' ') / 64.0, rowHeight()), pal.brush(QPalette::Highlight));
    }
    if (hasFocus() && m_caretShown) {
        const int index = m_text.rowOf(m_text.caret());
        // A caret scrolled out of view has no place among the rows drawn.
        if (index >= first && index < last) {
            const qreal x = Margin + m_text.xOf(m_text.row(index), m_text.caret().column);
            const int y = Margin + (index - first) * rowHeight();
            painter.fillRect(QRectF(std::floor(x), y, 1, rowHeight()), pal.color(QPalette::Text));
        }
    }
}

void LogView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A change of height alone skips the new layout, which would go through every line of the log.
    if (m_layoutPending || lineWidthLimit() != m_text.wrapWidth()) {
        m_layoutPending = false;
        m_text.setWrapWidth(lineWidthLimit());
    }
    // Needed even when the width is unchanged, as the height decides how many rows make a page.
    updateScrollBar();
}

void LogView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // New glyph widths wrap the lines differently, so the scroll range has to follow.
        measureFont();
        updateScrollBar();
    }
}

void LogView::ensureCaretVisible()
{
    // Scrolls no further than needed: with top row 10, 6 rows visible and the caret on row 18, the
    // top becomes 13 and the caret's row is the last one shown.
    const int index = m_text.rowOf(m_text.caret());
    QScrollBar *bar = verticalScrollBar();
    if (index < bar->value())
        bar->setValue(index);
    else if (index >= bar->value() + visibleRows())
        bar->setValue(index - visibleRows() + 1);
}

void LogView::caretMoved()
{
    // The blinking starts over at each move, so the caret is seen while it travels.
    if (hasFocus())
        restartBlink();
    ensureCaretVisible();
    viewport()->update();
    announceCaret();
}

void LogView::announceCaret()
{
    // Stops before any offset is asked for, because the first one makes LogText run through the
    // whole log.
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent cursor(this, clamped(caretOffset()));
    QAccessible::updateAccessibility(&cursor);
    QAccessibleTextSelectionEvent selection(this, clamped(std::min(anchorOffset(), caretOffset())),
                                            clamped(std::max(anchorOffset(), caretOffset())));
    QAccessible::updateAccessibility(&selection);
}

void LogView::setSelectionOffsets(qint64 anchor, qint64 caret)
{
    m_text.setSelectionOffsets(anchor, caret);
    caretMoved();
}

QRect LogView::characterRect(qint64 offset) const
{
    const Position at = m_text.positionOf(offset);
    const int index = m_text.rowOf(at);
    const LogText::Row r = m_text.row(index);
    const QByteArrayView bytes = m_text.lineBytes(at.line);
    const qreal x = Margin + m_text.xOf(r, at.column);
    // At the end of a line there is no character to measure, so the rectangle has no width.
    const qreal w = at.column < bytes.size() ? m_text.advance(bytes[at.column]) / 64.0 : 0;
    return QRectF(x, Margin + (index - firstVisibleRow()) * rowHeight(), w, rowHeight()).toAlignedRect();
}

qint64 LogView::offsetAt(QPoint point) const
{
    return m_text.offsetOf(positionAt(point));
}

void LogView::keyPressEvent(QKeyEvent *event)
{
    // Shortcuts are tested before the plain keys and follow the platform's own bindings.
    if (event == QKeySequence::Copy)
        return copy();
    if (event == QKeySequence::SelectAll)
        return selectAll();
    const bool select = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    using Move = LogText::Move;
    Move how;
    switch (event->key()) {
    case Qt::Key_Up:
        how = Move::Up;
        break;
    case Qt::Key_Down:
        how = Move::Down;
        break;
    case Qt::Key_PageUp:
        // The view scrolls by a page and the caret then moves by as many rows, so it keeps its
        // height in the box. At the top the bar stops, while the caret still goes on to the first
        // row.
        verticalScrollBar()->setValue(verticalScrollBar()->value() - visibleRows());
        how = Move::PageUp;
        break;
    case Qt::Key_PageDown:
        verticalScrollBar()->setValue(verticalScrollBar()->value() + visibleRows());
        how = Move::PageDown;
        break;
    case Qt::Key_Left:
        how = Move::Left;
        break;
    case Qt::Key_Right:
        how = Move::Right;
        break;
    case Qt::Key_Home:
        how = control ? Move::TextStart : Move::RowStart;
        break;
    case Qt::Key_End:
        how = control ? Move::TextEnd : Move::RowEnd;
        break;
    default:
        // Keys not used here go on to the parent, so that a dialog can still act on them.
        return event->ignore();
    }
    m_text.move(how, select, visibleRows());
    caretMoved();
    if (select)
        publishSelection();
}

void LogView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // With Shift the anchor stays and the selection stretches to the click.
    m_text.moveCaret(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    caretMoved();
}

void LogView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = event->position().toPoint();
    // Dragging past the top or bottom edge scrolls on.
    if (point.y() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    else if (point.y() > viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    // Comes after the scrolling, because positionAt counts from the new top row.
    m_text.moveCaret(positionAt(point), true);
    caretMoved();
}

void LogView::mouseReleaseEvent(QMouseEvent *event)
{
    // Offered at the release and not during the drag, so the selected text is not copied at every
    // mouse move.
    if (event->button() == Qt::LeftButton)
        publishSelection();
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void LogView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_text.selectWordAt(positionAt(event->position().toPoint()));
    caretMoved();
    publishSelection();
}

void LogView::contextMenuEvent(QContextMenuEvent *event)
{
    // Shown, not run: the meter's clock and signals go on while it is up.
    auto *menu = new QMenu(this);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copyAction = menu->addAction(tr("&Copy"), this, &LogView::copy);
    // The menu reflects the selection at the moment it opens.
    copyAction->setEnabled(m_text.hasSelection());
    menu->addSeparator();
    menu->addAction(tr("Select All"), this, &LogView::selectAll);
    menu->popup(event->globalPos());
}

void LogView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    // Hidden at once, as the timer may have been stopped while the caret was showing.
    m_caretShown = false;
    viewport()->update();
}

void LogView::restartBlink()
{
    m_caretShown = true;
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers one showing and one hiding, so 1000 ms toggles the caret every 500. At
    // zero or below it stays shown without blinking.
    if (flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void LogView::timerEvent(QTimerEvent *event)
{
    // Timers other than the caret's belong to the base class.
    if (event->timerId() != m_blink.timerId())
        return QAbstractScrollArea::timerEvent(event);
    m_caretShown = !m_caretShown;
    viewport()->update();
}
