#include "foundations/ui.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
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
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/clock.svg"));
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

void makeGrowing(QLabel *label)
{
    label->setProperty(DesignWidth, label->width());
}

void setGrowingText(QLabel *label, const QString &text)
{
    label->setText(text);
    const int design = label->property(DesignWidth).toInt();
    label->resize(std::max(design, label->sizeHint().width()), label->height());
}

} // namespace Gui
