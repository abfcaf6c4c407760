#include "metering/frmtolvane.h"

#include "foundations/clockvalues.h"
#include "foundations/ui.h"
#include "metering/tariff.h"
#include "about/frmabout.h"
#include "calllog/calllog.h"
#include "calllog/frmcostslog.h"
#include "rates/frmchangerates.h"
#include "rates/ratesfile.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

const Money CallSetUpCharge = Money::fromTenThousandths(500); // £0.05 the moment a call starts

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
      m_durationFormat(ClockValues::durationFormat(m_locale))
{
    setObjectName(QStringLiteral("frmTolvane"));
    setWindowTitle(Title);
    setWindowIcon(Gui::programIcon());
    setFont(Gui::msSansSerif(Gui::DefaultPoints));
    createMenu();
    createControls();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    Gui::centreOnScreen(this);
    Form_Load();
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

    Label1 = Gui::addLabel(client, "Label1", QStringLiteral("Time Started:"), Gui::twips(240, 600, 1215, 255),
                            Gui::LabelPoints);
    lblStart = addValue("lblStart", QStringLiteral("00:00:00"), Gui::twips(1560, 600, 720, 240));
    Label3 = Gui::addLabel(client, "Label3", QStringLiteral("Current Rate:"), Gui::twips(2760, 600, 1455, 255),
                            Gui::LabelPoints);
    lblRate = addValue("lblRate", QStringLiteral("£0.00"), Gui::twips(4080, 600, 465, 240));
    Label2 = Gui::addLabel(client, "Label2", QStringLiteral("Time Now:"), Gui::twips(240, 1320, 1215, 255),
                            Gui::LabelPoints);
    lblTimeNow = addValue("lblTimeNow", QStringLiteral("00:00:00"), Gui::twips(1560, 1320, 720, 240));
    Label4 = Gui::addLabel(client, "Label4", QStringLiteral("Current Costs:"), Gui::twips(2760, 1320, 1335, 255),
                            Gui::LabelPoints);
    lblCosts = addValue("lblCosts", QStringLiteral("£0.00"), Gui::twips(4080, 1320, 465, 240));
    Label5 = Gui::addLabel(client, "Label5", QStringLiteral("Time Online:"), Gui::twips(240, 2040, 1215, 255),
                            Gui::LabelPoints);
    lblTimeOnline = addValue("lblTimeOnline", QStringLiteral("00:00:00"), Gui::twips(1560, 2040, 720, 240));
    // A screen reader reads each value as it stands ("£0.09") and tells
    // what it is from the caption beside it.
    const std::pair<QLabel *, QLabel *> values[] = {
        {lblStart, Label1}, {lblRate, Label3}, {lblTimeNow, Label2}, {lblCosts, Label4}, {lblTimeOnline, Label5}};
    for (auto [value, caption] : values)
        value->setAccessibleDescription(caption->text().chopped(1));

    cmdStart = Gui::addButton(client, "cmdStart", QStringLiteral("&Start"), Gui::twips(240, 2760, 1215, 495));
    cmdStop = Gui::addButton(client, "cmdStop", QStringLiteral("S&top"), Gui::twips(1680, 2760, 1215, 495));
    cmdExit = Gui::addButton(client, "cmdExit", QStringLiteral("E&xit"), Gui::twips(3360, 2760, 1215, 495));
    cmdStop->setEnabled(false);
    setTabOrder(cmdExit, cmdStart);
    setTabOrder(cmdStart, cmdStop);
    cmdExit->setFocus();

    connect(cmdStart, &QPushButton::clicked, this, &frmTolvane::cmdStart_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmTolvane::cmdStop_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmTolvane::cmdExit_Click);

    timSecond = new QTimer(this);
    timSecond->setObjectName(QStringLiteral("timSecond"));
    timSecond->setTimerType(Qt::PreciseTimer);
    timSecond->setInterval(1000);
    timMinute = new QTimer(this);
    timMinute->setObjectName(QStringLiteral("timMinute"));
    timMinute->setTimerType(Qt::PreciseTimer);
    timMinute->setInterval(int(MinuteMeter::MinuteMs));
    connect(timSecond, &QTimer::timeout, this, &frmTolvane::timSecond_Timer);
    connect(timMinute, &QTimer::timeout, this, &frmTolvane::timMinute_Timer);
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
    mnuFile = addMenu("mnuFile", QStringLiteral("&File"));
    mnuFileExit = addItem(mnuFile, "mnuFileExit", QStringLiteral("E&xit"));
    mnuOptions = addMenu("mnuOptions", QStringLiteral("&Options"));
    mnuChangeRates = addItem(mnuOptions, "mnuChangeRates", QStringLiteral("C&hange Rates"));
    mnuOptionsDisplayLog = addItem(mnuOptions, "mnuOptionsDisplayLog", QStringLiteral("&Display Log"));
    mnuHelp = addMenu("mnuHelp", QStringLiteral("&Help"));
    mnuAbout = addItem(mnuHelp, "mnuAbout", QStringLiteral("&About"));

    connect(mnuFileExit, &QAction::triggered, this, &frmTolvane::cmdExit_Click);
    connect(mnuChangeRates, &QAction::triggered, this, &frmTolvane::mnuChangeRates_Click);
    connect(mnuOptionsDisplayLog, &QAction::triggered, this, &frmTolvane::mnuOptionsDisplayLog_Click);
    connect(mnuAbout, &QAction::triggered, this, &frmTolvane::mnuAbout_Click);
}

void frmTolvane::showAtStartup()
{
    // After Yes to the start-up question the Change Rates window is already
    // up; the main window follows when that window is left.
    if (m_changeRates && m_changeRates->isVisible())
        return;
    show();
}

void frmTolvane::Form_Load()
{
    curPhoneCosts = CallSetUpCharge;
    FileOpen();
    if (m_ended)
        return;
    PhoneRate();
}

void frmTolvane::FileOpen()
{
    const RatesFile::ReadResult read = RatesFile::read(m_appFolder);
    // Each rate takes its value as soon as its field has been read.
    Money *const rates[3] = {&curStandardRate, &curEveningRate, &curWeekendRate};
    for (int i = 0; i < read.fieldsRead; ++i)
        *rates[i] = read.values[i];
    m_ratesRead = read.complete();
    if (m_ratesRead)
        return;
    const MessageBoxes::Answer answer = m_boxes.ask(
        isVisible() ? this : nullptr,
        QStringLiteral("File 'PhoneRates.Txt' cannont be found!\r\n"
                       "Reply 'Yes' to create a new one, reply 'No' to exit the program."),
        QStringLiteral("File not found, create a new one?"), MessageBoxes::Icon::Error);
    if (answer == MessageBoxes::Answer::Yes)
        mnuChangeRates_Click();
    else
        cmdExit_Click();
}

QString frmTolvane::timeOfDayText(int seconds) const
{
    return ClockValues::displayForm(seconds, m_locale, m_timeOfDayFormat);
}

Money frmTolvane::rateAt(const QDateTime &when) const
{
    return rateFor(tariffBand(ClockValues::weekdayNumber(when.date()), ClockValues::timeOfDay(when)),
                   {curStandardRate, curEveningRate, curWeekendRate});
}

void frmTolvane::PhoneRate()
{
    const QDateTime now = m_clock.now();
    curPhoneRate = rateAt(now);
    lblTimeNow->setValue(timeOfDayText(ClockValues::timeOfDay(now)));
    lblRate->setValue(curPhoneRate.shortForm());
}

void frmTolvane::cmdStart_Click()
{
    timSecond->start(1000);
    timMinute->start(int(m_minutes.minuteLength()));
    m_minutes.start(m_clock.elapsedMs());
    const QDateTime now = m_clock.now();
    dteStartTime = ClockValues::timeOfDay(now);
    dteDate = now.date();
    curPhoneCosts = CallSetUpCharge;
    lblStart->setValue(timeOfDayText(dteStartTime));
    const bool hadFocus = cmdStart->hasFocus();
    cmdStop->setEnabled(true);
    cmdStart->setEnabled(false);
    if (hadFocus)
        cmdStop->setFocus();
    lblCosts->setValue(curPhoneCosts.shortForm());
    // Where the window is not told it is minimised (Wayland), or is hidden
    // behind others, the cost is still in sight beside the clock.
    if (!m_statusIcon && QSystemTrayIcon::isSystemTrayAvailable()) {
        m_statusIcon = new QSystemTrayIcon(Gui::programIcon(), this);
        connect(m_statusIcon, &QSystemTrayIcon::activated, this, [this] {
            if (isMinimized())
                showNormal();
            bringForward(this);
        });
        m_statusIcon->show();
    }
    showCostInStatusIcon();
}

void frmTolvane::showCostInStatusIcon()
{
    if (m_statusIcon)
        m_statusIcon->setToolTip(Title + QStringLiteral(": ") + curPhoneCosts.shortForm());
}

void frmTolvane::stopTimers()
{
    timSecond->stop();
    timMinute->stop();
    delete m_statusIcon;
    m_statusIcon = nullptr;
    const bool hadFocus = cmdStop->hasFocus();
    cmdStart->setEnabled(true);
    cmdStop->setEnabled(false);
    if (hadFocus)
        cmdStart->setFocus();
}

void frmTolvane::cmdStop_Click()
{
    if (!timMinute->isActive())
        return;
    stopTimers();
    LogCall();
}

void frmTolvane::LogCall()
{
    const TextFiles::WriteResult logged = CallLog::append(m_appFolder, dteDate, dteStartTime, curPhoneCosts);
    if (!logged.ok) {
        m_boxes.tell(isVisible() ? this : nullptr,
                     QStringLiteral("This call could not be added to the log 'Calls.log':\r\n%1\r\n"
                                    "The log is as it was before the call.")
                         .arg(logged.error),
                     Title, MessageBoxes::Icon::Error);
    }
}

void frmTolvane::timSecond_Timer()
{
    const qint64 nowMs = m_clock.elapsedMs();
    const QDateTime now = m_clock.now();
    dteTimeNow = ClockValues::timeOfDay(now);
    // Past midnight the start time is held as the day before's.
    if (now.date() > dteDate && dteStartTime >= 0)
        dteStartTime -= ClockValues::SecondsPerDay;
    // Time online is real time since Start, whatever the wall clock did
    // meanwhile (summer time, the clock being set) and asleep or not.
    dteTimeOnline = ClockValues::wrapped(int(m_minutes.secondsSinceStart(nowMs) % ClockValues::SecondsPerDay));
    lblTimeNow->setValue(timeOfDayText(dteTimeNow));
    lblTimeOnline->setValue(ClockValues::displayForm(dteTimeOnline, m_locale, m_durationFormat));
    // The minute timer runs on a clock that stops while the machine sleeps;
    // after waking the minutes slept through are charged now, not up to a
    // minute later.
    if (m_minutes.overdue(nowMs))
        timMinute_Timer();
}

bool frmTolvane::addMinute(Money rate)
{
    const std::optional<Money> sum = curPhoneCosts.plus(rate);
    if (!sum)
        return false;
    curPhoneCosts = *sum;
    m_minutes.charge();
    return true;
}

void frmTolvane::timMinute_Timer()
{
    const qint64 nowMs = m_clock.elapsedMs();
    // After a stall or a sleep one tick stands for several minutes, each
    // charged at the rate in force when it ended.
    const QList<QDateTime> ended = m_minutes.dueMinuteEnds(nowMs, m_clock.now());
    if (!ended.isEmpty()) {
        PhoneRate(); // the rate in force now, shown with the time now
        for (const QDateTime &end : ended)
            if (!addMinute(rateAt(end)))
                return costOverflow();
        if (intDisplayFlag == 1)
            setWindowTitle(curPhoneCosts.shortForm());
        lblCosts->setValue(curPhoneCosts.shortForm());
        showCostInStatusIcon();
    }
    // Keep the ticks on the minute boundaries counted from Start, even after a late one.
    const qint64 next = m_minutes.msToNextMinute(nowMs);
    if (timMinute->isActive() && qAbs(next - timMinute->interval()) > 50)
        timMinute->start(int(next));
}

void frmTolvane::costOverflow()
{
    stopTimers();
    lblCosts->setValue(curPhoneCosts.shortForm());
    m_boxes.tell(this,
                 QStringLiteral("The cost of this call has grown beyond the largest amount "
                                "Tolvane can hold, so metering has stopped.\r\n"
                                "The call has not been added to the log."),
                 Title, MessageBoxes::Icon::Error);
}

void frmTolvane::Form_Resize()
{
    if (isMinimized()) {
        setWindowTitle(curPhoneCosts.shortForm());
        intDisplayFlag = 1;
    } else {
        setWindowTitle(Title);
        intDisplayFlag = 0;
    }
}

void frmTolvane::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

void frmTolvane::cmdExit_Click()
{
    if (m_ended)
        return;
    m_ended = true;
    // A call still running is not logged.
    timSecond->stop();
    timMinute->stop();
    delete m_statusIcon;
    m_statusIcon = nullptr;
    // Exit may come from inside the Change Rates window's own handler, so it
    // is hidden now and deleted once that handler has returned.
    if (m_changeRates) {
        m_changeRates->hide();
        m_changeRates->deleteLater();
        m_changeRates = nullptr;
    }
    close();
    emit ended();
}

void frmTolvane::closeEvent(QCloseEvent *event)
{
    if (!m_ended)
        cmdExit_Click();
    event->accept();
}

void frmTolvane::mnuChangeRates_Click()
{
    if (!m_changeRates)
        m_changeRates = new frmChangeRates(*this, m_boxes, m_appFolder);
    bringForward(m_changeRates);
    hide();
}

void frmTolvane::changeRatesClosed()
{
    if (m_changeRates) {
        m_changeRates->deleteLater();
        m_changeRates = nullptr;
    }
    show();
}

void frmTolvane::mnuOptionsDisplayLog_Click()
{
    hide();
    if (m_costsLog)
        return bringForward(m_costsLog);
    m_costsLog = new frmCostsLog(m_boxes, m_appFolder, this);
    m_costsLog->show();
}

void frmTolvane::mnuAbout_Click()
{
    hide();
    if (!m_about)
        m_about = new frmAbout(this);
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
    m_minutes.setMinuteLength(ms);
    timMinute->setInterval(ms);
}

frmChangeRates *frmTolvane::changeRatesWindow() const
{
    return m_changeRates;
}
