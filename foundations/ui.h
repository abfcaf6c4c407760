#pragma once

#include <QFont>
#include <QIcon>
#include <QRect>
#include <QValidator>

class QLabel;
class QPushButton;
class QWidget;

// What every window shares in its look: positions given in twips, the
// "MS Sans Serif" face and its stand-in, the program icon, centring.
namespace Gui {

// 15 twips make one pixel at 96 dots per inch.
constexpr int TwipsPerPixel = 15;
constexpr int px(int twips)
{
    return (twips + TwipsPerPixel / 2) / TwipsPerPixel;
}
inline QRect twips(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}
inline QSize twipsSize(int width, int height)
{
    return QSize(px(width), px(height));
}

// The face the windows are drawn in. Where "MS Sans Serif" is missing, as on
// Linux, Liberation Sans stands in: it has the same metrics as Arial, close
// to the original, where the usual fallback (DejaVu Sans) is too wide and clips.
QFont msSansSerif(qreal points, bool bold = false);
constexpr qreal DefaultPoints = 8.25;
constexpr qreal LabelPoints = 9.75;

// Title, version and font stand-ins for the whole application; main() and
// the tests call it once before any window is made.
void setUpApplication();

QIcon programIcon();
// The same with a red mark, for the status icon while a call is metered.
QIcon programIconInCall();

// Places a top-level window at the centre of the screen it will show on.
void centreOnScreen(QWidget *window);

// The frame of a dialog owned by the main window: a title, a fixed size, no
// minimise or maximise button, and a close box only where it has one.
Qt::WindowFlags dialogFrame(bool closeBox);

// Controls placed the way every window places them: named (as member and
// objectName), at a given position, in "MS Sans Serif" at the given size.
QLabel *addLabel(QWidget *parent, const char *name, const QString &text, QRect geometry, qreal points = DefaultPoints);
QPushButton *addButton(QWidget *parent, const char *name, const QString &text, QRect geometry);

// A box for an amount of pounds takes digits and at most one decimal point,
// typed or pasted; a comma is the decimal point as some locales write it,
// so "0,04" reads 0.04 rather than four pounds. A text that could not have
// been typed is refused whole and the box stays as it was.
class AmountValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

} // namespace Gui
