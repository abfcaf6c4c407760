#pragma once

#include "foundations/messageboxes.h"
#include "rates/holidays.h"
#include "settings/preferences.h"
#include "settings/settings.h"

#include <QDate>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Options > Preferences: the network interface of the paid connection (one
// of those present, or a name typed by hand, since a modem's interface
// exists only while it is connected), whether Tolvane starts when the user
// logs in, the day the phone bill's month starts on, and the bank holidays
// charged at the weekend rate (a region's, and dates of the user's own),
// with the next few of them listed. It is given the values in force and
// hands back what was chosen (chosen); the window that opened it saves them
// and either accepts it or tells it why saving failed, and it stays open.
// It writes no file.
class frmPreferences : public QDialog
{
    Q_OBJECT

public:
    // `problems`: what in the settings file cannot be taken as written,
    // shown beside the field it is for.
    frmPreferences(const Preferences &inForce, const QStringList &interfaces, QDate today, MessageBoxes &boxes,
                   const QList<Settings::Problem> &problems = {}, QWidget *parent = nullptr);

    void saveFailed(const QString &error);

    QComboBox *cboInterface = nullptr;
    QCheckBox *chkStartAtLogin = nullptr;
    QSpinBox *spnBillFirstDay = nullptr;
    QComboBox *cboHolidays = nullptr;
    QLineEdit *txtOwnHolidays = nullptr;
    QLabel *lblNextHolidays = nullptr;
    QLabel *lblInterfaceProblem = nullptr;
    QLabel *lblBillProblem = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;

signals:
    void chosen(const Preferences &preferences);

private:
    // The holidays as the controls now set them; nothing where a date typed
    // is not one, and why each is not.
    std::optional<Holidays> holidays(QStringList *problems = nullptr) const;
    void showNextHolidays();
    static void fitHeight(QLabel *label);
    void choose();

    MessageBoxes &m_boxes;
    QDate m_today;
    int m_wrapWidth = 0; // of the texts inside "The phone bill"
};
