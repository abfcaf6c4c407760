#pragma once

#include <QLabel>

namespace Gui {

// A label that sizes itself to its text and grows to the right, never
// narrower than it was drawn, for values that change while the program
// runs (the time now changes every second).
//
// Its size is fixed, so a new value only asks for a repaint and not for the
// window to be laid out again; the width is measured again only when the
// text changes shape, since every digit is as wide as any other.
class AutoSizeLabel : public QLabel
{
    Q_OBJECT

public:
    AutoSizeLabel(QWidget *parent, const char *name, const QString &text, QRect geometry, const QFont &font);

    // Shows a new value, widening the label if the text needs it.
    void setValue(const QString &text);

private:
    int m_designWidth;
    QString m_measuredShape; // the text's shape when the width was last measured
};

} // namespace Gui
