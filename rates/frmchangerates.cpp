/*
 * Lets the user edit the three rates in a dialog and hands them on as one set through ratesChosen,
 * without writing any file itself. The boxes are filled once, in the constructor, from the rates
 * passed in. OK reads them all back and emits the signal, and a failed write is reported through
 * saveFailed, while Cancel and the close box end the dialog with nothing emitted.
 */
#include "rates/frmchangerates.h"

#include "foundations/ui.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// These are only marked for translation here; tr() looks them up when they are used. Their order
// must match the indexes of Rates and txtRate, since one index serves them all.
const char *const BoxNames[3] = {QT_TRANSLATE_NOOP("frmChangeRates", "standard"),
                                 QT_TRANSLATE_NOOP("frmChangeRates", "evening"),
                                 QT_TRANSLATE_NOOP("frmChangeRates", "weekend")};
const char *const BoxTitles[3] = {QT_TRANSLATE_NOOP("frmChangeRates", "Standard rate"),
                                  QT_TRANSLATE_NOOP("frmChangeRates", "Evening rate"),
                                  QT_TRANSLATE_NOOP("frmChangeRates", "Weekend rate")};

} // namespace

frmChangeRates::frmChangeRates(const Rates &rates, MessageBoxes &boxes, QWidget *parent)
    : QDialog(parent, Gui::dialogFrame(true)), m_boxes(boxes)
{
    setObjectName(QStringLiteral("frmChangeRates"));
    setWindowTitle(tr("Change Phone Rates"));
    setWindowIcon(Gui::programIcon());
    setFont(Gui::msSansSerif(Gui::DefaultPoints));
    setFixedSize(Gui::twipsSize(6030, 2025));

    // The blanks before "£" differ so that the pound signs line up in the original face.
    Label1 = Gui::addLabel(this, "Label1", tr("Standard Rate:  £"), Gui::twips(240, 360, 1575, 255), Gui::LabelPoints);
    Label2 = Gui::addLabel(this, "Label2", tr("Evening Rate:    £"), Gui::twips(240, 840, 1575, 255), Gui::LabelPoints);
    Label3 = Gui::addLabel(this, "Label3", tr("Weekend Rate: £"), Gui::twips(240, 1320, 1575, 255), Gui::LabelPoints);
    // One validator serves all three boxes, and the dialog owns it as its parent.
    auto *typeableOnly = new Gui::AmountValidator(this);
    for (int i = 0; i < 3; ++i) {
        txtRate[i] = new QLineEdit(rates[i].plainForm(), this);
        txtRate[i]->setObjectName(QStringLiteral("txtRate(%1)").arg(i));
        // A step of 480 twips puts the boxes at 360, 840 and 1320, level with their labels.
        txtRate[i]->setGeometry(Gui::twips(1920, 360 + 480 * i, 1215, 285));
        txtRate[i]->setAccessibleName(tr(BoxTitles[i]));
        txtRate[i]->setAccessibleDescription(tr("Pounds per minute"));
        txtRate[i]->setValidator(typeableOnly);
    }
    OKButton = Gui::addButton(this, "OKButton", tr("OK"), Gui::twips(4680, 120, 1215, 375));
    CancelButton = Gui::addButton(this, "CancelButton", tr("Cancel"), Gui::twips(4680, 600, 1215, 375));
    setTabOrder(txtRate[0], txtRate[1]);
    setTabOrder(txtRate[1], txtRate[2]);
    setTabOrder(txtRate[2], OKButton);
    setTabOrder(OKButton, CancelButton);
    connect(OKButton, &QPushButton::clicked, this, &frmChangeRates::save);
    connect(CancelButton, &QPushButton::clicked, this, &frmChangeRates::cancel);

    Gui::centreOnScreen(this);
    txtRate[0]->setFocus();
}

void frmChangeRates::save()
{
    // The rates are gathered in a local set, so a refusal at the third box leaves nothing half
    // changed: the signal goes out only once all three are read.
    Rates rates;
    for (int i = 0; i < 3; ++i) {
        const std::optional<Money> rate = Money::fromLeadingNumber(txtRate[i]->text());
        if (!rate) {
            m_boxes.tell(this,
                         tr("The %1 rate is too large to be held. Please type a smaller rate.").arg(tr(BoxNames[i])),
                         windowTitle(), MessageBoxes::Icon::Error);
            // Focus goes to the box at fault, and any boxes after it are not looked at until OK is
            // pressed again.
            txtRate[i]->setFocus();
            return;
        }
        rates[i] = *rate;
    }
    // The dialog does not close itself here, because whoever handles the signal may still have to
    // report a failure in it.
    emit ratesChosen(rates);
}

void frmChangeRates::saveFailed(const QString &error)
{
    // The dialog stays open with what was typed, so the user can try again or cancel.
    m_boxes.tell(this,
                 tr("The rates could not be saved in 'PhoneRates.Txt':\r\n%1\r\n"
                    "The rates in use have not changed.")
                     .arg(error),
                 windowTitle(), MessageBoxes::Icon::Error);
}

// Ends the dialog with the result Rejected, which hides it; the typed text is dropped without a
// question.
void frmChangeRates::cancel()
{
    done(Rejected);
}

void frmChangeRates::closeEvent(QCloseEvent *event)
{
    // The close box saves nothing and destroys the dialog, so the next
    // opening fills the boxes afresh.
    event->accept();
    done(Rejected);
    // Deletion waits for the event loop, as the dialog is still handling its own event here; a
    // plain delete would destroy it under the running handler.
    deleteLater();
}
