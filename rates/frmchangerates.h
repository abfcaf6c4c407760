#pragma once

#include "foundations/messageboxes.h"
#include "rates/rates.h"

#include <QDialog>
#include <QDir>

class QLabel;
class QLineEdit;
class QPushButton;

// The dialog in which the three rates are edited. It is given the rates in
// use; OK saves what was typed to the rates file, says so with ratesSaved
// and hides the dialog, and Cancel only hides it, so the boxes keep their
// texts until the dialog is closed by its close box, which destroys it.
// Either way it is finished and the window that opened it decides what follows.
// A text pasted or dropped into a box is taken only when every character of
// it could have been typed there; otherwise the box stays as it was.
class frmChangeRates : public QDialog
{
    Q_OBJECT

public:
    frmChangeRates(const Rates &rates, MessageBoxes &boxes, QDir appFolder, QWidget *parent = nullptr);

    void save();
    void cancel();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *txtRate[3] = {};
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    // Escape leaves the dialog as it is: no button answers it.
    void reject() override {}

signals:
    // The rates file now holds these rates.
    void ratesSaved(const Rates &rates);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    MessageBoxes &m_boxes;
    QDir m_appFolder;
};
