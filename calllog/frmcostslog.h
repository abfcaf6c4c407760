#pragma once

#include "foundations/messageboxes.h"

#include <QDialog>
#include <QDir>

class LogView;
class QLabel;
class QPushButton;

// Shows the call log under Date, Time and Costs and clears it. Built afresh
// at every opening, so it always shows the file as it is now; OK finishes
// and destroys it, and the window that opened it decides what follows.
class frmCostsLog : public QDialog
{
    Q_OBJECT

public:
    frmCostsLog(MessageBoxes &boxes, QDir appFolder, QWidget *parent);

    // Reads the log into the box.
    void load();
    void clearLog();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    LogView *Text1 = nullptr;
    QPushButton *cmdClear = nullptr;
    QPushButton *cmdOk = nullptr;

    // Escape leaves the window as it is: there is no cancel button.
    void reject() override {}

signals:
    // The user has been told there is no log to show or clear; the window
    // stays open with what it shows.
    void noLogShown();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void noLog();
    void moveLogToTrash();

    MessageBoxes &m_boxes;
    QDir m_appFolder;
};
