#pragma once

#include "foundations/currency.h"
#include "foundations/money.h"

#include <QDate>
#include <QDialog>

class QCheckBox;
class QDateEdit;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

// Records a prepaid top-up: its amount in the currency of the tariff in
// force, and the last day it may be spent on, where it expires. What is
// typed is checked before it is taken; nothing is written here, the window
// that opened it has the top-up recorded.
class frmTopUp : public QDialog
{
    Q_OBJECT

public:
    frmTopUp(const Currency &currency, QDate today, QWidget *parent);

    QLineEdit *txtAmount = nullptr;
    QCheckBox *chkExpires = nullptr;
    QDateEdit *dtpExpires = nullptr;
    QLabel *lblWhy = nullptr;
    QDialogButtonBox *buttons = nullptr;

signals:
    // OK with an amount that can be taken; `expires` not valid: never.
    void topUpChosen(Money amount, QDate expires);

private:
    void take();

    Currency m_currency;
};
