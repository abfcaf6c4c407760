#pragma once

#include "foundations/messageboxes.h"

#include <QDir>
#include <QWidget>

class frmTolvane;
class QLabel;
class QLineEdit;
class QPushButton;

// The dialog in which the three rates are edited. OK saves them to the
// rates file and makes the main window read the file again, so the file
// stays the single source of truth; OK and Cancel only hide the dialog, so
// the boxes keep their texts until the dialog is closed by its close box.
class frmChangeRates : public QWidget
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void keepOnlyTypeableText(QLineEdit *box);

    frmTolvane &m_main;
    MessageBoxes &m_boxes;
    QDir m_appFolder;
};
