#pragma once

#include "foundations/autosizelabel.h"
#include "foundations/clock.h"
#include "foundations/messageboxes.h"
#include "metering/callsession.h"

#include <QDir>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>

#include <optional>

class frmAbout;
class frmChangeRates;
class frmCostsLog;
class frmCostsSummary;
class frmPreferences;
struct Preferences;
class ConnectionWatcher;
class Notifier;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSystemTrayIcon;

// The main window: it shows the call that its CallSession meters, forwards
// Start, Stop and Exit to it, and opens the other windows from its menu. It
// tells the session whether it is in sight, so that the clock ticks each
// second only while someone can see it. Every way out of the program ends
// the session first, which logs a running call.
class frmTolvane : public QMainWindow
{
    Q_OBJECT

public:
    frmTolvane(Clock &clock, MessageBoxes &boxes, QDir appFolder, QWidget *parent = nullptr);
    ~frmTolvane() override;

    CallSession &session() const { return *m_session; }

    // Ends the program at the user's wish (Exit, File > Exit, the close box).
    void exitProgram();
    // Ends the program where no window can be shown any more: a signal to
    // end, or the end of the desktop session. A call that cannot be logged
    // is told on stderr alone.
    void endWithoutWindows();
    // Non-zero when the call running at the end could not be logged.
    int exitCode() const;

    void openChangeRates();
    void openCostsLog();
    void openCostsSummary();
    void openAbout();
    void openPreferences();

    // True once the program is ending; an exit chosen while the window is
    // still being created (No to the start-up question) comes before the
    // event loop, so the caller checks.
    bool hasEnded() const { return m_ended; }

    frmChangeRates *changeRatesWindow() const;
    frmCostsSummary *costsSummaryWindow() const;
    // Brings forward the window that is on screen (this one, or the dialog
    // open in its place), as when the program is started a second time.
    void comeForward();
    // The status icon in the desktop's notification area while a call is
    // metered; none outside a call, or where the desktop has no such area.
    QSystemTrayIcon *statusIcon() const { return m_statusIcon; }

    // Shows the window at start-up unless the Change Rates window was opened
    // while it was being created: then that window alone is on screen.
    // Minimised (started at login): in the notification area alone where
    // it waits there for the connection.
    void showAtStartup(bool minimized = false);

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
    QMenu *mnuFile = nullptr;
    QAction *mnuFileExit = nullptr;
    QMenu *mnuOptions = nullptr;
    QAction *mnuChangeRates = nullptr;
    QAction *mnuOptionsDisplayLog = nullptr;
    QAction *mnuCostsSummary = nullptr;
    QAction *mnuPreferences = nullptr;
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
    // Reads the rates; where they cannot be read, asks whether to create
    // them (Yes opens Change Rates) or end the program.
    void readRates();
    void callStarted(int startTime);
    void callStopped();
    void showCost();
    void showTitle();
    void showButtonsForCall(bool running);
    void updateStatusIcon();
    void createStatusIcon();
    void updateToolTip();
    void watchConnection();
    void savePreferences(const Preferences &chosen);
    void costOverflowed();
    void tell(const QString &message, MessageBoxes::Icon icon = MessageBoxes::Icon::None);
    void noticeUnanswered(const QString &text);
    void saveRates(const Rates &rates);
    void saveLimit(std::optional<Money> limit);
    void exportCsv(const QString &path);
    void endProgram(bool windowsCanBeShown);
    void updateInSight();

    MessageBoxes &m_boxes;
    QDir m_appFolder;
    QLocale m_locale;
    QString m_timeOfDayFormat;
    QString m_durationFormat;
    CallSession *m_session = nullptr;
    // Each window exists at most once; opening it again brings it forward.
    QPointer<frmChangeRates> m_changeRates;
    QPointer<frmCostsLog> m_costsLog;
    QPointer<frmAbout> m_about;
    QPointer<frmCostsSummary> m_costsSummary;
    QPointer<frmPreferences> m_preferences;
    // The paid connection's interface, where one is chosen.
    ConnectionWatcher *m_connection = nullptr;
    Notifier *m_notifier = nullptr;
    // The last notice no notification service took, kept in the status icon's tooltip.
    QString m_unansweredNotice;
    QSystemTrayIcon *m_statusIcon = nullptr;
    QMenu *m_statusMenu = nullptr;
    bool m_windowsCanBeShown = true;
    bool m_ended = false;
};
