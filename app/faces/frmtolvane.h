#pragma once

#include "foundations/autosizelabel.h"
#include "foundations/messageboxes.h"
#include "metering/callsession.h"
#include "metering/startupreport.h"
#include "settings/preferences.h"

#include <QLocale>
#include <QMainWindow>
#include <QPointer>

#include <optional>

class frmAbout;
class frmChangeRates;
class frmCostsLog;
class frmCostsSummary;
class frmPreferences;
class StatusIcon;
class QAction;
class QLabel;
class QMenu;
class QPushButton;

// The main window: a face of the call session the start made. It shows the
// call the session meters, forwards Start, Stop and Exit to it, and opens
// the other windows from its menu. It tells the session whether it is in
// sight, so that the clock ticks each second only while someone can see it.
// Every way out of the program ends the session first, which logs a running
// call; the session outlives the window.
class frmTolvane : public QMainWindow
{
    Q_OBJECT

public:
    // Shows the session as it is now, running call included.
    frmTolvane(CallSession &session, MessageBoxes &boxes, QWidget *parent = nullptr);
    ~frmTolvane() override;

    CallSession &session() const { return m_session; }

    // The start, once the event loop runs: the messages of the start's
    // report are shown one after the other, then the question about the
    // rates file where it could not be read; once they are answered the
    // window is shown (where `show`), minimised as at login where
    // `minimized`. Nothing waits: meanwhile the meter meters and a signal to
    // end ends.
    void startUp(const StartUpReport &report, bool show = true, bool minimized = false);
    // No notification service took a notice: the status icon's tooltip
    // shows it, and the minimised title goes on showing the cost.
    void noticeUnanswered(const QString &text);

    // Ends the program at the user's wish (Exit, File > Exit, the close box).
    void exitProgram();
    // Ends the program where no window can be shown any more: a signal to
    // end, or the end of the desktop session. It ends at once, whatever is
    // on screen; what a message still up said goes to stderr.
    void endWithoutWindows();
    void openChangeRates();
    void openCostsLog();
    void openCostsSummary();
    void openAbout();
    void openPreferences();

    // Brings forward the window that is on screen (this one, or the dialog
    // open in its place), as when the program is started a second time.
    void comeForward();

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
    // The window is done: the program is to end, with the session's exit code.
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
    // The next step of the start: a message, the question, or the window.
    void nextStartUpStep();
    void callStarted(int startTime);
    void callStopped();
    void showCost();
    void showTitle();
    void showButtonsForCall(bool running);
    void savePreferences(const Preferences &chosen);
    // A message; one of a kind still up shows the new text instead.
    void tell(const QString &message, MessageBoxes::Icon icon, const QString &kind);
    void saveRates(const Rates &rates);
    void showSpendingInSummary();
    void openTopUp();
    void saveLimit(std::optional<Money> limit);
    void exportCsv(const QString &path);
    void endProgram(bool windowsCanBeShown);
    // At the user's Exit, calls that would be lost: try again, or end.
    void offerRetryOrFinish();
    void finish();
    void updateInSight();

    CallSession &m_session;
    MessageBoxes &m_boxes;
    QLocale m_locale;
    QString m_timeOfDayFormat;
    QString m_durationFormat;
    // Each window exists at most once; opening it again brings it forward.
    QPointer<frmChangeRates> m_changeRates;
    QPointer<frmCostsLog> m_costsLog;
    QPointer<frmAbout> m_about;
    QPointer<frmCostsSummary> m_costsSummary;
    QPointer<frmPreferences> m_preferences;
    StatusIcon *m_statusIcon = nullptr;
    // The start: messages still to show, whether the rates were read, and
    // how the window is then shown.
    QList<StartUpReport::Message> m_startUpMessages;
    bool m_ratesRead = true;
    bool m_showWhenStarted = false;
    bool m_minimizedWhenStarted = false;
    bool m_windowsCanBeShown = true;
    bool m_finished = false;
};
