#pragma once

#include "foundations/clock.h"
#include "foundations/clockvalues.h"
#include "foundations/messageboxes.h"
#include "foundations/money.h"
#include "foundations/autosizelabel.h"
#include "metering/minutemeter.h"

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>

class frmAbout;
class frmChangeRates;
class frmCostsLog;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTimer;

// The main window: it is the program. It owns the call state and the three
// rates, meters one call at a time between Start and Stop, and opens the
// other windows from its menu. While a call runs both timers keep going,
// whether this window is shown, hidden or minimised.
class frmTolvane : public QMainWindow
{
    Q_OBJECT

public:
    frmTolvane(Clock &clock, MessageBoxes &boxes, QDir appFolder, QWidget *parent = nullptr);
    ~frmTolvane() override;

    // Call state and rates, shared with the other windows.
    int dteStartTime = 0; // seconds from midnight; below zero once the call passed midnight
    QDate dteDate;
    int dteTimeNow = 0;
    int dteTimeOnline = 0;
    Money curPhoneRate;
    Money curPhoneCosts;
    Money curStandardRate;
    Money curEveningRate;
    Money curWeekendRate;
    qint16 intDisplayFlag = 0;

    // Operations the other windows use.
    void cmdExit_Click();
    void FileOpen();
    void PhoneRate();

    // True once Exit has run; main() checks it because an exit chosen while
    // the window is still being created comes before the event loop.
    bool hasEnded() const { return m_ended; }
    // For benchmarks: meter "minutes" of this length, to see an hour of ticks in minutes.
    void setMinuteLength(int ms);

    // Whether the last FileOpen read all three rates.
    bool ratesRead() const { return m_ratesRead; }
    frmChangeRates *changeRatesWindow() const;
    // The Change Rates window was closed by its close box.
    void changeRatesClosed();

    // Brings forward the window that is on screen (this one, or the dialog
    // open in its place), as when the program is started a second time.
    void comeForward();
    // The status icon in the desktop's notification area while a call is
    // metered; none outside a call, or where the desktop has no such area.
    QSystemTrayIcon *statusIcon() const { return m_statusIcon; }

    // Shows the window at start-up unless the Change Rates window was opened
    // while it was being created: then that window alone is on screen.
    void showAtStartup();

    // Event handlers, public so that tests drive them with a fake clock.
    void Form_Load();
    void Form_Resize();
    void cmdStart_Click();
    void cmdStop_Click();
    void timSecond_Timer();
    void timMinute_Timer();
    void mnuChangeRates_Click();
    void mnuOptionsDisplayLog_Click();
    void mnuAbout_Click();

    QLabel *Label1 = nullptr;
    Gui::AutoSizeLabel *lblStart = nullptr;
    QLabel *Label3 = nullptr;
    Gui::AutoSizeLabel *lblRate = nullptr;
    QLabel *Label2 = nullptr;
    Gui::AutoSizeLabel *lblTimeNow = nullptr;
    QLabel *Label4 = nullptr;
    Gui::AutoSizeLabel *lblCosts = nullptr;
    QLabel *Label5 = nullptr;
    Gui::AutoSizeLabel *lblTimeOnline = nullptr;
    QPushButton *cmdStart = nullptr;
    QPushButton *cmdStop = nullptr;
    QPushButton *cmdExit = nullptr;
    QTimer *timSecond = nullptr;
    QTimer *timMinute = nullptr;
    QMenu *mnuFile = nullptr;
    QAction *mnuFileExit = nullptr;
    QMenu *mnuOptions = nullptr;
    QAction *mnuChangeRates = nullptr;
    QAction *mnuOptionsDisplayLog = nullptr;
    QMenu *mnuHelp = nullptr;
    QAction *mnuAbout = nullptr;

signals:
    // Exit has run: the program is to end.
    void ended();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createMenu();
    Gui::AutoSizeLabel *addValue(const char *name, const QString &text, QRect geometry);
    QString timeOfDayText(int seconds) const; // in the user's format, read once
    Money rateAt(const QDateTime &when) const;
    bool addMinute(Money rate);
    void stopTimers();
    void showCostInStatusIcon();
    void costOverflow();
    // Hands the finished call to the call log.
    void LogCall();

    Clock &m_clock;
    MessageBoxes &m_boxes;
    QDir m_appFolder;
    QLocale m_locale;
    // Read once: the clock ticks every second.
    QString m_timeOfDayFormat;
    QString m_durationFormat;
    MinuteMeter m_minutes;
    // Each window exists at most once; opening it again brings it forward.
    QPointer<frmChangeRates> m_changeRates;
    QPointer<frmCostsLog> m_costsLog;
    QPointer<frmAbout> m_about;
    QSystemTrayIcon *m_statusIcon = nullptr;
    bool m_ratesRead = false;
    bool m_ended = false;
};
