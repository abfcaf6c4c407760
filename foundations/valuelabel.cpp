#include "foundations/valuelabel.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace Gui {

namespace {

// The text with every digit written as 0. Digits share one advance width
// and value labels do not kern, so texts of one shape are equally wide.
QString shapeOf(const QString &text)
{
    QString shape = text;
    for (QChar &c : shape)
        if (c.isDigit())
            c = u'0';
    return shape;
}

// Characters whose glyphs sit side by side at their own advances, whatever
// comes before or after them. Marks attach to their neighbours, other
// scripts are shaped, and "f" begins the Latin ligatures (fi, fl, ff) that
// a face standing in for "MS Sans Serif" may have.
bool standsAlone(QChar c)
{
    if (c.isSurrogate() || c.isMark() || c.category() == QChar::Other_Control || c == u'f')
        return false;
    if (c.script() != QChar::Script_Common && c.script() != QChar::Script_Latin)
        return false;
    switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirNSM:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return false;
    default:
        return true;
    }
}

} // namespace

ValueLabel::ValueLabel(QWidget *parent, const char *name, const QString &text, QRect geometry, const QFont &font)
    : QLabel(parent), m_designWidth(geometry.width())
{
    setObjectName(QLatin1String(name));
    setTextFormat(Qt::PlainText);
    // Kerning would pull some pairs of digits ("11") together and make the
    // label's width follow the value.
    QFont unkerned = font;
    unkerned.setKerning(false);
    setFont(unkerned);
    setGeometry(geometry);
    setFixedSize(geometry.size());
    fillsItsBackground();
    setValue(text);
}

// Where the window's background is a plain colour the label paints it
// itself, so a new value repaints the label alone and not the window
// beneath it too.
void ValueLabel::fillsItsBackground()
{
    const QBrush &background = palette().brush(backgroundRole());
    setAttribute(Qt::WA_OpaquePaintEvent, background.style() == Qt::SolidPattern && background.isOpaque());
}

void ValueLabel::setValue(const QString &text)
{
    setText(text);
    // Measured by advance widths, which are the same for every digit, not by
    // the ink of the glyphs, which is not: "00:00:01" is as wide as "00:01:08".
    // Measuring is text shaping, so it is done only when the shape changes,
    // not at every tick of the clock.
    const QString shape = shapeOf(text);
    if (shape == m_measuredShape)
        return;
    m_measuredShape = shape;
    const QMargins margins = contentsMargins();
    const int needed = fontMetrics().horizontalAdvance(text) + 1 + margins.left() + margins.right();
    // A fixed size tells Qt that a new value moves nothing around the label,
    // so that setting one asks for a repaint and nothing more.
    setFixedSize(std::max(m_designWidth, needed), height());
}

void ValueLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        fillsItsBackground();
    if (event->type() != QEvent::FontChange)
        return;
    if (font().kerning()) {
        QFont unkerned = font();
        unkerned.setKerning(false);
        setFont(unkerned); // comes back here once more, unkerned
        return;
    }
    m_rawFont = QRawFont();
    m_glyphOf.clear();
    m_glyphText.clear();
    m_glyphsValid = false;
    m_measuredShape.clear();
    setValue(text());
}

// The label as the program places it: plain text on one line, left aligned
// and centred vertically, without frame, margin or indent.
bool ValueLabel::drawsPlainly() const
{
    return alignment() == (Qt::AlignLeft | Qt::AlignVCenter) && frameShape() == QFrame::NoFrame && margin() == 0
        && indent() <= 0 && !wordWrap() && isEnabled() && layoutDirection() == Qt::LeftToRight;
}

bool ValueLabel::prepareGlyphs()
{
    const QString current = text();
    if (current == m_glyphText && m_rawFont.isValid())
        return m_glyphsValid;
    m_glyphText = current;
    m_glyphsValid = false;
    if (current.isEmpty() || !std::all_of(current.cbegin(), current.cend(), standsAlone))
        return false;
    if (!m_rawFont.isValid())
        m_rawFont = QRawFont::fromFont(font());
    if (!m_rawFont.isValid())
        return false;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(current.size());
    positions.reserve(current.size());
    qreal x = 0;
    for (QChar c : current) {
        auto found = m_glyphOf.constFind(c.unicode());
        if (found == m_glyphOf.cend()) {
            Glyph glyph;
            const QList<quint32> index = m_rawFont.glyphIndexesForString(QString(c));
            if (index.size() == 1 && index.first() != 0) {
                glyph.index = index.first();
                glyph.advance = m_rawFont.advancesForGlyphIndexes(index, QRawFont::SeparateAdvances).value(0).x();
            }
            found = m_glyphOf.insert(c.unicode(), glyph);
        }
        if (found->index == 0)
            return false; // another face would stand in for this character
        glyphs.append(found->index);
        positions.append(QPointF(x, 0));
        x += found->advance;
    }
    m_glyphs.setRawFont(m_rawFont);
    m_glyphs.setGlyphIndexes(glyphs);
    m_glyphs.setPositions(positions);
    m_glyphsValid = true;
    return true;
}

void ValueLabel::paintEvent(QPaintEvent *event)
{
    m_drewGlyphs = drawsPlainly() && prepareGlyphs();
    QPainter painter(this);
    if (testAttribute(Qt::WA_OpaquePaintEvent))
        painter.fillRect(event->rect(), palette().color(backgroundRole()));
    if (!m_drewGlyphs) {
        painter.end();
        QLabel::paintEvent(event);
        return;
    }
    painter.setPen(palette().color(foregroundRole()));
    // Where a plain label puts its line: centred on the line's height,
    // ascent plus descent, with the baseline one ascent below its top.
    const QRect area = contentsRect();
    const qreal ascent = m_rawFont.ascent();
    const qreal top = area.y() + (area.height() - (ascent + m_rawFont.descent())) / 2;
    painter.drawGlyphRun(QPointF(area.x(), top + ascent), m_glyphs);
}

} // namespace Gui
