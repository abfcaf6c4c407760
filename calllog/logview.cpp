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

constexpr int Margin = 4;

// Control characters have no glyph; they are drawn as a replacement mark so
// that a damaged log shows where it is damaged. A tab is drawn as a blank.
char16_t drawable(char16_t c)
{
    if (c == u'\t')
        return u' ';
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
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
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
        if (index == 0 && selectionCount() == 1) {
            *start = clamped(std::min(view()->anchorOffset(), view()->caretOffset()));
            *end = clamped(std::max(view()->anchorOffset(), view()->caretOffset()));
        }
    }
    int selectionCount() const override { return view()->anchorOffset() != view()->caretOffset() ? 1 : 0; }
    void addSelection(int start, int end) override { view()->setSelectionOffsets(start, end); }
    void removeSelection(int) override { view()->setSelectionOffsets(view()->caretOffset(), view()->caretOffset()); }
    void setSelection(int, int start, int end) override { view()->setSelectionOffsets(start, end); }
    int cursorPosition() const override { return clamped(view()->caretOffset()); }
    void setCursorPosition(int position) override { view()->setSelectionOffsets(position, position); }
    QString text(int start, int end) const override { return view()->textRange(start, end); }
    int characterCount() const override { return clamped(view()->characterCount()); }
    QRect characterRect(int offset) const override
    {
        const QRect local = view()->characterRect(offset);
        return QRect(view()->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return clamped(view()->offsetAt(view()->viewport()->mapFromGlobal(point)));
    }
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
    return nullptr;
}

} // namespace

LogView::LogView(QWidget *parent) : QAbstractScrollArea(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(logViewAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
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
    measureFont();
    layoutRows();
}

void LogView::setRecords(CallLog::Records records)
{
    m_records = std::move(records);
    m_lineOffsets.clear();
    m_caret = m_anchor = {};
    m_goalX = -1;
    m_rowStart.clear();
    m_rows = int(std::min<qsizetype>(lineCount(), std::numeric_limits<int>::max()));
    // Before the first show the box does not know its width yet: laying the
    // rows out now would wrap every line at a width it will never have.
    m_layoutPending = testAttribute(Qt::WA_PendingResizeEvent);
    if (!m_layoutPending)
        layoutRows();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void LogView::clear()
{
    setRecords({});
}

QString LogView::text() const
{
    return m_records.joined();
}

QString LogView::selectedText() const
{
    return textBetween(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret), "\n");
}

int LogView::rowCount() const
{
    return m_rows;
}

int LogView::firstVisibleRow() const
{
    return verticalScrollBar()->value();
}

void LogView::selectAll()
{
    m_anchor = {};
    m_caret = {lineCount() - 1, 0};
    viewport()->update();
    publishSelection();
}

// Selected text is offered as the X11 primary selection, as a text box
// does, so a middle click pastes it elsewhere.
void LogView::publishSelection() const
{
    QClipboard *clipboard = QApplication::clipboard();
    if (m_anchor != m_caret && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void LogView::copy() const
{
    if (m_anchor != m_caret)
        QApplication::clipboard()->setText(selectedText());
}

QByteArrayView LogView::lineBytes(qsizetype line) const
{
    return line < m_records.count() ? m_records.bytes(line) : QByteArrayView();
}

QString LogView::displayed(QByteArrayView bytes)
{
    QString text = TextFiles::fromWindows1252(bytes);
    for (QChar &c : text)
        c = QChar(drawable(c.unicode()));
    return text;
}

void LogView::measureFont()
{
    QByteArray everyByte(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        everyByte[b] = char(b);
    const QString drawn = displayed(everyByte); // one character for each byte
    const QFontMetricsF metrics(font());
    for (int b = 0; b < 256; ++b)
        m_advance[b] = qint32(std::lround(metrics.horizontalAdvance(drawn.at(b)) * 64));
    m_lineSpacing = std::max(1, int(std::ceil(metrics.lineSpacing())));
    m_ascent = int(std::round(metrics.ascent()));
}

int LogView::lineWidthLimit() const
{
    return std::max(1, viewport()->width() - 2 * Margin);
}

qint64 LogView::advance(QByteArrayView bytes) const
{
    qint64 width = 0;
    for (char b : bytes)
        width += m_advance[uchar(b)];
    return width;
}

void LogView::layoutRows()
{
    m_layoutPending = false;
    m_wrapWidth = lineWidthLimit();
    m_rowStart.clear();
    m_breaksLine = -1;
    const qsizetype lines = lineCount();
    const qint64 limit = qint64(m_wrapWidth) * 64;
    qsizetype line = 0;
    while (line < lines && advance(lineBytes(line)) <= limit)
        ++line;
    if (line == lines) {
        m_rows = int(lines);
    } else {
        // Some line wraps: from here on rows and lines part ways.
        m_rowStart.resize(size_t(lines));
        for (qsizetype l = 0; l < line; ++l)
            m_rowStart[size_t(l)] = int(l);
        qint64 rows = line;
        for (qsizetype l = line; l < lines; ++l) {
            m_rowStart[size_t(l)] = int(rows);
            rows += advance(lineBytes(l)) <= limit ? 1 : qint64(breaksOf(l).size());
        }
        m_rows = int(std::min<qint64>(rows, std::numeric_limits<int>::max()));
    }
    updateScrollBar();
}

std::vector<qsizetype> LogView::breaksOf(qsizetype line) const
{
    // Greedy wrapping as a text box does it: break after the last blank that
    // fits, or inside a word that is wider than the box; blanks may hang
    // past the edge.
    const QByteArrayView bytes = lineBytes(line);
    const qint64 limit = qint64(m_wrapWidth) * 64;
    std::vector<qsizetype> starts{0};
    qsizetype rowBegin = 0;
    qsizetype afterBlank = -1;
    qint64 x = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        const qint64 w = m_advance[uchar(b)];
        if (b != ' ' && x + w > limit && i > rowBegin) {
            rowBegin = afterBlank > rowBegin ? afterBlank : i;
            starts.push_back(rowBegin);
            x = advance(bytes.sliced(rowBegin, i - rowBegin));
            afterBlank = -1;
        }
        x += w;
        if (b == ' ')
            afterBlank = i + 1;
    }
    return starts;
}

const std::vector<qsizetype> &LogView::cachedBreaks(qsizetype line) const
{
    if (m_breaksLine != line) {
        m_breaks = breaksOf(line);
        m_breaksLine = line;
    }
    return m_breaks;
}

int LogView::firstRowOf(qsizetype line) const
{
    return m_rowStart.empty() ? int(line) : m_rowStart[size_t(line)];
}

LogView::Row LogView::row(int index) const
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

int LogView::rowOf(Position position) const
{
    const int first = firstRowOf(position.line);
    const int next = position.line + 1 < lineCount() ? firstRowOf(position.line + 1) : m_rows;
    if (next - first <= 1)
        return first;
    const std::vector<qsizetype> &breaks = cachedBreaks(position.line);
    const auto it = std::upper_bound(breaks.begin(), breaks.end(), position.column);
    return first + int(std::max<qsizetype>(0, (it - breaks.begin()) - 1));
}

qsizetype LogView::columnAt(const Row &r, qreal x) const
{
    const QByteArrayView bytes = lineBytes(r.line);
    const qint64 target = qint64(std::floor(x * 64));
    qint64 left = 0;
    for (qsizetype c = r.begin; c < r.end; ++c) {
        const qint64 w = m_advance[uchar(bytes[c])];
        if (target < left + w / 2)
            return c;
        left += w;
    }
    return r.end;
}

LogView::Position LogView::positionAt(QPoint point) const
{
    const int index = std::clamp(firstVisibleRow() + (point.y() - Margin) / rowHeight(), 0, m_rows - 1);
    const Row r = row(index);
    return {r.line, columnAt(r, point.x() - Margin)};
}

int LogView::visibleRows() const
{
    return std::max(1, (viewport()->height() - Margin) / rowHeight());
}

void LogView::updateScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, std::max(0, m_rows - visibleRows()));
    bar->setPageStep(visibleRows());
    bar->setSingleStep(1);
}

void LogView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void LogView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const QPalette &pal = palette();
    const Position selBegin = std::min(m_anchor, m_caret);
    const Position selEnd = std::max(m_anchor, m_caret);
    const bool selection = selBegin != selEnd;
    const int first = firstVisibleRow();
    const int last = std::min(m_rows, first + visibleRows() + 1);
    for (int index = first; index < last; ++index) {
        const Row r = row(index);
        const QByteArrayView bytes = lineBytes(r.line);
        const int y = Margin + (index - first) * rowHeight();
        // The selected columns of this row, if any.
        qsizetype a = r.end, b = r.end;
        bool lineEndSelected = false;
        if (selection && r.line >= selBegin.line && r.line <= selEnd.line) {
            a = std::clamp(r.line == selBegin.line ? selBegin.column : 0, r.begin, r.end);
            b = std::clamp(r.line == selEnd.line ? selEnd.column : r.end, r.begin, r.end);
            lineEndSelected = r.line < selEnd.line && r.end == bytes.size();
        }
        qreal x = Margin;
        auto run = [&](qsizetype from, qsizetype to, bool selected) {
            if (from >= to)
                return;
            const QByteArrayView part = bytes.sliced(from, to - from);
            const qreal width = pixels(advance(part));
            if (selected) {
                painter.fillRect(QRectF(x, y, width, rowHeight()), pal.brush(QPalette::Highlight));
                painter.setPen(pal.color(QPalette::HighlightedText));
            } else {
                painter.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
            }
            painter.drawText(QPointF(x, y + m_ascent), displayed(part));
            x += width;
        };
        run(r.begin, a, false);
        run(a, b, true);
        run(b, r.end, false);
        if (lineEndSelected)
            painter.fillRect(QRectF(x, y, pixels(m_advance[uchar(' ')]), rowHeight()), pal.brush(QPalette::Highlight));
    }
    if (hasFocus() && m_caretShown) {
        const int index = rowOf(m_caret);
        if (index >= first && index < last) {
            const Row r = row(index);
            const qreal x = Margin + pixels(advance(lineBytes(r.line).sliced(r.begin, m_caret.column - r.begin)));
            const int y = Margin + (index - first) * rowHeight();
            painter.fillRect(QRectF(std::floor(x), y, 1, rowHeight()), pal.color(QPalette::Text));
        }
    }
}

void LogView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_layoutPending || lineWidthLimit() != m_wrapWidth)
        layoutRows();
    else
        updateScrollBar();
}

void LogView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measureFont();
        layoutRows();
    }
}

void LogView::ensureCaretVisible()
{
    const int index = rowOf(m_caret);
    QScrollBar *bar = verticalScrollBar();
    if (index < bar->value())
        bar->setValue(index);
    else if (index >= bar->value() + visibleRows())
        bar->setValue(index - visibleRows() + 1);
}

void LogView::moveCaret(Position to, bool select)
{
    m_caret = to;
    if (!select)
        m_anchor = to;
    if (hasFocus())
        restartBlink();
    ensureCaretVisible();
    viewport()->update();
    announceCaret();
}

void LogView::announceCaret()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent cursor(this, clamped(caretOffset()));
    QAccessible::updateAccessibility(&cursor);
    QAccessibleTextSelectionEvent selection(this, clamped(std::min(anchorOffset(), caretOffset())),
                                            clamped(std::max(anchorOffset(), caretOffset())));
    QAccessible::updateAccessibility(&selection);
}

const std::vector<qint64> &LogView::lineOffsets() const
{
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

qint64 LogView::characterCount() const
{
    const std::vector<qint64> &offsets = lineOffsets();
    return offsets.back(); // the last line is the empty one after the final line end
}

qint64 LogView::offsetOf(Position position) const
{
    return lineOffsets()[size_t(position.line)] + position.column;
}

LogView::Position LogView::positionOf(qint64 offset) const
{
    const std::vector<qint64> &offsets = lineOffsets();
    offset = std::clamp<qint64>(offset, 0, offsets.back());
    const auto it = std::upper_bound(offsets.begin(), offsets.end(), offset);
    const qsizetype line = (it - offsets.begin()) - 1;
    // An offset inside a line end stands for the end of its line.
    return {line, std::min<qsizetype>(offset - offsets[size_t(line)], lineBytes(line).size())};
}

QString LogView::textRange(qint64 from, qint64 to) const
{
    if (to < 0)
        to = characterCount();
    const QString text = textBetween(positionOf(std::min(from, to)), positionOf(std::max(from, to)), "\r\n");
    return text;
}

void LogView::setSelectionOffsets(qint64 anchor, qint64 caret)
{
    m_anchor = positionOf(anchor);
    moveCaret(positionOf(caret), true);
}

QRect LogView::characterRect(qint64 offset) const
{
    const Position at = positionOf(offset);
    const int index = rowOf(at);
    const Row r = row(index);
    const QByteArrayView bytes = lineBytes(at.line);
    const qreal x = Margin + pixels(advance(bytes.sliced(r.begin, at.column - r.begin)));
    const qreal w = at.column < bytes.size() ? pixels(m_advance[uchar(bytes[at.column])]) : 0;
    return QRectF(x, Margin + (index - firstVisibleRow()) * rowHeight(), w, rowHeight()).toAlignedRect();
}

qint64 LogView::offsetAt(QPoint point) const
{
    return offsetOf(positionAt(point));
}

QString LogView::textBetween(Position from, Position to, const char *lineEnd) const
{
    QString text;
    for (qsizetype line = from.line; line <= to.line; ++line) {
        const QByteArrayView bytes = lineBytes(line);
        const qsizetype a = line == from.line ? std::min(from.column, bytes.size()) : 0;
        const qsizetype b = line == to.line ? std::min(to.column, bytes.size()) : bytes.size();
        text += TextFiles::fromWindows1252(bytes.sliced(a, b - a));
        if (line < to.line)
            text += QLatin1String(lineEnd);
    }
    return text;
}

void LogView::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    const bool select = event->modifiers() & Qt::ShiftModifier;
    const auto publish = qScopeGuard([&] {
        if (select)
            publishSelection();
    });
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int caretRow = rowOf(m_caret);
    const Row current = row(caretRow);
    auto caretX = [&] {
        return m_goalX >= 0 ? m_goalX
                            : pixels(advance(lineBytes(current.line).sliced(current.begin, m_caret.column - current.begin)));
    };
    auto toRow = [&](int index) {
        const qreal x = caretX();
        const Row target = row(std::clamp(index, 0, m_rows - 1));
        moveCaret({target.line, columnAt(target, x)}, select);
        m_goalX = x;
    };
    const qsizetype lastLine = lineCount() - 1;
    switch (event->key()) {
    case Qt::Key_Up:
        return toRow(caretRow - 1);
    case Qt::Key_Down:
        return toRow(caretRow + 1);
    case Qt::Key_PageUp:
        verticalScrollBar()->setValue(verticalScrollBar()->value() - visibleRows());
        return toRow(caretRow - visibleRows());
    case Qt::Key_PageDown:
        verticalScrollBar()->setValue(verticalScrollBar()->value() + visibleRows());
        return toRow(caretRow + visibleRows());
    case Qt::Key_Left:
        m_goalX = -1;
        if (m_caret.column > 0)
            return moveCaret({m_caret.line, m_caret.column - 1}, select);
        if (m_caret.line > 0)
            return moveCaret({m_caret.line - 1, lineBytes(m_caret.line - 1).size()}, select);
        return moveCaret(m_caret, select);
    case Qt::Key_Right:
        m_goalX = -1;
        if (m_caret.column < lineBytes(m_caret.line).size())
            return moveCaret({m_caret.line, m_caret.column + 1}, select);
        if (m_caret.line < lastLine)
            return moveCaret({m_caret.line + 1, 0}, select);
        return moveCaret(m_caret, select);
    case Qt::Key_Home:
        m_goalX = -1;
        return moveCaret(control ? Position{} : Position{current.line, current.begin}, select);
    case Qt::Key_End:
        m_goalX = -1;
        return moveCaret(control ? Position{lastLine, 0} : Position{current.line, current.end}, select);
    default:
        event->ignore();
    }
}

void LogView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    m_goalX = -1;
    moveCaret(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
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
    m_goalX = -1;
    moveCaret(positionAt(point), true);
}

void LogView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        publishSelection();
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void LogView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Position at = positionAt(event->position().toPoint());
    const QByteArrayView bytes = lineBytes(at.line);
    auto blank = [&](qsizetype c) { return bytes[c] == ' ' || bytes[c] == '\t'; };
    qsizetype begin = at.column, end = at.column;
    while (begin > 0 && !blank(begin - 1))
        --begin;
    while (end < bytes.size() && !blank(end))
        ++end;
    m_anchor = {at.line, begin};
    moveCaret({at.line, end}, true);
    publishSelection();
}

void LogView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(tr("&Copy"), this, &LogView::copy);
    copyAction->setEnabled(m_anchor != m_caret);
    menu.addSeparator();
    menu.addAction(tr("Select All"), this, &LogView::selectAll);
    menu.exec(event->globalPos());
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
    m_caretShown = false;
    viewport()->update();
}

void LogView::restartBlink()
{
    m_caretShown = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void LogView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_blink.timerId())
        return QAbstractScrollArea::timerEvent(event);
    m_caretShown = !m_caretShown;
    viewport()->update();
}
