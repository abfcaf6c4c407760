#include "app/faces/frmtolvane.h"
#include "app/faces/statusicon.h"

#include "about/frmabout.h"
#include "calllog/calllog.h"
#include "calllog/frmcostslog.h"
#include "calllog/frmcostssummary.h"
#include "foundations/clockvalues.h"
#include "foundations/program.h"
#include "foundations/terminal.h"
#include "foundations/ui.h"
#include "metering/callsession.h"
#include "rates/frmchangerates.h"
#include "settings/autostart.h"
#include "settings/frmpreferences.h"
#include "spending/frmtopup.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkInterface>
#include <QPushButton>

#include <cstdio>

namespace {

void bringForward(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

frmTolvane::frmTolvane(CallSession &session, MessageBoxes &boxes, QWidget *parent)
    : QMainWindow(parent), m_session(session), m_boxes(boxes),
      m_timeOfDayFormat(ClockValues::timeOfDayFormat(m_locale)), m_durationFormat(ClockValues::durationFormat(m_locale))
{
    setObjectName(QStringLiteral("frmTolvane"));
    setWindowTitle(Program::Title);
    setWindowIcon(Gui::programIcon());
    setFont(Gui::msSansSerif(Gui::DefaultPoints));
    createMenu();
    createControls();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    Gui::centreOnScreen(this);

    connect(&session, &CallSession::started, this, &frmTolvane::callStarted);
    connect(&session, &CallSession::stopped, this, &frmTolvane::callStopped);
    connect(&session, &CallSession::costChanged, this, &frmTolvane::showCost);
    connect(&session, &CallSession::timeNowChanged, this,
            [this](int time) { lblTimeNow->setValue(timeOfDayText(time)); });
    connect(&session, &CallSession::timeOnlineChanged, this, [this](int seconds) {
        lblTimeOnline->setValue(ClockValues::displayForm(seconds, m_locale, m_durationFormat));
    });
    connect(&session, &CallSession::rateInForceChanged, this,
            [this](Money rate) { lblRate->setValue(m_session.meter().tariff().currency.shortForm(rate)); });
    connect(&session, &CallSession::tariffNotUsed, this,
            [this](const QString &message) { tell(message, MessageBoxes::Icon::Warning, QStringLiteral("tariff")); });
    connect(&session, &CallSession::costOverflowed, this,
            [this](const QString &message) { tell(message, MessageBoxes::Icon::Error, QStringLiteral("overflow")); });
    // Messages of one kind still up take the new text: a storm of
    // failures is one box whose count grows, never a stack of them.
    connect(&session, &CallSession::notLogged, this,
            [this](const QString &message) { tell(message, MessageBoxes::Icon::Error, QStringLiteral("notLogged")); });
    // An open summary shows a call stopped as logged rather than running.
    connect(&session, &CallSession::callsLogged, this, [this] {
        if (m_costsSummary) {
            m_costsSummary->load(m_session.owedCalls());
            showSpendingInSummary();
        }
    });
    connect(&session, &CallSession::hangUpFailed, this,
            [this](const QString &message) { tell(message, MessageBoxes::Icon::Warning, QStringLiteral("hangUp")); });
    connect(&session, &CallSession::notKept, this,
            [this](const QString &message) { tell(message, MessageBoxes::Icon::Error, QStringLiteral("notKept")); });
    connect(&session, &CallSession::callsRecovered, this, [this](const QString &message) {
        tell(message, MessageBoxes::Icon::Information, QStringLiteral("recovered"));
    });
    m_statusIcon = new StatusIcon(session, this);
    connect(m_statusIcon, &StatusIcon::windowWanted, this, [this](bool fromMenu) {
        if (isMinimized())
            showNormal();
        if (fromMenu)
            comeForward();
        else
            bringForward(this);
    });

    // The session as it is now: the rate in force, and a call already running.
    m_session.showRateInForce();
    if (m_session.isRunning()) {
        callStarted(m_session.meter().startTime());
        showCost();
    }
}

frmTolvane::~frmTolvane() = default;

Gui::AutoSizeLabel *frmTolvane::addValue(const char *name, const QString &text, QRect geometry)
{
    return new Gui::AutoSizeLabel(centralWidget(), name, text, geometry, Gui::msSansSerif(Gui::LabelPoints));
}

void frmTolvane::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(Gui::twipsSize(5445, 3510));
    setCentralWidget(client);

    Label1 = Gui::addLabel(client, "Label1", tr("Time Started:"), Gui::twips(240, 600, 1215, 255), Gui::LabelPoints);
    lblStart = addValue("lblStart", QStringLiteral("00:00:00"), Gui::twips(1560, 600, 720, 240));
    Label3 = Gui::addLabel(client, "Label3", tr("Current Rate:"), Gui::twips(2760, 600, 1455, 255), Gui::LabelPoints);
    lblRate = addValue("lblRate", QStringLiteral("£0.00"), Gui::twips(4080, 600, 465, 240));
    Label2 = Gui::addLabel(client, "Label2", tr("Time Now:"), Gui::twips(240, 1320, 1215, 255), Gui::LabelPoints);
    lblTimeNow = addValue("lblTimeNow", QStringLiteral("00:00:00"), Gui::twips(1560, 1320, 720, 240));
    Label4 = Gui::addLabel(client, "Label4", tr("Current Costs:"), Gui::twips(2760, 1320, 1335, 255), Gui::LabelPoints);
    lblCosts = addValue("lblCosts", QStringLiteral("£0.00"), Gui::twips(4080, 1320, 465, 240));
    Label5 = Gui::addLabel(client, "Label5", tr("Time Online:"), Gui::twips(240, 2040, 1215, 255), Gui::LabelPoints);
    lblTimeOnline = addValue("lblTimeOnline", QStringLiteral("00:00:00"), Gui::twips(1560, 2040, 720, 240));
    // A screen reader reads each value as it stands ("£0.09") and tells
    // what it is from the caption beside it.
    const std::pair<QLabel *, QLabel *> values[] = {
        {lblStart, Label1}, {lblRate, Label3}, {lblTimeNow, Label2}, {lblCosts, Label4}, {lblTimeOnline, Label5}};
    for (auto [value, caption] : values)
        value->setAccessibleDescription(caption->text().chopped(1));
    // Before any call, nought in the currency of the tariff in force.
    if (const Currency &currency = m_session.meter().tariff().currency; !currency.isPounds()) {
        lblRate->setValue(currency.shown(Money()));
        lblCosts->setValue(currency.shown(Money()));
    }

    cmdStart = Gui::addButton(client, "cmdStart", tr("&Start"), Gui::twips(240, 2760, 1215, 495));
    cmdStop = Gui::addButton(client, "cmdStop", tr("S&top"), Gui::twips(1680, 2760, 1215, 495));
    cmdExit = Gui::addButton(client, "cmdExit", tr("E&xit"), Gui::twips(3360, 2760, 1215, 495));
    cmdStop->setEnabled(false);
    setTabOrder(cmdExit, cmdStart);
    setTabOrder(cmdStart, cmdStop);
    cmdExit->setFocus();

    connect(cmdStart, &QPushButton::clicked, &m_session, &CallSession::start);
    connect(cmdStop, &QPushButton::clicked, &m_session, &CallSession::stop);
    connect(cmdExit, &QPushButton::clicked, this, &frmTolvane::exitProgram);
}

void frmTolvane::createMenu()
{
    auto addMenu = [this](const char *name, const QString &text) {
        QMenu *menu = menuBar()->addMenu(text);
        menu->setObjectName(QLatin1String(name));
        return menu;
    };
    auto addItem = [](QMenu *menu, const char *name, const QString &text) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    mnuFile = addMenu("mnuFile", tr("&File"));
    mnuFileExit = addItem(mnuFile, "mnuFileExit", tr("E&xit"));
    mnuOptions = addMenu("mnuOptions", tr("&Options"));
    mnuChangeRates = addItem(mnuOptions, "mnuChangeRates", tr("C&hange Rates"));
    mnuOptionsDisplayLog = addItem(mnuOptions, "mnuOptionsDisplayLog", tr("&Display Log"));
    mnuCostsSummary = addItem(mnuOptions, "mnuCostsSummary", tr("Costs &Summary"));
    mnuPreferences = addItem(mnuOptions, "mnuPreferences", tr("P&references…"));
    mnuHelp = addMenu("mnuHelp", tr("&Help"));
    mnuAbout = addItem(mnuHelp, "mnuAbout", tr("&About"));

    connect(mnuFileExit, &QAction::triggered, this, &frmTolvane::exitProgram);
    connect(mnuChangeRates, &QAction::triggered, this, &frmTolvane::openChangeRates);
    connect(mnuOptionsDisplayLog, &QAction::triggered, this, &frmTolvane::openCostsLog);
    connect(mnuCostsSummary, &QAction::triggered, this, &frmTolvane::openCostsSummary);
    connect(mnuPreferences, &QAction::triggered, this, &frmTolvane::openPreferences);
    connect(mnuAbout, &QAction::triggered, this, &frmTolvane::openAbout);
}

void frmTolvane::showAtStartup(bool minimized)
{
    // After Yes to the start-up question the Change Rates window is already
    // up; the main window follows when that window is left.
    if (m_changeRates && m_changeRates->isVisible())
        return;
    // Started at login: in the notification area alone where it waits
    // there for the connection, or else minimised.
    if (minimized && m_statusIcon->icon())
        return;
    if (minimized)
        showMinimized();
    else
        show();
}

void frmTolvane::startUp(const StartUpReport &report, bool show, bool minimized)
{
    if (m_session.hasEnded())
        return;
    m_showWhenStarted = show;
    m_minimizedWhenStarted = minimized;
    m_startUpMessages = report.messages;
    m_ratesRead = report.ratesRead;
    nextStartUpStep();
}

void frmTolvane::nextStartUpStep()
{
    if (m_session.hasEnded())
        return;
    if (!m_startUpMessages.isEmpty()) {
        const StartUpReport::Message message = m_startUpMessages.takeFirst();
        const MessageBoxes::Icon icon =
            message.severity == StartUpReport::Severity::Information ? MessageBoxes::Icon::Information
            : message.severity == StartUpReport::Severity::Warning   ? MessageBoxes::Icon::Warning
                                                                     : MessageBoxes::Icon::Error;
        m_boxes.tell(nullptr, message.text, Program::Title, icon, {}, this, [this] { nextStartUpStep(); });
        return;
    }
    if (!m_ratesRead) {
        m_ratesRead = true; // asked once
        m_boxes.ask(nullptr,
                    tr("File 'PhoneRates.Txt' cannont be found!\r\n"
                       "Reply 'Yes' to create a new one, reply 'No' to exit the program."),
                    tr("File not found, create a new one?"), MessageBoxes::Icon::Error, MessageBoxes::Answer::Yes, this,
                    [this](MessageBoxes::Answer answer) {
                        if (m_session.hasEnded())
                            return;
                        if (answer != MessageBoxes::Answer::Yes)
                            return exitProgram();
                        openChangeRates();
                        nextStartUpStep();
                    });
        return;
    }
    if (m_showWhenStarted)
        showAtStartup(m_minimizedWhenStarted);
}

QString frmTolvane::timeOfDayText(int seconds) const
{
    return ClockValues::displayForm(seconds, m_locale, m_timeOfDayFormat);
}

void frmTolvane::tell(const QString &message, MessageBoxes::Icon icon, const QString &kind)
{
    if (!m_windowsCanBeShown)
        return;
    m_boxes.tell(isVisible() ? this : nullptr, message, Program::Title, icon, kind);
}

void frmTolvane::showCost()
{
    const Money cost = m_session.meter().cost();
    lblCosts->setValue(m_session.meter().tariff().currency.shortForm(cost));
    showTitle();
    if (m_costsSummary && m_session.isRunning()) {
        m_costsSummary->setRunningCall(cost, m_session.meter().tariff().currency);
        showSpendingInSummary();
    }
}

// Minimised, the title shows the cost.
void frmTolvane::showTitle()
{
    setWindowTitle(isMinimized() ? m_session.meter().tariff().currency.shortForm(m_session.meter().cost())
                                 : Program::Title);
}

void frmTolvane::showButtonsForCall(bool running)
{
    QPushButton *from = running ? cmdStart : cmdStop;
    QPushButton *to = running ? cmdStop : cmdStart;
    const bool hadFocus = from->hasFocus();
    to->setEnabled(true);
    from->setEnabled(false);
    if (hadFocus)
        to->setFocus();
}

void frmTolvane::callStarted(int startTime)
{
    lblStart->setValue(timeOfDayText(startTime));
    showButtonsForCall(true);
}

void frmTolvane::callStopped()
{
    showButtonsForCall(false);
    if (m_costsSummary) {
        m_costsSummary->setRunningCall(std::nullopt, m_session.meter().tariff().currency);
        showSpendingInSummary();
    }
}

void frmTolvane::noticeUnanswered(const QString &text)
{
    m_statusIcon->setUnansweredNotice(text);
    showCost();
}

void frmTolvane::openCostsSummary()
{
    if (!m_costsSummary) {
        m_costsSummary =
            new frmCostsSummary(m_boxes, m_session.folder(), m_session.today(), m_session.billFirstDay(), this);
        connect(m_costsSummary, &frmCostsSummary::limitChosen, this, &frmTolvane::saveLimit);
        connect(m_costsSummary, &frmCostsSummary::exportChosen, this, &frmTolvane::exportCsv);
        connect(m_costsSummary, &frmCostsSummary::topUpWanted, this, &frmTolvane::openTopUp);
        m_costsSummary->load(m_session.owedCalls());
        m_costsSummary->setLimit(m_session.monthlyLimit(), m_session.monthlyLimitAsWritten());
    }
    const CallMeter &meter = m_session.meter();
    m_costsSummary->setRunningCall(meter.isRunning() ? std::optional(meter.cost()) : std::nullopt,
                                   meter.tariff().currency);
    showSpendingInSummary();
    bringForward(m_costsSummary);
}

// The limits and the balance as they stand now, the running call included.
void frmTolvane::showSpendingInSummary()
{
    QStringList limits;
    for (const MonthLimits::Status &limit : m_session.limitsNow())
        limits << limit.text();
    m_costsSummary->setLimitsNow(limits);
    m_costsSummary->setBalanceNow(m_session.balanceNow().lines(QStringLiteral("    ")));
}

// Opened over the Costs Summary, not waited for: the meter goes on while the user types.
void frmTolvane::openTopUp()
{
    auto *dialog = new frmTopUp(m_session.meter().tariff().currency, m_session.today(), m_costsSummary);
    connect(dialog, &frmTopUp::topUpChosen, this, [this](Money amount, QDate expires) {
        const TextFiles::WriteResult recorded = m_session.addTopUp(amount, expires);
        // The dialog is the summary's own: the summary is there to say so.
        if (!m_costsSummary)
            return;
        if (!recorded.ok)
            m_costsSummary->topUpNotRecorded(recorded.error);
        showSpendingInSummary();
    });
    dialog->open();
}

void frmTolvane::saveLimit(std::optional<Money> limit)
{
    if (const TextFiles::WriteResult saved = m_session.setMonthlyLimit(limit); !saved.ok) {
        m_costsSummary->limitNotSaved(saved.error);
        m_costsSummary->setLimit(m_session.monthlyLimit(), m_session.monthlyLimitAsWritten());
    }
    showSpendingInSummary();
}

void frmTolvane::exportCsv(const QString &path)
{
    // The file dialog has asked before a file there is replaced.
    const CallsCsv::OfLog exported = m_session.exportCalls(path);
    if (!exported.ok)
        m_costsSummary->exportFailed(exported.error);
    else
        m_costsSummary->exported(path, exported.calls, exported.unreadable);
}

void frmTolvane::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        showTitle();
        updateInSight();
    }
    // The focused button is drawn as focused whenever the window is active,
    // not only after a Tab: Enter presses it, and that must come as no surprise.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        setAttribute(Qt::WA_KeyboardFocusChange);
        update();
    }
}

void frmTolvane::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    updateInSight();
}

void frmTolvane::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    updateInSight();
}

// The clock ticks each second only while someone can see it.
void frmTolvane::updateInSight()
{
    m_session.setInSight(isVisible() && !isMinimized() && !m_session.hasEnded());
}

void frmTolvane::exitProgram()
{
    endProgram(true);
}

void frmTolvane::endWithoutWindows()
{
    endProgram(false);
}

void frmTolvane::endProgram(bool windowsCanBeShown)
{
    if (m_finished)
        return;
    m_windowsCanBeShown = m_windowsCanBeShown && windowsCanBeShown;
    m_session.end(windowsCanBeShown ? CallSession::Ending::Exit : CallSession::Ending::Asked);
    if (!windowsCanBeShown) {
        // Whatever is on screen, the program ends now; what it said is not lost.
        for (const QString &text : m_boxes.closeAll()) {
            QString line = text;
            sayOnStderr(line.replace(u'\n', u' '));
        }
        return finish();
    }
    offerRetryOrFinish();
}

// Calls neither in the log nor kept beside it are lost when the program
// ends: the user may try again first (space freed, a disk remounted).
void frmTolvane::offerRetryOrFinish()
{
    if (m_finished)
        return;
    if (m_session.exitCode() == 0 || m_session.owedAreKept())
        return finish();
    m_boxes.ask(isVisible() ? this : nullptr, m_session.lostCallsQuestion(), Program::Title, MessageBoxes::Icon::Error,
                MessageBoxes::Answer::Yes, this, [this](MessageBoxes::Answer answer) {
                    if (answer != MessageBoxes::Answer::Yes)
                        return finish();
                    m_session.retryLogging();
                    offerRetryOrFinish();
                });
}

void frmTolvane::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_statusIcon->end();
    // Exit destroys the Change Rates window in whatever state it is. The
    // question after a save can lead here while the dialog's own handler
    // is still on the stack, so it is deleted once control is back in the event loop.
    if (m_changeRates) {
        m_changeRates->hide();
        m_changeRates->deleteLater();
    }
    close();
    emit ended();
}

void frmTolvane::closeEvent(QCloseEvent *event)
{
    // The close box is Exit; the window goes once the ending is done (it
    // may first ask whether to try again with calls that would be lost).
    if (!m_finished)
        exitProgram();
    event->setAccepted(m_finished);
}

void frmTolvane::openChangeRates()
{
    if (!m_changeRates) {
        m_changeRates = new frmChangeRates(m_session.meter().rates(), m_boxes, this);
        connect(m_changeRates, &QDialog::finished, this, &QWidget::show);
        connect(m_changeRates, &frmChangeRates::ratesChosen, this, &frmTolvane::saveRates);
    }
    bringForward(m_changeRates);
    hide();
}

// The rates are saved here, the one writer of the rates file; where that
// fails the dialog stays open with what was typed.
void frmTolvane::saveRates(const Rates &rates)
{
    const TextFiles::WriteResult saved = m_session.saveRates(rates);
    if (saved.ok)
        m_changeRates->accept();
    else
        m_changeRates->saveFailed(saved.error);
}

void frmTolvane::openPreferences()
{
    hide();
    if (!m_preferences) {
        QStringList interfaces;
        for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces())
            if (!(interface.flags() & QNetworkInterface::IsLoopBack))
                interfaces << interface.name();
        Preferences inForce = m_session.preferences();
        inForce.startAtLogin = Autostart::isOn();
        m_preferences =
            new frmPreferences(inForce, interfaces, m_session.today(), m_boxes, m_session.settingsProblems(), this);
        connect(m_preferences, &QDialog::finished, this, &QWidget::show);
        connect(m_preferences, &frmPreferences::chosen, this, &frmTolvane::savePreferences);
    }
    bringForward(m_preferences);
}

// The session saves the settings; the autostart entry, in the user's own
// folder, follows them. Where either fails the dialog stays open with what
// was chosen, and says why.
void frmTolvane::savePreferences(const Preferences &chosen)
{
    TextFiles::WriteResult saved = m_session.savePreferences(chosen);
    if (saved.ok && chosen.startAtLogin != Autostart::isOn())
        saved = chosen.startAtLogin ? Autostart::turnOn(QCoreApplication::applicationFilePath()) : Autostart::turnOff();
    if (!saved.ok)
        return m_preferences->saveFailed(saved.error);
    m_preferences->accept();
}

void frmTolvane::openCostsLog()
{
    hide();
    if (m_costsLog)
        return bringForward(m_costsLog);
    m_costsLog = new frmCostsLog(m_boxes, m_session.folder(), this);
    connect(m_costsLog, &QDialog::finished, this, &QWidget::show);
    connect(m_costsLog, &frmCostsLog::noLogShown, this, &QWidget::show);
    m_costsLog->load();
    m_costsLog->show();
}

void frmTolvane::openAbout()
{
    hide();
    if (!m_about) {
        m_about = new frmAbout(m_session.folder(), this);
        connect(m_about, &QDialog::finished, this, &QWidget::show);
    }
    bringForward(m_about);
}

void frmTolvane::comeForward()
{
    for (QWidget *window :
         {static_cast<QWidget *>(m_changeRates), static_cast<QWidget *>(m_costsLog), static_cast<QWidget *>(m_about),
          static_cast<QWidget *>(m_preferences), static_cast<QWidget *>(this)}) {
        if (window && window->isVisible()) {
            if (window->isMinimized())
                window->showNormal();
            return bringForward(window);
        }
    }
    bringForward(this);
}
