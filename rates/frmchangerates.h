#pragma once

#include "foundations/messageboxes.h"

#include <QDir>
#include <QDialog>

class frmTolvane;
class QLabel;
class QLineEdit;
class QPushButton;

// The dialog in which the three rates are edited. OK saves them to the
// rates file and makes the main window read the file again, so the file
// stays the single source of truth; OK and Cancel only hide the dialog, so
// the boxes keep their texts until the dialog is closed by its close box.
// A text pasted or dropped into a box is taken only when every character of
// it could have been typed there; otherwise the box stays as it was.
class frmChangeRates : public QDialog
{
    Q_OBJECT

public:
    frmChangeRates(frmTolvane &main, MessageBoxes &boxes, QDir appFolder);

    void Form_Load();
    void OKButton_Click();
    void CancelButton_Click();
    // Whether the typed character k stays in box `Index`.
    bool txtRate_KeyPress(int Index, QChar k);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *txtRate[3] = {};
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    // Escape leaves the dialog as it is: there is no cancel button.
    void reject() override {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    frmTolvane &m_main;
    MessageBoxes &m_boxes;
    QDir m_appFolder;
};
