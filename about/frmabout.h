#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// Title, version, the payphone picture and the notices. Built afresh at
// every opening and destroyed by OK, which Enter and Escape also press;
// leaving it shows the window that opened it again.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent);

    void Form_Load();
    void cmdOK_Click();

    QWidget *picIcon = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDescription = nullptr;
    QWidget *Line1[2] = {};
    QLabel *lblDisclaimer = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *cmdOK = nullptr;

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
};
