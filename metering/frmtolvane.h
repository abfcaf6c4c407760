#pragma once

#include "foundations/autosizelabel.h"
#include "foundations/clock.h"
#include "foundations/messageboxes.h"
#include "calllog/pendingcalls.h"
#include "metering/callmeter.h"
#include "metering/callnotices.h"

#include <QDir>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>

class frmAbout;
class frmChangeRates;
class frmCostsLog;
class frmCostsSummary;
class Notifier;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTimer;

// The main window: it shows the call that its CallMeter meters, starts and
// stops it, and opens the other windows from its menu. One precise
// one-second timer shows the time and charges each minute as it ends.
// During a call it keeps going whether this window is shown, hidden or
// minimised; outside a call it runs only while the window is in sight, so
// that the clock and the rate shown stay current and an idle meter costs
// nothing. Every way out of the program stops a running call and logs it
// first, and a call that cannot be logged is kept (PendingCalls) until it can.
class frmTolvane : public QMainWindow
{
    Q_OBJECT

public:
    frmTolvane(Clock &clock, MessageBoxes &boxes, QDir appFolder, QWidget *parent = nullptr);
    ~frmTolvane() override;

    const CallMeter &meter() const { return m_meter; }
    // The rate in force when it was last chosen.
    Money rateInForce() const { return m_rateInForce; }

    // Reads the rates file; where it cannot be read, asks whether to create
    // one (Yes opens Change Rates) or end the program. False in that case.
    bool readRates();
    // Chooses the rate in force now and shows it with the time now.
    void showRateInForce();

    void startCall();
    void stopCall();
    // Ends the program at the user's wish (Exit, File > Exit, the close box).
    void exitProgram();
    // Ends the program where no window can be shown any more: a signal to
    // end, or the end of the desktop session. A call that cannot be logged
    // is told on stderr alone.
    void endWithoutWindows();
    // Non-zero when the call running at the end could not be logged.
    int exitCode() const { return m_exitCode; }
    // One tick of the timer: the time now, the time online and any minute that has ended.
    void tick();

    void openChangeRates();
    void openCostsLog();
    void openCostsSummary();
    void openAbout();

    // True once the program is ending; an exit chosen while the window is
    // still being created (No to the start-up question) comes before the
    // event loop, so the caller checks.
    bool hasEnded() const { return m_ended; }
    // For benchmarks: meter "minutes" of this length, to see an hour of ticks in minutes.
    void setMinuteLength(int ms);

    frmChangeRates *changeRatesWindow() const;
    // Brings forward the window that is on screen (this one, or the dialog
    // open in its place), as when the program is started a second time.
    void comeForward();
    // The status icon in the desktop's notification area while a call is
    // metered; none outside a call, or where the desktop has no such area.
    QSystemTrayIcon *statusIcon() const { return m_statusIcon; }

    // Shows the window at start-up unless the Change Rates window was opened
    // while it was being created: then that window alone is on screen.
    void showAtStartup();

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
    QMenu *mnuFile = nullptr;
    QAction *mnuFileExit = nullptr;
    QMenu *mnuOptions = nullptr;
    QAction *mnuChangeRates = nullptr;
    QAction *mnuOptionsDisplayLog = nullptr;
    QAction *mnuCostsSummary = nullptr;
    QMenu *mnuHelp = nullptr;
    QAction *mnuAbout = nullptr;

signals:
    // The program is to end.
    void ended();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void createControls();
    void createMenu();
    Gui::AutoSizeLabel *addValue(const char *name, const QString &text, QRect geometry);
    QString timeOfDayText(int seconds) const; // in the user's format, worked out once
    void showCost();
    void showTitle();
    void showButtonsForCall(bool running);
    void endCall();
    void endProgram(bool windowsCanBeShown);
    // Logs the calls owed from before and `stopped`; false where the log
    // could not take them (they are kept).
    bool logCalls(std::optional<CallMeter::Record> stopped, bool windowsCanBeShown);
    void logCallsLeftBehind();
    void keepRunningCall();
    void costOverflow();
    void ratesSaved();
    // Runs the timer during a call, and outside one while the window is in sight.
    void updateTimer();
    void showStatusIcon();
    // Tells the user what has become due during the call (a limit reached,
    // an hour gone, a dearer rate ahead).
    void sendNotices(const QDateTime &now);
    void noticeUnanswered(const QString &text);

    Clock &m_clock;
    MessageBoxes &m_boxes;
    QDir m_appFolder;
    QLocale m_locale;
    QString m_timeOfDayFormat;
    QString m_durationFormat;
    CallMeter m_meter;
    PendingCalls m_pending;
    Money m_rateInForce;
    // Each window exists at most once; opening it again brings it forward.
    QPointer<frmChangeRates> m_changeRates;
    QPointer<frmCostsLog> m_costsLog;
    QPointer<frmAbout> m_about;
    QPointer<frmCostsSummary> m_costsSummary;
    Notifier *m_notifier = nullptr;
    CallNotices m_notices;
    // The last notice no notification service took, kept in the status icon's tooltip.
    QString m_unansweredNotice;
    QSystemTrayIcon *m_statusIcon = nullptr;
    QMenu *m_statusMenu = nullptr;
    bool m_ended = false;
    int m_exitCode = 0;
};
