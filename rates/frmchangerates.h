#pragma once

#include "foundations/messageboxes.h"
#include "rates/rates.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The dialog in which the three rates are edited. It is given the rates in
// use; OK hands what was typed to the window that opened it (ratesChosen),
// which saves them and then either accepts the dialog or tells it why the
// save failed (saveFailed), and the dialog stays open with what was typed.
// Cancel only hides it, so the boxes keep their texts until the dialog is
// closed by its close box, which destroys it. Either way it is finished and
// the window that opened it decides what follows. It writes no file.
// A text pasted or dropped into a box is taken only when every character of
// it could have been typed there; otherwise the box stays as it was.
class frmChangeRates : public QDialog
{
    Q_OBJECT

public:
    frmChangeRates(const Rates &rates, MessageBoxes &boxes, QWidget *parent = nullptr);

    void save();
    void cancel();
    // Saving the rates chosen failed, for this reason.
    void saveFailed(const QString &error);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *txtRate[3] = {};
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    // Escape leaves the dialog as it is: no button answers it.
    void reject() override {}

signals:
    // OK with these rates typed: they are to be saved.
    void ratesChosen(const Rates &rates);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    MessageBoxes &m_boxes;
};
