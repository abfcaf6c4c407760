#pragma once

#include "foundations/messageboxes.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

// Options > Preferences: the network interface of the paid connection (one
// of those present, or a name typed by hand, since a modem's interface
// exists only while it is connected) and whether Tolvane starts when the
// user logs in. It is given the values in force and hands back what was
// chosen (chosen); the window that opened it saves them and either accepts
// it or tells it why saving failed, and it stays open. It writes no file.
class frmPreferences : public QDialog
{
    Q_OBJECT

public:
    frmPreferences(const QString &interfaceName, bool startAtLogin, const QStringList &interfaces, MessageBoxes &boxes,
                   QWidget *parent = nullptr);

    void saveFailed(const QString &error);

    QComboBox *cboInterface = nullptr;
    QCheckBox *chkStartAtLogin = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;

signals:
    void chosen(const QString &interfaceName, bool startAtLogin);

private:
    MessageBoxes &m_boxes;
};
