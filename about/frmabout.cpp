#include "about/frmabout.h"

#include "foundations/ui.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVersionNumber>

namespace {

// A picture box holding a drawing. The drawing is scaled to fit the box
// with its shape kept and centred, and is drawn as vectors at whatever
// resolution the screen has, so it stays sharp at any scale.
class PictureBox : public QWidget
{
public:
    PictureBox(const QString &drawing, QWidget *parent) : QWidget(parent), m_renderer(drawing, this) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QSizeF size = m_renderer.defaultSize();
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        m_renderer.render(&painter, target);
        if (hasFocus()) {
            QPen pen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
            painter.setPen(pen);
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    QSvgRenderer m_renderer;
};

} // namespace

frmAbout::frmAbout(const QDir &filesFolder, QWidget *parent) : QDialog(parent, Gui::dialogFrame(false))
{
    setObjectName(QStringLiteral("frmAbout"));
    // Its texts are drawn black, so its face stays light whatever the
    // desktop's colours: black on a dark face could not be read.
    setPalette(QPalette(QColor(0xF0, 0xF0, 0xF0)));
    setWindowIcon(QIcon());
    setFont(Gui::msSansSerif(Gui::DefaultPoints));
    setFixedSize(Gui::twipsSize(5730, 3555));

    picIcon = new PictureBox(QStringLiteral(":/icons/payphone.svg"), this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setGeometry(Gui::twips(120, 240, 855, 1515));
    picIcon->setFocusPolicy(Qt::TabFocus);
    picIcon->setAccessibleName(tr("Picture of a payphone"));

    lblTitle = Gui::addLabel(this, "lblTitle", QString(), Gui::twips(1050, 240, 3885, 480));
    lblTitle->setFont(Gui::msSansSerif(13.5, true));
    lblVersion = Gui::addLabel(this, "lblVersion", QString(), Gui::twips(1050, 780, 3885, 225));
    lblDescription = Gui::addLabel(this, "lblDescription",
                                   tr("This program is provided as is, the author has no responsibility "
                                      "for any damage or errors resuting from the use of the program."),
                                   Gui::twips(1050, 1125, 3885, 1170));
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Where this start keeps its files: each copy of the program, and each
    // user of an installed one, has a set of its own. The whole path is
    // the tooltip and can be selected, where the line shows it shortened.
    const QString folder = QDir::toNativeSeparators(filesFolder.absolutePath());
    lblFiles = Gui::addLabel(this, "lblFiles", QString(), Gui::twips(1050, 1785, 3885, 510));
    lblFiles->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblFiles->setText(tr("Its rates and log are kept in:") + u'\n'
                      + lblFiles->fontMetrics().elidedText(folder, Qt::ElideMiddle, lblFiles->width()));
    lblFiles->setToolTip(folder);
    lblFiles->setAccessibleDescription(folder);
    lblFiles->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The etched rule across the window: a grey line with a white one just below it.
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    Line1->setGeometry(QRect(QPoint(Gui::px(90), Gui::px(2445)), QPoint(Gui::px(5654), Gui::px(2460))));

    lblDisclaimer = Gui::addLabel(this, "lblDisclaimer", tr("Written by the Tolvane contributors."),
                                  Gui::twips(255, 2625, 3870, 225));
    Label1 = Gui::addLabel(this, "Label1", tr("© 2026 Tolvane"), Gui::twips(240, 3000, 1215, 255));

    cmdOK = Gui::addButton(this, "cmdOK", tr("OK"), Gui::twips(4245, 3000, 1260, 345));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    setTabOrder(cmdOK, picIcon);

    const QString title = QCoreApplication::applicationName();
    setWindowTitle(tr("About ") + title);
    const QVersionNumber version = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    lblVersion->setText(
        tr("Version %1.%2.%3").arg(version.majorVersion()).arg(version.minorVersion()).arg(version.microVersion()));
    lblTitle->setText(title);

    Gui::centreOnScreen(this);
    cmdOK->setFocus();
}

// Escape presses OK, the cancel button.
void frmAbout::reject()
{
    accept();
}

// The window has no close box, but a window manager can still ask it to close.
void frmAbout::closeEvent(QCloseEvent *event)
{
    event->accept();
    accept();
}
