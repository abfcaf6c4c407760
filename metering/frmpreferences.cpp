#include "metering/frmpreferences.h"

#include "foundations/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmPreferences::frmPreferences(const QString &interfaceName, bool startAtLogin, const QStringList &interfaces,
                               MessageBoxes &boxes, QWidget *parent)
    : QDialog(parent, Gui::dialogFrame(true)), m_boxes(boxes)
{
    setObjectName(QStringLiteral("frmPreferences"));
    setWindowTitle(tr("Preferences"));
    setWindowIcon(Gui::programIcon());

    cboInterface = new QComboBox(this);
    cboInterface->setObjectName(QStringLiteral("cboInterface"));
    cboInterface->setEditable(true);
    cboInterface->setInsertPolicy(QComboBox::NoInsert);
    cboInterface->addItem(QString());
    cboInterface->addItems(interfaces);
    cboInterface->setCurrentText(interfaceName);
    cboInterface->lineEdit()->setPlaceholderText(tr("none"));
    cboInterface->setAccessibleName(tr("Network interface of the paid connection"));
    auto *caption = new QLabel(tr("&Network interface of the paid connection:"), this);
    caption->setBuddy(cboInterface);
    auto *hint = new QLabel(tr("When it comes up a call starts, and when it goes down the call stops. A modem's "
                               "interface (ppp0) exists only while it is connected: type its name. 'ip link' in a "
                               "terminal lists the interfaces. Empty: Start and Stop alone."),
                            this);
    hint->setWordWrap(true);

    chkStartAtLogin = new QCheckBox(tr("Start Tolvane when I log in"), this);
    chkStartAtLogin->setObjectName(QStringLiteral("chkStartAtLogin"));
    chkStartAtLogin->setChecked(startAtLogin);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    cmdOk = buttons->button(QDialogButtonBox::Ok);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdCancel = buttons->button(QDialogButtonBox::Cancel);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this,
            [this] { emit chosen(cboInterface->currentText().trimmed(), chkStartAtLogin->isChecked()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(cboInterface);
    layout->addWidget(hint);
    layout->addWidget(chkStartAtLogin);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Gui::centreOnScreen(this);
}

void frmPreferences::saveFailed(const QString &error)
{
    m_boxes.tell(this, tr("The preferences could not be saved:\r\n%1").arg(error), windowTitle(),
                 MessageBoxes::Icon::Error);
}
