#pragma once

#include "foundations/messageboxes.h"

#include <QDir>
#include <QWidget>

class frmTolvane;
class LogView;
class QLabel;
class QPushButton;

// Shows the call log under Date, Time and Costs and clears it. Built afresh
// at every opening, so it always shows the file as it is now.
class frmCostsLog : public QWidget
{
    Q_OBJECT

public:
    frmCostsLog(frmTolvane &main, MessageBoxes &boxes, QDir appFolder);

    void Form_Load();
    void cmdClear_Click();
    void cmdOk_Click();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    LogView *Text1 = nullptr;
    QPushButton *cmdClear = nullptr;
    QPushButton *cmdOk = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void noLog();

    frmTolvane &m_main;
    MessageBoxes &m_boxes;
    QDir m_appFolder;
};
