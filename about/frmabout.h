#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// Title, version, the payphone picture and the notices. Built afresh at
// every opening and destroyed by OK, which Enter and Escape also press;
// the window that opened it decides what follows.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent);

    QWidget *picIcon = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDescription = nullptr;
    QFrame *Line1 = nullptr;
    QLabel *lblDisclaimer = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *cmdOK = nullptr;

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
};
