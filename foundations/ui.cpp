#include "foundations/ui.h"

#include "foundations/program.h"

#include <QRegularExpression>

#include <QApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QWidget>

namespace Gui {

namespace {

// The installed face closest to "MS Sans Serif", found by name among the
// installed families. Asking Qt for a family that is not installed has it
// search fontconfig for stand-ins, which took a good part of start-up.
QString face()
{
    static const QString chosen = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char *name : {"MS Sans Serif", "Liberation Sans", "Arial"})
            if (installed.contains(QLatin1String(name), Qt::CaseInsensitive))
                return QString::fromLatin1(name);
        return QStringLiteral("MS Sans Serif"); // Qt finds the nearest it can
    }();
    return chosen;
}

} // namespace

QFont msSansSerif(qreal points, bool bold)
{
    QFont font(face());
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void setUpApplication()
{
    QCoreApplication::setApplicationName(Program::Title);
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION));
    // Task bars and docks match the window to its desktop entry by this name
    // (the app_id on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tolvane.Tolvane"));
    // Each window sets "MS Sans Serif" for itself; menus and message boxes
    // keep the desktop's own font and size.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
}

namespace {

// Draws the clock face at whatever size is asked, when it is asked: nothing
// is rendered until the window system wants the icon, and a screen at twice
// the scale gets it drawn at twice the pixels rather than enlarged. The
// smallest size has a drawing of its own, laid on the 16-pixel grid. During
// a call the status icon carries a mark: a red dot, ringed in white, at the
// lower right, as a recording light is.
class ClockIconEngine final : public QIconEngine
{
public:
    explicit ClockIconEngine(bool inCall = false) : m_inCall(inCall) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        const qreal pixels = rect.width() * painter->device()->devicePixelRatioF();
        QSvgRenderer renderer(pixels <= 16 ? QStringLiteral(":/icons/clock16.svg")
                                           : QStringLiteral(":/icons/clock.svg"));
        renderer.render(painter, rect);
        if (!m_inCall)
            return;
        const qreal diameter = rect.width() * 0.5;
        const QRectF mark(rect.right() + 1 - diameter, rect.bottom() + 1 - diameter, diameter, diameter);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Qt::white, std::max<qreal>(1.0, diameter / 8)));
        painter->setBrush(QColor(0xd0, 0x10, 0x10));
        painter->drawEllipse(mark.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        const QString key = QStringLiteral("tolvane-clock-%1x%2@%3%4")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(scale)
                                .arg(m_inCall ? QStringLiteral("-call") : QString());
        QPixmap pixmap;
        if (QPixmapCache::find(key, &pixmap))
            return pixmap;
        pixmap = QPixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(&painter, QRect(QPoint(), size), mode, state);
        painter.end();
        QPixmapCache::insert(key, pixmap);
        return pixmap;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(16, 16), QSize(32, 32)}; }
    QIconEngine *clone() const override { return new ClockIconEngine(m_inCall); }
    QString key() const override { return QStringLiteral("tolvane-clock"); }

private:
    bool m_inCall;
};

} // namespace

QIcon programIcon()
{
    return QIcon(new ClockIconEngine);
}

QIcon programIconInCall()
{
    return QIcon(new ClockIconEngine(true));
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

Qt::WindowFlags dialogFrame(bool closeBox)
{
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
    if (closeBox)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

QLabel *addLabel(QWidget *parent, const char *name, const QString &text, QRect geometry, qreal points)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setFont(msSansSerif(points));
    return label;
}

namespace {

// Enter on a focused push button presses it, as Space does, in every
// window; no button becomes a default button for it.
class EnterPresses final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto *button = static_cast<QPushButton *>(watched);
        if (button->isEnabled())
            button->click();
        return true;
    }
};

} // namespace

QPushButton *addButton(QWidget *parent, const char *name, const QString &text, QRect geometry)
{
    static EnterPresses *const enterPresses = new EnterPresses(QCoreApplication::instance());
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    button->installEventFilter(enterPresses);
    return button;
}

QValidator::State AmountValidator::validate(QString &input, int &) const
{
    input.replace(u',', u'.');
    static const QRegularExpression amount(QStringLiteral("^[0-9]*\\.?[0-9]*$"));
    return amount.match(input).hasMatch() ? Acceptable : Invalid;
}

} // namespace Gui
