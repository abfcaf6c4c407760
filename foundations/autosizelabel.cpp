#include "foundations/autosizelabel.h"

#include <algorithm>

namespace Gui {

namespace {

// The text with every digit written as 0: texts of one shape are equally wide.
QString shapeOf(QString text)
{
    for (QChar &c : text)
        if (c.isDigit())
            c = u'0';
    return text;
}

} // namespace

AutoSizeLabel::AutoSizeLabel(QWidget *parent, const char *name, const QString &text, QRect geometry, const QFont &font)
    : QLabel(parent), m_designWidth(geometry.width())
{
    setObjectName(QLatin1String(name));
    setTextFormat(Qt::PlainText);
    // Kerning would pull some pairs of digits ("11") together, so the width
    // of a time would follow its value.
    QFont unkerned = font;
    unkerned.setKerning(false);
    setFont(unkerned);
    setGeometry(geometry);
    setFixedSize(geometry.size());
    setValue(text);
}

void AutoSizeLabel::setValue(const QString &text)
{
    setText(text);
    const QString shape = shapeOf(text);
    if (shape == m_measuredShape)
        return;
    m_measuredShape = shape;
    const QMargins margins = contentsMargins();
    const int needed = fontMetrics().horizontalAdvance(text) + 1 + margins.left() + margins.right();
    setFixedSize(std::max(m_designWidth, needed), height());
}

} // namespace Gui
