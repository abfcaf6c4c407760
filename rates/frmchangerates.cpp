#include "rates/frmchangerates.h"

#include "foundations/ui.h"
#include "metering/frmtolvane.h"
#include "rates/ratesfile.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

const QString Caption = QStringLiteral("Change Phone Rates");
const char *const BoxNames[3] = {"standard", "evening", "weekend"};
const char *const BoxTitles[3] = {"Standard rate", "Evening rate", "Weekend rate"};

bool typeable(QChar k)
{
    return (k >= u'0' && k <= u'9') || k == u'.' || k == u'\b';
}

} // namespace

frmChangeRates::frmChangeRates(frmTolvane &main, MessageBoxes &boxes, QDir appFolder)
    : QDialog(&main, Gui::dialogFrame(true)),
      m_main(main), m_boxes(boxes), m_appFolder(std::move(appFolder))
{
    setObjectName(QStringLiteral("frmChangeRates"));
    setWindowTitle(Caption);
    setWindowIcon(Gui::programIcon());
    setFont(Gui::msSansSerif(Gui::DefaultPoints));
    setFixedSize(Gui::twipsSize(6030, 2025));

    // The blanks before "£" differ so that the pound signs line up in the original face.
    Label1 = Gui::addLabel(this, "Label1", QStringLiteral("Standard Rate:  £"), Gui::twips(240, 360, 1575, 255),
                            Gui::LabelPoints);
    Label2 = Gui::addLabel(this, "Label2", QStringLiteral("Evening Rate:    £"), Gui::twips(240, 840, 1575, 255),
                            Gui::LabelPoints);
    Label3 = Gui::addLabel(this, "Label3", QStringLiteral("Weekend Rate: £"), Gui::twips(240, 1320, 1575, 255),
                            Gui::LabelPoints);
    // A whole text that could not have been typed is refused, as a typed
    // letter is: a pasted "1,50" must not become 150 pounds.
    auto *typeableOnly = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this);
    for (int i = 0; i < 3; ++i) {
        txtRate[i] = new QLineEdit(QStringLiteral("0.00"), this);
        txtRate[i]->setObjectName(QStringLiteral("txtRate(%1)").arg(i));
        txtRate[i]->setGeometry(Gui::twips(1920, 360 + 480 * i, 1215, 285));
        txtRate[i]->installEventFilter(this);
        txtRate[i]->setAccessibleName(QLatin1String(BoxTitles[i]));
        txtRate[i]->setAccessibleDescription(tr("Pounds per minute"));
        txtRate[i]->setValidator(typeableOnly);
    }
    OKButton = Gui::addButton(this, "OKButton", QStringLiteral("OK"), Gui::twips(4680, 120, 1215, 375));
    CancelButton = Gui::addButton(this, "CancelButton", QStringLiteral("Cancel"), Gui::twips(4680, 600, 1215, 375));
    setTabOrder(txtRate[0], txtRate[1]);
    setTabOrder(txtRate[1], txtRate[2]);
    setTabOrder(txtRate[2], OKButton);
    setTabOrder(OKButton, CancelButton);
    connect(OKButton, &QPushButton::clicked, this, &frmChangeRates::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmChangeRates::CancelButton_Click);

    Gui::centreOnScreen(this);
    Form_Load();
    txtRate[0]->setFocus();
}

void frmChangeRates::Form_Load()
{
    txtRate[0]->setText(m_main.curStandardRate.plainForm());
    txtRate[1]->setText(m_main.curEveningRate.plainForm());
    txtRate[2]->setText(m_main.curWeekendRate.plainForm());
}

bool frmChangeRates::txtRate_KeyPress(int Index, QChar k)
{
    Q_UNUSED(Index);
    return typeable(k);
}

bool frmChangeRates::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int index = std::find(std::begin(txtRate), std::end(txtRate), watched) - std::begin(txtRate);
    if (index == 3)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Only typed characters are filtered. Keys that type nothing (arrows,
    // Home, End, Delete, Tab) and editing shortcuts (Ctrl+A, C, X, V, Z) work as usual.
    if (key->text().isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Delete)
        return false;
    return !txtRate_KeyPress(index, key->text().at(0));
}

void frmChangeRates::OKButton_Click()
{
    Money rates[3];
    for (int i = 0; i < 3; ++i) {
        const std::optional<Money> rate = Money::fromLeadingNumber(txtRate[i]->text());
        if (!rate) {
            m_boxes.tell(this,
                         QStringLiteral("The %1 rate is too large to be held. Please type a smaller rate.")
                             .arg(QLatin1String(BoxNames[i])),
                         Caption, MessageBoxes::Icon::Error);
            txtRate[i]->setFocus();
            return;
        }
        rates[i] = *rate;
    }
    const TextFiles::WriteResult saved = RatesFile::write(m_appFolder, {rates[0], rates[1], rates[2]});
    if (!saved.ok) {
        // The dialog stays open with what was typed, so the user can try again or cancel.
        m_boxes.tell(this,
                     QStringLiteral("The rates could not be saved in 'PhoneRates.Txt':\r\n%1\r\n"
                                    "The rates in use have not changed.")
                         .arg(saved.error),
                     Caption, MessageBoxes::Icon::Error);
        return;
    }
    m_main.FileOpen();
    // If the file just written cannot be read back, FileOpen has asked the
    // user and either ended the program or brought this window up again.
    if (m_main.hasEnded() || !m_main.ratesRead())
        return;
    m_main.PhoneRate();
    hide();
    m_main.show();
}

void frmChangeRates::CancelButton_Click()
{
    hide();
    m_main.show();
}

void frmChangeRates::closeEvent(QCloseEvent *event)
{
    event->accept();
    m_main.changeRatesClosed();
}
