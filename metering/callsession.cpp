#include "metering/callsession.h"

#include "calllog/costsettings.h"
#include "calllog/costssummary.h"
#include "foundations/clockvalues.h"
#include "rates/ratesfile.h"

#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace {

QString listed(const QList<CallRecord> &calls)
{
    QStringList lines;
    for (const CallRecord &call : calls)
        lines << CallLog::recordText(call.date, call.startTime, call.cost);
    return lines.join(QStringLiteral("\r\n"));
}

// A tick within this of its second counts as on time.
constexpr qint64 OnTimeMs = 50;

} // namespace

CallSession::CallSession(Clock &clock, QDir folder, QObject *parent)
    : QObject(parent), m_clock(clock), m_folder(std::move(folder)), m_pending(m_folder), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("timSecond"));
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &CallSession::tick);
    readHolidays();
}

void CallSession::readHolidays()
{
    m_meter.setHolidays(CostSettings(m_folder).holidays());
}

bool CallSession::setHolidays(const Holidays &holidays)
{
    CostSettings settings(m_folder);
    if (holidays == settings.holidays())
        return true;
    const bool saved = settings.setHolidays(holidays);
    // What the file holds is what is charged.
    readHolidays();
    showRateInForce();
    return saved;
}

int CallSession::billFirstDay() const
{
    return CostSettings(m_folder).billFirstDay();
}

bool CallSession::setBillFirstDay(int day)
{
    CostSettings settings(m_folder);
    if (BillPeriod::validFirstDay(day) == settings.billFirstDay())
        return true;
    if (!settings.setBillFirstDay(BillPeriod::validFirstDay(day)))
        return false;
    // The running call now counts in another month, with its own notices.
    if (m_meter.isRunning()) {
        m_callMonth = BillPeriod::containing(m_meter.startDate(), settings.billFirstDay());
        const int noticesSent = settings.limitNoticesSent(m_callMonth);
        watchLimit(settings.monthlyLimit(), noticesSent);
    }
    return true;
}

bool CallSession::readRates()
{
    const RatesFile::ReadResult read = RatesFile::read(m_folder);
    // Each rate takes its value as soon as its field has been read.
    Rates rates = m_meter.rates();
    for (int i = 0; i < read.fieldsRead; ++i)
        rates[i] = read.rates[i];
    m_meter.setRates(rates);
    return read.complete();
}

TextFiles::WriteResult CallSession::saveRates(const Rates &rates)
{
    const TextFiles::WriteResult saved = RatesFile::write(m_folder, rates);
    if (saved.ok) {
        readRates();
        showRateInForce();
    }
    return saved;
}

void CallSession::showRateInForce()
{
    const QDateTime now = m_clock.now();
    emit timeNowChanged(ClockValues::timeOfDay(now));
    emit rateInForceChanged(m_meter.rateAt(now));
}

std::optional<Money> CallSession::monthlyLimit() const
{
    return CostSettings(m_folder).monthlyLimit();
}

bool CallSession::setMonthlyLimit(std::optional<Money> limit)
{
    CostSettings settings(m_folder);
    if (limit && *limit <= Money())
        limit.reset();
    if (limit == settings.monthlyLimit())
        return true;
    if (!settings.setMonthlyLimit(limit))
        return false;
    // A new limit is told of afresh, during a call or at the next: its
    // notices have not gone out yet.
    const bool running = m_meter.isRunning();
    settings.setLimitNoticesSent(running ? m_callMonth : BillPeriod::containing(today(), settings.billFirstDay()), 0);
    if (running)
        watchLimit(limit, 0);
    return true;
}

QString CallSession::interfaceName() const
{
    return CostSettings(m_folder).interfaceName();
}

bool CallSession::setInterfaceName(const QString &name)
{
    CostSettings settings(m_folder);
    return name.trimmed() == settings.interfaceName() || settings.setInterfaceName(name);
}

// The month's calls so far are read only where there is a limit to watch.
void CallSession::watchLimit(std::optional<Money> limit, int noticesSent)
{
    const Money logged =
        limit ? summarizeLog(m_folder, m_meter.startDate(), m_callMonth.first.day()).summary.thisMonth.cost : Money();
    m_notices.setLimit(limit, logged, noticesSent);
}

void CallSession::setInSight(bool inSight)
{
    if (m_inSight == inSight)
        return;
    m_inSight = inSight && !m_ended;
    if (m_inSight)
        tick(); // the values as they are now, then a tick each second
    else
        schedule();
}

void CallSession::start()
{
    if (m_meter.isRunning() || m_ended)
        return;
    readHolidays();
    m_meter.start(m_clock.now(), m_clock.elapsedMs());
    m_toldNotKept = false;
    // The ticks are counted from this moment; the rest of the start follows.
    schedule();
    keepRunningCall();
    const CostSettings settings(m_folder);
    const std::optional<Money> limit = settings.monthlyLimit();
    m_callMonth = BillPeriod::containing(m_meter.startDate(), settings.billFirstDay());
    m_notices.startCall(std::nullopt, Money(), 0);
    const int noticesSent = settings.limitNoticesSent(m_callMonth);
    watchLimit(limit, noticesSent);
    sendNotices(m_notices.dueAtStart(), noticesSent);
    emit started(m_meter.startTime());
    emit costChanged(m_meter.cost(), 0);
}

void CallSession::stop()
{
    if (!m_meter.isRunning())
        return;
    const CallMeter::Record call = m_meter.stop();
    schedule();
    emit stopped();
    logCalls(call);
}

void CallSession::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_inSight = false;
    // A running call is stopped now and logged as Stop would, so that
    // leaving the program never loses it.
    if (m_meter.isRunning()) {
        const CallMeter::Record call = m_meter.stop();
        m_timer->stop();
        emit stopped();
        if (!logCalls(call))
            m_exitCode = 1;
    } else if (!m_pending.owed().isEmpty() && !logCalls(std::nullopt)) {
        // Calls owed from an earlier failure get one more try.
        m_exitCode = 1;
    }
    m_timer->stop();
}

bool CallSession::retryLogging()
{
    if (m_pending.owed().isEmpty() || logCalls(std::nullopt)) {
        m_exitCode = 0;
        return true;
    }
    return false;
}

void CallSession::tick()
{
    if (!m_meter.isRunning()) {
        showRateInForce(); // idle, in sight: the clock and the rate in force now
        return schedule();
    }
    const qint64 elapsed = m_clock.elapsedMs();
    const QDateTime now = m_clock.now();
    const CallMeter::Tick changed = m_meter.tick(now, elapsed);
    if (changed.overflowed) {
        keepRunningCall(); // the call is over and not logged: nothing to keep
        schedule();
        emit stopped();
        emit costOverflowed();
        return;
    }
    emit timeNowChanged(ClockValues::timeOfDay(now));
    // Time online is real time since Start, whatever the wall clock did
    // meanwhile (summer time, the clock being set) and asleep or not.
    emit timeOnlineChanged(int(m_meter.secondsOnline(elapsed) % ClockValues::SecondsPerDay));
    if (changed.minutesCharged > 0) {
        keepRunningCall();
        emit rateInForceChanged(m_meter.rateAt(now));
        emit costChanged(m_meter.cost(), m_meter.minutesCharged());
    }
    const int limitNoticesBefore = m_notices.limitNoticesSent();
    sendNotices(m_notices.due(m_meter, now), limitNoticesBefore);
    schedule();
}

void CallSession::schedule()
{
    if (!m_meter.isRunning()) {
        if (!m_inSight)
            m_timer->stop();
        else if (!m_timer->isActive() || m_timer->interval() != 1000)
            m_timer->start(1000);
        return;
    }
    const qint64 elapsed = m_clock.elapsedMs();
    qint64 interval = 0;
    if (m_inSight) {
        // On the seconds counted from Start, so that the cost changes on its
        // minute boundaries even after a late tick or a sleep (the timer's
        // own clock stops while the machine sleeps).
        const qint64 tickLength = m_meter.tickLength();
        const qint64 next = m_meter.msToNextTick(elapsed);
        const bool onTime = qAbs(next - tickLength) <= OnTimeMs || next <= OnTimeMs;
        interval = onTime ? tickLength : next;
    } else {
        const QDateTime now = m_clock.now();
        interval = std::min(m_meter.msToMinuteEnd(elapsed), now.msecsTo(CallNotices::nextDueBetweenMinutes(now)));
    }
    interval = std::max<qint64>(1, interval);
    if (!m_timer->isActive() || m_timer->interval() != interval)
        m_timer->start(int(std::min<qint64>(interval, std::numeric_limits<int>::max())));
}

// The call as it stands is kept beside the log, so that a crash or a power
// cut cannot lose it.
void CallSession::keepRunningCall()
{
    const TextFiles::WriteResult kept =
        m_pending.keepRunning(m_meter.isRunning() ? std::optional(m_meter.record()) : std::nullopt);
    // Told once a call: it goes on, but a crash now would lose it.
    if (!kept.ok && m_meter.isRunning() && !m_toldNotKept) {
        m_toldNotKept = true;
        const QString why = tr("The running call cannot be kept beside the log in 'Calls.pending':\r\n%1\r\n"
                               "It is metered and will be logged at Stop as usual, but should Tolvane be cut "
                               "short before then, this call would be lost.")
                                .arg(kept.error);
        std::fprintf(stderr, "tolvane: %s\n",
                     qPrintable(QString(why).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        emit notKept(why);
    }
}

void CallSession::sendNotices(const QList<CallNotices::Notice> &notices, int limitNoticesBefore)
{
    for (const CallNotices::Notice &notice : notices)
        emit noticeDue(notice.kind, notice.title, notice.text);
    if (m_notices.limitNoticesSent() != limitNoticesBefore)
        CostSettings(m_folder).setLimitNoticesSent(m_callMonth, m_notices.limitNoticesSent());
}

void CallSession::logCallsLeftBehind()
{
    const QString setAside = m_pending.load();
    if (!setAside.isEmpty()) {
        const QString why = tr("'Calls.pending', the record of calls not yet in the log, held something that is "
                               "not a call or could not be read whole. It is set aside as it was, as '%1'; the "
                               "calls that could be read in it are added to the log.")
                                .arg(QFileInfo(setAside).fileName());
        std::fprintf(stderr, "tolvane: %s\n", qPrintable(why));
        emit notLogged(why);
    }
    if (!m_pending.owed().isEmpty())
        logCalls(std::nullopt);
}

bool CallSession::logCalls(std::optional<CallMeter::Record> stopped)
{
    const PendingCalls::Logged logged = m_pending.log(stopped);
    if (!logged.calls.isEmpty())
        emit callsLogged();
    // The file goes only once the log holds its calls for good.
    const TextFiles::WriteResult settled = m_pending.settle();
    if (!logged.result.ok) {
        const QString what = stopped ? tr("This call could not be added to the log 'Calls.log':")
                                     : tr("Calls owed from before could not be added to the log 'Calls.log':");
        // Only what is true of the file is said of it.
        const QString kept =
            settled.ok ? tr("It is kept in 'Calls.pending' beside the log and will be added at the next Stop "
                            "or the next start.")
                       : tr("It could not be kept in 'Calls.pending' either (%1). It will be tried again at the "
                            "next Stop; should Tolvane end first, it is lost.")
                             .arg(settled.error);
        std::fprintf(stderr, "tolvane: %s %s\n%s\n%s\n", qPrintable(what), qPrintable(logged.result.error),
                     qPrintable(listed(m_pending.owed())), qPrintable(kept));
        emit notLogged(what + QStringLiteral("\r\n") + logged.result.error + QStringLiteral("\r\n") + kept);
        return false;
    }
    // Calls that could not be logged before are told of once, as they reach
    // the log; the call just stopped is the last of those appended.
    QList<CallRecord> added = logged.calls;
    if (stopped && !added.isEmpty())
        added.removeLast();
    if (!added.isEmpty() && stopped)
        emit callsRecovered(
            added.size() == 1
                ? tr("A call that could not be added to the log before is now in it:\r\n%1").arg(listed(added))
                : tr("%1 calls that could not be added to the log before are now in it:\r\n%2")
                      .arg(added.size())
                      .arg(listed(added)));
    else if (!added.isEmpty())
        emit callsRecovered(added.size() == 1
                                ? tr("Tolvane ended during a call, or could not log a call, the last time it ran. "
                                     "That call is now in the log, as of its last charged minute:\r\n%1")
                                      .arg(listed(added))
                                : tr("Tolvane ended during a call, or could not log calls, the last time it ran. "
                                     "These %1 calls are now in the log, each as of its last charged minute:\r\n%2")
                                      .arg(added.size())
                                      .arg(listed(added)));
    return true;
}
