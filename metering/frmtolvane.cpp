#include "metering/frmtolvane.h"

#include "about/frmabout.h"
#include "calllog/calllog.h"
#include "calllog/costsettings.h"
#include "calllog/costssummary.h"
#include "calllog/frmcostslog.h"
#include "calllog/frmcostssummary.h"
#include "foundations/notifier.h"
#include "foundations/clockvalues.h"
#include "foundations/ui.h"
#include "rates/frmchangerates.h"
#include "rates/ratesfile.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

namespace {

const QString Title = QStringLiteral("Tolvane");

void bringForward(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

frmTolvane::frmTolvane(Clock &clock, MessageBoxes &boxes, QDir appFolder, QWidget *parent)
    : QMainWindow(parent), m_clock(clock), m_boxes(boxes), m_appFolder(std::move(appFolder)),
      m_timeOfDayFormat(ClockValues::timeOfDayFormat(m_locale)),
      m_durationFormat(ClockValues::durationFormat(m_locale)), m_pending(m_appFolder)
{
    setObjectName(QStringLiteral("frmTolvane"));
    setWindowTitle(Title);
    setWindowIcon(Gui::programIcon());
    setFont(Gui::msSansSerif(Gui::DefaultPoints));
    createMenu();
    createControls();
    m_notifier = new Notifier(this);
    connect(m_notifier, &Notifier::unanswered, this,
            [this](const QString &, const QString &text) { noticeUnanswered(text); });
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    Gui::centreOnScreen(this);
    logCallsLeftBehind();
    readRates();
    if (!m_ended)
        showRateInForce();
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
    Label4 = Gui::addLabel(client, "Label4", tr("Current Costs:"), Gui::twips(2760, 1320, 1335, 255),
                           Gui::LabelPoints);
    lblCosts = addValue("lblCosts", QStringLiteral("£0.00"), Gui::twips(4080, 1320, 465, 240));
    Label5 = Gui::addLabel(client, "Label5", tr("Time Online:"), Gui::twips(240, 2040, 1215, 255), Gui::LabelPoints);
    lblTimeOnline = addValue("lblTimeOnline", QStringLiteral("00:00:00"), Gui::twips(1560, 2040, 720, 240));
    // A screen reader reads each value as it stands ("£0.09") and tells
    // what it is from the caption beside it.
    const std::pair<QLabel *, QLabel *> values[] = {
        {lblStart, Label1}, {lblRate, Label3}, {lblTimeNow, Label2}, {lblCosts, Label4}, {lblTimeOnline, Label5}};
    for (auto [value, caption] : values)
        value->setAccessibleDescription(caption->text().chopped(1));

    cmdStart = Gui::addButton(client, "cmdStart", tr("&Start"), Gui::twips(240, 2760, 1215, 495));
    cmdStop = Gui::addButton(client, "cmdStop", tr("S&top"), Gui::twips(1680, 2760, 1215, 495));
    cmdExit = Gui::addButton(client, "cmdExit", tr("E&xit"), Gui::twips(3360, 2760, 1215, 495));
    cmdStop->setEnabled(false);
    setTabOrder(cmdExit, cmdStart);
    setTabOrder(cmdStart, cmdStop);
    cmdExit->setFocus();

    connect(cmdStart, &QPushButton::clicked, this, &frmTolvane::startCall);
    connect(cmdStop, &QPushButton::clicked, this, &frmTolvane::stopCall);
    connect(cmdExit, &QPushButton::clicked, this, &frmTolvane::exitProgram);

    timSecond = new QTimer(this);
    timSecond->setObjectName(QStringLiteral("timSecond"));
    timSecond->setTimerType(Qt::PreciseTimer);
    timSecond->setInterval(1000);
    connect(timSecond, &QTimer::timeout, this, &frmTolvane::tick);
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
    mnuHelp = addMenu("mnuHelp", tr("&Help"));
    mnuAbout = addItem(mnuHelp, "mnuAbout", tr("&About"));

    connect(mnuFileExit, &QAction::triggered, this, &frmTolvane::exitProgram);
    connect(mnuChangeRates, &QAction::triggered, this, &frmTolvane::openChangeRates);
    connect(mnuOptionsDisplayLog, &QAction::triggered, this, &frmTolvane::openCostsLog);
    connect(mnuCostsSummary, &QAction::triggered, this, &frmTolvane::openCostsSummary);
    connect(mnuAbout, &QAction::triggered, this, &frmTolvane::openAbout);
}

void frmTolvane::showAtStartup()
{
    // After Yes to the start-up question the Change Rates window is already
    // up; the main window follows when that window is left.
    if (m_changeRates && m_changeRates->isVisible())
        return;
    show();
}

bool frmTolvane::readRates()
{
    const RatesFile::ReadResult read = RatesFile::read(m_appFolder);
    // Each rate takes its value as soon as its field has been read.
    Rates rates = m_meter.rates();
    for (int i = 0; i < read.fieldsRead; ++i)
        rates[i] = read.rates[i];
    m_meter.setRates(rates);
    if (read.complete())
        return true;
    const MessageBoxes::Answer answer = m_boxes.ask(
        isVisible() ? this : nullptr,
        tr("File 'PhoneRates.Txt' cannont be found!\r\n"
           "Reply 'Yes' to create a new one, reply 'No' to exit the program."),
        tr("File not found, create a new one?"), MessageBoxes::Icon::Error);
    if (answer == MessageBoxes::Answer::Yes)
        openChangeRates();
    else
        exitProgram();
    return false;
}

QString frmTolvane::timeOfDayText(int seconds) const
{
    return ClockValues::displayForm(seconds, m_locale, m_timeOfDayFormat);
}

void frmTolvane::showRateInForce()
{
    const QDateTime now = m_clock.now();
    m_rateInForce = m_meter.rateAt(now);
    lblTimeNow->setValue(timeOfDayText(ClockValues::timeOfDay(now)));
    lblRate->setValue(m_rateInForce.shortForm());
}

void frmTolvane::showCost()
{
    lblCosts->setValue(m_meter.cost().shortForm());
    showTitle();
    if (m_statusIcon) {
        const int minutes = m_meter.minutesCharged();
        const QString cost = m_meter.cost().shortForm();
        QString tip = minutes == 1 ? tr("%1: %2, 1 minute").arg(Title, cost)
                                   : tr("%1: %2, %3 minutes").arg(Title, cost, QString::number(minutes));
        if (!m_unansweredNotice.isEmpty())
            tip += u'\n' + m_unansweredNotice;
        m_statusIcon->setToolTip(tip);
    }
    if (m_costsSummary && m_meter.isRunning())
        m_costsSummary->setRunningCall(m_meter.cost());
}

// Minimised, the title shows the cost.
void frmTolvane::showTitle()
{
    setWindowTitle(isMinimized() ? m_meter.cost().shortForm() : Title);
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

void frmTolvane::startCall()
{
    m_meter.start(m_clock.now(), m_clock.elapsedMs());
    // The ticks are counted from this moment; the rest of the start follows.
    timSecond->start(int(m_meter.tickLength()));
    keepRunningCall();
    // The month's calls so far, read only where there is a limit to watch.
    const CostSettings settings(m_appFolder);
    const std::optional<Money> limit = settings.monthlyLimit();
    Money logged;
    if (limit)
        logged = summarizeLog(m_appFolder, m_meter.startDate()).summary.thisMonth.cost;
    m_notices.startCall(limit, logged, settings.limitNoticesSent(m_meter.startDate()));
    m_unansweredNotice.clear();
    lblStart->setValue(timeOfDayText(m_meter.startTime()));
    showButtonsForCall(true);
    showStatusIcon();
    showCost();
}

// Where the window is not told it is minimised (Wayland), or is hidden
// behind others, the cost is still in sight beside the clock, and the call
// can be stopped from there.
void frmTolvane::showStatusIcon()
{
    if (m_statusIcon || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!m_statusMenu) {
        m_statusMenu = new QMenu(this);
        m_statusMenu->setObjectName(QStringLiteral("statusMenu"));
        connect(m_statusMenu->addAction(tr("Show Tolvane")), &QAction::triggered, this, [this] {
            if (isMinimized())
                showNormal();
            comeForward();
        });
        connect(m_statusMenu->addAction(tr("Stop")), &QAction::triggered, this, &frmTolvane::stopCall);
    }
    m_statusIcon = new QSystemTrayIcon(Gui::programIcon(), this);
    m_statusIcon->setContextMenu(m_statusMenu);
    connect(m_statusIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Context)
            return;
        if (isMinimized())
            showNormal();
        bringForward(this);
    });
    m_statusIcon->show();
}

// The call as it stands is kept beside the log, so that a crash or a power
// cut cannot lose it.
void frmTolvane::keepRunningCall()
{
    m_pending.keepRunning(m_meter.isRunning() ? std::optional(m_meter.record()) : std::nullopt);
}

// The meter is idle again: no status icon, and the timer only while the window is in sight.
void frmTolvane::endCall()
{
    // Not deleted at once: Stop may have been chosen from the icon's own menu.
    if (m_statusIcon) {
        m_statusIcon->hide();
        m_statusIcon->deleteLater();
        m_statusIcon = nullptr;
    }
    showButtonsForCall(false);
    updateTimer();
}

void frmTolvane::stopCall()
{
    if (!m_meter.isRunning())
        return;
    const CallMeter::Record call = m_meter.stop();
    endCall();
    logCalls(call, true);
    // An open summary shows the call in the log now rather than running.
    if (m_costsSummary) {
        m_costsSummary->load();
        m_costsSummary->setRunningCall(std::nullopt);
    }
}

void frmTolvane::sendNotices(const QDateTime &now)
{
    const int limitNoticesBefore = m_notices.limitNoticesSent();
    for (const CallNotices::Notice &notice : m_notices.due(m_meter, now))
        m_notifier->notify(notice.title, notice.text);
    if (m_notices.limitNoticesSent() != limitNoticesBefore)
        CostSettings(m_appFolder).setLimitNoticesSent(m_meter.startDate(), m_notices.limitNoticesSent());
}

// No notification service took the notice: the status icon's tooltip shows
// it, and the minimised title goes on showing the cost.
void frmTolvane::noticeUnanswered(const QString &text)
{
    m_unansweredNotice = text;
    showCost();
}

void frmTolvane::openCostsSummary()
{
    if (!m_costsSummary) {
        m_costsSummary = new frmCostsSummary(m_boxes, m_appFolder, m_clock.now().date(), this);
        m_costsSummary->load();
    }
    m_costsSummary->setRunningCall(m_meter.isRunning() ? std::optional(m_meter.cost()) : std::nullopt);
    bringForward(m_costsSummary);
}

namespace {

QString listed(const QList<CallLog::Call> &calls)
{
    QStringList lines;
    for (const CallLog::Call &call : calls)
        lines << CallLog::recordText(call.date, call.startTime, call.cost);
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

bool frmTolvane::logCalls(std::optional<CallMeter::Record> stopped, bool windowsCanBeShown)
{
    const PendingCalls::Logged logged = m_pending.log(stopped);
    QWidget *parent = isVisible() ? this : nullptr;
    if (!logged.result.ok) {
        const QString what = stopped ? tr("This call could not be added to the log 'Calls.log':")
                                     : tr("Calls kept from before could not be added to the log 'Calls.log':");
        const QString kept = tr("It is kept in 'Calls.pending' beside the log and will be added at the next Stop "
                                "or the next start.");
        std::fprintf(stderr, "tolvane: %s %s\n%s\n%s\n", qPrintable(what), qPrintable(logged.result.error),
                     qPrintable(listed(m_pending.owed())), qPrintable(kept));
        if (windowsCanBeShown)
            m_boxes.tell(parent, what + QStringLiteral("\r\n") + logged.result.error + QStringLiteral("\r\n") + kept,
                         Title, MessageBoxes::Icon::Error);
        return false;
    }
    // Calls that could not be logged before are told of once, as they reach the log.
    QList<CallLog::Call> added = logged.calls;
    if (stopped)
        added.removeAll(*stopped);
    if (!added.isEmpty() && windowsCanBeShown)
        m_boxes.tell(parent,
                     tr("These calls were not yet in the log 'Calls.log' when Tolvane last stopped one or "
                        "ended (a call cut off is kept as of its last charged minute). They have now been "
                        "added:\r\n%1")
                         .arg(listed(added)),
                     Title);
    return true;
}

// A call left behind by a run that ended without logging it (a crash, a
// kill, a power cut) or that could not be logged then goes in the log now.
void frmTolvane::logCallsLeftBehind()
{
    m_pending.load();
    if (!m_pending.owed().isEmpty())
        logCalls(std::nullopt, true);
}

void frmTolvane::tick()
{
    if (!m_meter.isRunning())
        return showRateInForce(); // idle, in sight: the clock and the rate in force now
    const qint64 elapsed = m_clock.elapsedMs();
    const QDateTime now = m_clock.now();
    const CallMeter::Tick changed = m_meter.tick(now, elapsed);
    if (changed.overflowed)
        return costOverflow();
    lblTimeNow->setValue(timeOfDayText(ClockValues::timeOfDay(now)));
    // Time online is real time since Start, whatever the wall clock did
    // meanwhile (summer time, the clock being set) and asleep or not.
    const int online = int(m_meter.secondsOnline(elapsed) % ClockValues::SecondsPerDay);
    lblTimeOnline->setValue(ClockValues::displayForm(online, m_locale, m_durationFormat));
    if (changed.minutesCharged > 0) {
        keepRunningCall();
        showRateInForce();
        showCost();
    }
    sendNotices(now);
    // Keep the ticks on the seconds counted from Start, so that the cost
    // changes on its minute boundaries even after a late tick or a sleep
    // (the timer's own clock stops while the machine sleeps).
    if (!m_meter.isRunning())
        return;
    const qint64 tickLength = m_meter.tickLength();
    const qint64 next = m_meter.msToNextTick(elapsed);
    const bool onTime = qAbs(next - tickLength) <= 50 || next <= 50;
    const int interval = int(onTime ? tickLength : next);
    if (timSecond->interval() != interval)
        timSecond->start(interval);
}

void frmTolvane::costOverflow()
{
    keepRunningCall(); // the call is over and not logged: nothing to keep
    endCall();
    lblCosts->setValue(m_meter.cost().shortForm());
    m_boxes.tell(this,
                 tr("The cost of this call has grown beyond the largest amount "
                    "Tolvane can hold, so metering has stopped.\r\n"
                    "The call has not been added to the log."),
                 Title, MessageBoxes::Icon::Error);
}

void frmTolvane::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        showTitle();
        updateTimer();
    }
}

void frmTolvane::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    updateTimer();
}

void frmTolvane::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    updateTimer();
}

void frmTolvane::updateTimer()
{
    if (m_meter.isRunning())
        return;
    const bool inSight = isVisible() && !isMinimized() && !m_ended;
    if (inSight && !timSecond->isActive()) {
        showRateInForce();
        timSecond->start(1000);
    } else if (!inSight) {
        timSecond->stop();
    }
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
    if (m_ended)
        return;
    m_ended = true;
    // A running call is stopped now and logged as Stop would, so that
    // leaving the program never loses it.
    if (m_meter.isRunning()) {
        const CallMeter::Record call = m_meter.stop();
        if (!logCalls(call, windowsCanBeShown))
            m_exitCode = 1;
    }
    timSecond->stop();
    endCall();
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
    if (!m_ended)
        exitProgram();
    event->accept();
}

void frmTolvane::openChangeRates()
{
    if (!m_changeRates) {
        m_changeRates = new frmChangeRates(m_meter.rates(), m_boxes, m_appFolder, this);
        connect(m_changeRates, &QDialog::finished, this, &QWidget::show);
        connect(m_changeRates, &frmChangeRates::ratesSaved, this, &frmTolvane::ratesSaved);
    }
    bringForward(m_changeRates);
    hide();
}

// The file, not the dialog, says what the rates are: it is read back.
void frmTolvane::ratesSaved()
{
    if (readRates())
        showRateInForce();
}

void frmTolvane::openCostsLog()
{
    hide();
    if (m_costsLog)
        return bringForward(m_costsLog);
    m_costsLog = new frmCostsLog(m_boxes, m_appFolder, this);
    connect(m_costsLog, &QDialog::finished, this, &QWidget::show);
    connect(m_costsLog, &frmCostsLog::noLogShown, this, &QWidget::show);
    m_costsLog->load();
    m_costsLog->show();
}

void frmTolvane::openAbout()
{
    hide();
    if (!m_about) {
        m_about = new frmAbout(this);
        connect(m_about, &QDialog::finished, this, &QWidget::show);
    }
    bringForward(m_about);
}

void frmTolvane::comeForward()
{
    for (QWidget *window : {static_cast<QWidget *>(m_changeRates), static_cast<QWidget *>(m_costsLog),
                            static_cast<QWidget *>(m_about), static_cast<QWidget *>(this)}) {
        if (window && window->isVisible()) {
            if (window->isMinimized())
                window->showNormal();
            return bringForward(window);
        }
    }
    bringForward(this);
}

void frmTolvane::setMinuteLength(int ms)
{
    // The next call ticks a sixtieth of it; an idle clock goes on by the second.
    m_meter.setMinuteLength(ms);
}

frmChangeRates *frmTolvane::changeRatesWindow() const
{
    return m_changeRates;
}
