/*
 * Builds the top-up dialog and passes what was entered on through topUpChosen. OK leads to take(),
 * which has the typed amount checked: a refusal is explained in the dialog, which stays open,
 * while a good amount is emitted and the dialog closes.
 */
#include "spending/frmtopup.h"

#include "spending/topups.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmTopUp::frmTopUp(const Currency &currency, QDate today, QWidget *parent) : QDialog(parent), m_currency(currency)
{
    setObjectName(QStringLiteral("frmTopUp"));
    setWindowTitle(tr("Top Up"));
    txtAmount = new QLineEdit(this);
    txtAmount->setObjectName(QStringLiteral("txtAmount"));
    auto *amountCaption = new QLabel(tr("&Amount: %1").arg(currency.symbol), this);
    amountCaption->setBuddy(txtAmount);

    chkExpires = new QCheckBox(tr("&Expires: to be spent by"), this);
    chkExpires->setObjectName(QStringLiteral("chkExpires"));
    chkExpires->setChecked(true);
    // Six calendar months on, cut to the month's last day where needed: 31 August gives 28 or 29
    // February.
    dtpExpires = new QDateEdit(today.addMonths(6), this);
    dtpExpires->setObjectName(QStringLiteral("dtpExpires"));
    dtpExpires->setAccessibleName(tr("Last day it may be spent on"));
    dtpExpires->setCalendarPopup(true);
    dtpExpires->setMinimumDate(today);
    dtpExpires->setDisplayFormat(QStringLiteral("d MMM yyyy"));
    // Both start enabled and ticked, so only later changes need passing on.
    connect(chkExpires, &QCheckBox::toggled, dtpExpires, &QWidget::setEnabled);

    lblWhy = new QLabel(this);
    lblWhy->setObjectName(QStringLiteral("lblWhy"));
    lblWhy->setWordWrap(true);
    lblWhy->setVisible(false);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Not connected to accept() directly, or a refused amount would still close the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &frmTopUp::take);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The dialog deletes itself however it ends, so it must be made with new and not used
    // afterwards.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    auto *form = new QFormLayout;
    form->addRow(amountCaption, txtAmount);
    form->addRow(chkExpires, dtpExpires);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("What you paid in, to be taken from as calls are charged:"), this));
    layout->addLayout(form);
    layout->addWidget(lblWhy);
    layout->addWidget(buttons);
    txtAmount->setFocus();
}

void frmTopUp::take()
{
    QString why;
    const std::optional<Money> amount = TopUps::amountFrom(txtAmount->text(), m_currency, &why);
    if (!amount) {
        lblWhy->setText(why);
        lblWhy->setVisible(true);
        txtAmount->setFocus();
        txtAmount->selectAll();
        return;
    }
    // Emitted before accept(), while the fields still stand. An unticked box sends an invalid
    // date, whatever the disabled field shows.
    emit topUpChosen(*amount, chkExpires->isChecked() ? dtpExpires->date() : QDate());
    accept();
}
