#pragma once

#include <QDialog>
#include <QDir>

class QFrame;
class QLabel;
class QPushButton;

// Title, version, the payphone picture and the notices, and the folder
// this start keeps its rates and log in. Built afresh at every opening and
// destroyed by OK, which Enter and Escape also press; the window that
// opened it decides what follows.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    frmAbout(const QDir &filesFolder, QWidget *parent);

    QWidget *picIcon = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *lblFiles = nullptr;
    QFrame *Line1 = nullptr;
    QLabel *lblDisclaimer = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *cmdOK = nullptr;

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
};
