#include "foundations/ui.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSvgRenderer>
#include <QScreen>
#include <QWidget>

namespace Gui {

namespace {
const char DesignWidth[] = "tolvaneDesignWidth";
}

QFont msSansSerif(qreal points, bool bold)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void setUpApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral(TOLVANE_TITLE));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION));
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
}

QIcon programIcon()
{
    // Rendered here rather than left to an icon plug-in, so the executable
    // needs nothing beside it. The smallest size has a drawing of its own,
    // laid on the 16-pixel grid; the others scale the 32-pixel one.
    QIcon icon;
    auto render = [&icon](const QString &drawing, int size) {
        QSvgRenderer renderer(drawing);
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    };
    render(QStringLiteral(":/icons/clock16.svg"), 16);
    for (int size : {24, 32, 48, 64})
        render(QStringLiteral(":/icons/clock.svg"), size);
    return icon;
}

void centreOnScreen(QWidget *window)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The size must be settled first; before the first show only the layout knows it.
    if (window->layout())
        window->layout()->activate();
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

QLabel *addLabel(QWidget *parent, const char *name, const QString &text, QRect geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

QPushButton *addButton(QWidget *parent, const char *name, const QString &text, QRect geometry)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

void makeGrowing(QLabel *label)
{
    label->setProperty(DesignWidth, label->width());
    // Kerning would pull some pairs of digits ("11") together and make the
    // label's width follow the value.
    QFont font = label->font();
    font.setKerning(false);
    label->setFont(font);
}

void setGrowingText(QLabel *label, const QString &text)
{
    label->setText(text);
    // Measured by advance widths, which are the same for every digit, not by
    // the ink of the glyphs, which is not: "00:00:01" is as wide as "00:01:08".
    const int design = label->property(DesignWidth).toInt();
    const QMargins margins = label->contentsMargins();
    const int needed = label->fontMetrics().horizontalAdvance(text) + 1 + margins.left() + margins.right();
    label->resize(std::max(design, needed), label->height());
}

} // namespace Gui
