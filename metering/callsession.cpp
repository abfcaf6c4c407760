#include "metering/callsession.h"

#include "tariffs/tariffcheck.h"

#include "calllog/costssummary.h"
#include "foundations/clockvalues.h"
#include "foundations/terminal.h"
#include "metering/connectionwatcher.h"
#include "rates/ratesfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QTimer>

#include <cstdio>

namespace {

QString listed(const QList<CallRecord> &calls)
{
    QStringList lines;
    for (const CallRecord &call : calls)
        lines << CallLog::recordText(call.date, call.startTime, call.cost, call.currency);
    return lines.join(QStringLiteral("\r\n"));
}

// A tick within this of its second counts as on time.
constexpr qint64 OnTimeMs = 50;
constexpr qint64 MegabytesLookedAtMs = 5000;
// Where the call is ended before a new unit, it is ended this long before
// the unit is paid: the command, or NetworkManager, takes a moment.
constexpr qint64 HangUpAheadOfUnitSeconds = 5;

} // namespace

CallSession::CallSession(Clock &clock, QDir folder, Disk &disk)
    : m_clock(clock), m_folder(std::move(folder)), m_disk(disk), m_settings(m_folder), m_pending(m_folder, m_disk),
      m_spending(m_folder, m_pending), m_prepaid(m_folder, m_pending), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("timSecond"));
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &CallSession::tick);
    m_hangUpCommand = new HangUpCommand(this);
    // Told after the work that asked for it is done, never in the middle of it.
    connect(m_hangUpCommand, &HangUpCommand::finished, this, &CallSession::hangUpFinished, Qt::QueuedConnection);
    m_meter.setHolidays(m_settings.holidays());
}

CallSession::~CallSession() = default;

bool CallSession::deferredWhileBusy(void (CallSession::*slot)())
{
    if (!m_busy)
        return false;
    QMetaObject::invokeMethod(this, slot, Qt::QueuedConnection);
    return true;
}

QList<Settings::Problem> CallSession::settingsProblems() const
{
    return m_settings.problems();
}

int CallSession::billFirstDay() const
{
    return m_settings.billFirstDay();
}

Preferences CallSession::preferences() const
{
    return {m_settings.interfaceName(), false, m_settings.billFirstDay(), m_settings.holidays()};
}

TextFiles::WriteResult CallSession::saveSettings(const std::function<void(Settings &)> &change)
{
    Settings settings(m_folder);
    change(settings);
    const TextFiles::WriteResult saved = settings.save(m_disk);
    if (saved.ok)
        m_settings = settings;
    return saved;
}

TextFiles::WriteResult CallSession::savePreferences(const Preferences &chosen)
{
    const int firstDayBefore = m_settings.billFirstDay();
    if (const TextFiles::WriteResult saved = saveSettings([&chosen](Settings &settings) {
            settings.setInterfaceName(chosen.interfaceName);
            settings.setBillFirstDay(chosen.billFirstDay);
            settings.setHolidays(chosen.holidays);
        });
        !saved.ok)
        return saved;
    // What the file holds is what is charged.
    m_meter.setHolidays(m_settings.holidays());
    showRateInForce();
    // The running call now counts in another month, with its own notices.
    if (m_meter.isRunning() && m_settings.billFirstDay() != firstDayBefore) {
        m_callMonth = BillPeriod::containing(m_meter.startDate(), m_settings.billFirstDay());
        watchLimits(m_settings.limitNoticesSent(m_callMonth));
    }
    if (m_settings.interfaceName() != watchedInterface())
        watchConnection();
    emit settingsChanged();
    return {};
}

QStringList CallSession::filesNotOurs(const QDir &folder)
{
    QStringList told;
    for (const QString &name : {RatesFile::FileName, CallLog::FileName, CallDetails::FileName}) {
        if (const QString path = TextFiles::pathFor(folder, name); TextFiles::belongsToAnotherUser(path))
            told.append(TextFiles::notWritableAsAFile(path));
    }
    return told;
}

bool CallSession::readRates(QString *problem)
{
    const RatesFile::ReadResult read = RatesFile::read(m_folder);
    if (problem)
        *problem = read.problem;
    // Each rate takes its value as soon as its field has been read.
    Rates rates = m_meter.rates();
    for (int i = 0; i < read.fieldsRead; ++i)
        rates[i] = read.rates[i];
    m_meter.setRates(rates);
    return read.complete();
}

QString CallSession::tariffNotUsedText(const QString &wrong)
{
    m_tariffToldWrong = wrong;
    return tr("The tariff in '%1' cannot be used, so calls are charged by the rates of %2 until it is mended:\r\n%3")
        .arg(TextFiles::shownPath(TextFiles::pathFor(m_folder, TariffFile::FileName)), RatesFile::FileName, wrong);
}

QString CallSession::readTariff()
{
    const QString path = TextFiles::findEntry(m_folder, TariffFile::FileName);
    if (path.isEmpty()) {
        m_meter.useRatesTariff();
        return {};
    }
    const TariffFile::Reading reading = TariffFile::readFile(path);
    const QList<TariffFile::Mistake> &mistakes = reading.mistakes;
    if (!mistakes.isEmpty()) {
        m_meter.useRatesTariff();
        return TariffCheck::mistakes(TariffFile::FileName, mistakes).trimmed();
    }
    m_meter.setTariff(*reading.tariff);
    return {};
}

TextFiles::WriteResult CallSession::saveRates(const Rates &rates)
{
    const TextFiles::WriteResult saved = RatesFile::write(m_folder, rates, m_disk);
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

CallsCsv::OfLog CallSession::exportCalls(const QString &path)
{
    return CallsCsv::exportLog(m_folder, path, CallsCsv::Replace::Any, m_disk);
}

std::optional<Money> CallSession::monthlyLimit() const
{
    return m_settings.monthlyLimit();
}

QString CallSession::monthlyLimitAsWritten() const
{
    return m_settings.monthlyLimitAsWritten();
}

TextFiles::WriteResult CallSession::setMonthlyLimit(std::optional<Money> limit)
{
    if (limit && *limit <= Money())
        limit.reset();
    // The same limit is no change, unless one that cannot be taken is
    // written in its place.
    if (limit == m_settings.monthlyLimit() && m_settings.monthlyLimitAsWritten().isEmpty())
        return {};
    // A new limit is told of afresh, during a call or at the next: its
    // notices have not gone out yet.
    const bool running = m_meter.isRunning();
    const BillPeriod month = running ? m_callMonth : BillPeriod::containing(today(), m_settings.billFirstDay());
    Settings::NoticesSent sent = m_settings.limitNoticesSent(month);
    sent[int(MonthLimits::Measure::Money)] = 0;
    if (const TextFiles::WriteResult saved = saveSettings([&](Settings &settings) {
            settings.setMonthlyLimit(limit);
            settings.setLimitNoticesSent(month, sent);
        });
        !saved.ok)
        return saved;
    if (running)
        watchLimits(sent);
    emit settingsChanged();
    return {};
}

QString CallSession::watchedInterface() const
{
    return m_connection ? m_connection->interfaceName() : QString();
}

void CallSession::forgetConnection()
{
    // Not deleted at once: its own report may be what led here.
    if (m_connection) {
        m_connection->disconnect(this);
        m_connection->deleteLater();
        m_connection = nullptr;
    }
}

void CallSession::watchConnection()
{
    forgetConnection();
    const QString name = m_settings.interfaceName();
    if (name.isEmpty() || m_ended) {
        emit connectionWatched({});
        return;
    }
    m_connection = new ConnectionWatcher(name, this);
    connect(m_connection, &ConnectionWatcher::connected, this, [this] { startBy(QStringLiteral("connection")); });
    connect(m_connection, &ConnectionWatcher::disconnected, this, [this] { stopBy(QStringLiteral("connection")); });
    if (!m_connection->watch()) {
        const QString why =
            tr("Tolvane cannot watch the connection '%1' (%2): press Start and Stop.").arg(name, m_connection->error());
        forgetConnection();
        sayOnStderr(why);
        emit connectionWatched({});
        emit noticeDue(CallNotices::Kind::ConnectionNotWatched, tr("Connection not watched"), why);
        return;
    }
    emit connectionWatched(name);
    if (m_connection->isUp() && !m_meter.isRunning()) {
        // Metered from now: how long it had been up is not known here.
        startBy(QStringLiteral("connection"));
        emit noticeDue(CallNotices::Kind::ConnectionUpAtStart, tr("Call metered from now"),
                       tr("The connection '%1' was already up when Tolvane started. The call is metered from now: "
                          "the minutes before are not counted.")
                           .arg(name));
    }
}

MonthLimits::Limits CallSession::limits() const
{
    return {m_settings.monthlyLimit(), m_settings.minutesLimit(), m_settings.megabytesLimit()};
}

// The month's calls so far are read only where there is a limit to watch.
void CallSession::watchLimits(const Settings::NoticesSent &sent)
{
    const MonthLimits::Limits watched = limits();
    m_limitNotices.watch(watched, watched.any() ? m_spending.used(m_callMonth, currency()) : MonthLimits::Used(), sent,
                         currency());
}

MonthLimits::Used CallSession::usedNow() const
{
    MonthLimits::Used used = m_spending.used(spendingMonth(), currency());
    if (m_meter.isRunning()) {
        used.money = addedUp(used.money, m_meter.cost());
        used.seconds += m_meter.secondsOnline(m_clock.elapsedMs());
        // The link's counters are read only where its megabytes are counted.
        if (m_settings.megabytesLimit())
            if (const std::optional<ConnectionWatcher::Counters> bytes = carried())
                if (__builtin_add_overflow(used.bytes, bytes->received + bytes->sent, &used.bytes))
                    used.bytes = std::numeric_limits<qint64>::max();
    }
    return used;
}

QList<MonthLimits::Status> CallSession::limitsNow() const
{
    const MonthLimits::Limits set = limits();
    if (!set.any())
        return {};
    return MonthLimits::statusOf(set, usedNow(), spendingMonth(), today(), currency());
}

BillPeriod CallSession::spendingMonth() const
{
    return m_meter.isRunning() ? m_callMonth : BillPeriod::containing(today(), m_settings.billFirstDay());
}

Money CallSession::spentIn(const BillPeriod &month, std::optional<Money> running) const
{
    const Money spent = m_spending.used(month, currency()).money;
    return running ? addedUp(spent, *running) : spent;
}

Money CallSession::monthSpent() const
{
    return spentIn(spendingMonth(), m_meter.isRunning() ? std::optional(m_meter.cost()) : std::nullopt);
}

qint64 CallSession::bytesThisMonth() const
{
    return m_spending.used(spendingMonth(), currency()).bytes;
}

qint64 CallSession::secondsOnlineThisMonth() const
{
    const qint64 seconds = m_spending.used(spendingMonth(), currency()).seconds;
    return m_meter.isRunning() ? seconds + m_meter.secondsOnline(m_clock.elapsedMs()) : seconds;
}

std::optional<ConnectionWatcher::Counters> CallSession::carriedSoFar() const
{
    return m_meter.isRunning() ? carried() : std::nullopt;
}

std::optional<ConnectionWatcher::Counters> CallSession::carried() const
{
    // Where the link has gone with the call, its last report says what it carried.
    std::optional<ConnectionWatcher::Counters> now = ConnectionWatcher::countersOf(m_callInterface);
    if (!now && m_connection && m_connection->interfaceName() == m_callInterface)
        now = m_connection->lastCounters();
    m_carried.read(now);
    return m_carried.carried();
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
    if (m_meter.isRunning() || m_ended || deferredWhileBusy(&CallSession::start))
        return;
    const QScopedValueRollback busy(m_busy, true);
    m_spending.forget(); // the log as it is at the start of the call
    m_prepaid.forget();
    m_meter.setHolidays(m_settings.holidays());
    // A tariff edited since the last call is taken now, never in the middle of one.
    if (const QString wrong = readTariff(); !wrong.isEmpty() && wrong != m_tariffToldWrong) {
        const QString told = tariffNotUsedText(wrong);
        sayOnStderr(told);
        emit tariffNotUsed(told);
    } else if (wrong.isEmpty()) {
        m_tariffToldWrong.clear();
    }
    m_startedAt = m_clock.now();
    m_startedBy = std::exchange(m_startingBy, QStringLiteral("hand"));
    // The call is through the watched interface only where that is there
    // as it starts (a call started by hand or on the bus may not be).
    const std::optional<ConnectionWatcher::Counters> atStart = ConnectionWatcher::countersOf(watchedInterface());
    m_callInterface = atStart ? watchedInterface() : QString();
    m_carried = CarriedBytes(atStart);
    m_noticeBeforeUnit = m_settings.noticeBeforeUnit();
    m_meter.start(m_startedAt, m_clock.elapsedMs(), secondsOnlineThisMonth(), bytesThisMonth());
    m_minuteKept = 0;
    m_toldNotKept = false;
    m_hangUpAt = {};
    m_hangingUp = false;
    m_keepGoing = false;
    // The ticks are counted from this moment; the rest of the start follows.
    schedule();
    const TextFiles::WriteResult kept = keepRunningCall();
    m_callMonth = BillPeriod::containing(m_meter.startDate(), m_settings.billFirstDay());
    m_notices.startCall();
    const Settings::NoticesSent noticesSent = m_settings.limitNoticesSent(m_callMonth);
    watchLimits(noticesSent);
    // The call is shown first; what is to be said of it follows.
    emit started(m_meter.startTime());
    emit costChanged(m_meter.cost(), 0);
    tellNotKept(kept);
    sendNotices(CallNotices::ofLimits(m_limitNotices.dueAtStart()), noticesSent);
    m_balanceNotices.watch(m_settings.balanceLevels(), m_settings.expiryNoticeDays());
    m_balance = balanceAfterCharge();
    sendNotices(CallNotices::ofBalance(m_balanceNotices.dueAtStart(m_balance, today())), noticesSent);
    if (m_balance.any() && m_balance.left <= Money())
        watchForHangUp(m_clock.now(), MonthLimits::Used());
    // With the balance known: where the call is to end before a unit past it, the wakes look ahead.
    schedule();
}

Prepaid::Balance CallSession::balanceNow() const
{
    // During a call it changes only when the call is charged (or topped up):
    // what every face shows is the one worked out then.
    return m_meter.isRunning() ? m_balance : m_prepaid.balance(currency(), today());
}

Prepaid::Balance CallSession::balanceAfterCharge() const
{
    const CallRecord running{m_meter.startDate(), m_meter.startTime(), m_meter.cost(), currency()};
    return m_prepaid.balance(currency(), today(), running);
}

TextFiles::WriteResult CallSession::addTopUp(Money amount, QDate expires)
{
    const TextFiles::WriteResult written =
        TopUps::append(m_folder, {CallMoment::of(m_clock.now()), amount, currency(), expires}, m_disk);
    if (written.ok && m_meter.isRunning()) {
        // A call already past the balance is no longer ended at it.
        m_balance = balanceAfterCharge();
        m_balanceNotices.lookFrom(m_balance);
        // A hang-up planned at the balance is looked at afresh.
        if (!m_hangingUp)
            m_hangUpAt = {};
    }
    if (written.ok)
        emit toppedUp();
    return written;
}

void CallSession::startBy(const QString &by)
{
    if (!m_meter.isRunning())
        m_startingBy = by;
    start();
}

void CallSession::stopBy(const QString &by)
{
    // The link going down as it was asked to at the limit is the end at the limit.
    if (m_meter.isRunning())
        m_stoppingBy = m_hangingUp ? QStringLiteral("limit") : by;
    stop();
}

void CallSession::keepGoing()
{
    if (!m_meter.isRunning() || m_hangingUp)
        return;
    m_keepGoing = true;
    m_hangUpAt = {};
    schedule();
}

// What the next unit of the call would take past, where it would: the
// monthly limit or the prepaid balance; empty where it would not.
QString CallSession::pastByTheNextUnit(const MonthLimits::Used &used, const CallMeter::NextUnit &next) const
{
    const std::optional<Money> limit = limits().money;
    if (limit && used.money.plus(next.price).value_or(used.money) > *limit)
        return tr("The next unit would take this month's calls past the monthly limit of %1")
            .arg(currency().shown(*limit));
    if (m_balance.any() && next.price > m_balance.left)
        return tr("The next unit would cost more than the %1 left of the prepaid balance")
            .arg(currency().shown(m_balance.left));
    return {};
}

void CallSession::watchForHangUp(const QDateTime &now, const MonthLimits::Used &used)
{
    if (m_keepGoing || m_hangingUp || !m_settings.hangUpAtLimit())
        return;
    const int before = m_settings.hangUpNoticeSeconds();
    if (!m_hangUpAt.isValid()) {
        const MonthLimits::Limits set = limits();
        QString reached;
        if (MonthLimits::atLeast(MonthLimits::Measure::Money, set, used, 100))
            reached = tr("This month's calls have reached the monthly limit of %1").arg(currency().shown(*set.money));
        else if (MonthLimits::atLeast(MonthLimits::Measure::Minutes, set, used, 100))
            reached = *set.minutes == 1
                          ? tr("This month's calls have reached the limit of 1 minute online")
                          : tr("This month's calls have reached the limit of %1 minutes online").arg(*set.minutes);
        else if (MonthLimits::atLeast(MonthLimits::Measure::Megabytes, set, used, 100))
            reached = tr("This month's calls have reached the limit of %1 MB").arg(*set.megabytes);
        else if (m_balance.any() && m_balance.left <= Money())
            reached = tr("The prepaid balance is used up");
        if (!reached.isEmpty()) {
            m_hangUpAt = now.addSecs(before);
        } else if (m_settings.hangUpBeforeNextUnit()) {
            // Ended a little before the unit is paid, so that the link is down by then.
            const CallMeter::NextUnit next = m_meter.nextUnit(m_clock.elapsedMs());
            reached = pastByTheNextUnit(used, next);
            m_hangUpAt = std::max(now, m_startedAt.addSecs(next.second - HangUpAheadOfUnitSeconds));
        }
        if (reached.isEmpty()) {
            m_hangUpAt = {};
            return;
        }
        m_hangUpReason = reached;
        m_hangUpTold = false;
    }
    // The notice as far ahead as asked, or as the unit allows.
    if (!m_hangUpTold && now.secsTo(m_hangUpAt) <= before) {
        m_hangUpTold = true;
        if (const qint64 seconds = now.secsTo(m_hangUpAt); seconds > 0) {
            const QString text =
                tr("%1: Tolvane ends the connection in %2 seconds, at %3. Choose Keep going to let this call run on.")
                    .arg(m_hangUpReason)
                    .arg(seconds)
                    .arg(m_hangUpAt.time().toString(u"HH:mm:ss"));
            emit noticeDue(CallNotices::Kind::HangUpSoon, tr("Ending the connection at the limit"), text);
        }
    }
    if (now < m_hangUpAt)
        return;
    m_hangingUp = true;
    const QStringList command = m_settings.hangUpCommand();
    if (!command.isEmpty())
        m_hangUpCommand->run(command);
    else
        emit hangUpDue(m_callInterface.isEmpty() ? watchedInterface() : m_callInterface);
}

void CallSession::hangUpFinished(bool ok, const QString &why)
{
    if (!m_meter.isRunning() || !m_hangingUp)
        return;
    if (ok)
        return stopBy(QStringLiteral("limit"));
    // Never tried again behind the user's back: the call goes on, metered.
    m_keepGoing = true;
    m_hangUpAt = {};
    const QString told = tr("Tolvane could not end the connection at the limit (%1). The call is still up and "
                            "still metered: end it yourself.")
                             .arg(why);
    sayOnStderr(told);
    emit hangUpFailed(told);
    emit noticeDue(CallNotices::Kind::HangUpFailed, tr("The connection was not ended"), told);
    m_hangingUp = false;
}

CallDetails CallSession::runningDetails(const QString &endedBy) const
{
    CallDetails details;
    details.start = CallMoment::of(m_startedAt);
    details.seconds = m_meter.secondsOnline(m_clock.elapsedMs());
    // The length metered, not the clock on the wall, which may have been
    // put back or forward during the call: the end is never before the start.
    details.end = CallMoment::of(m_startedAt.addSecs(details.seconds));
    details.minutesCharged = m_meter.minutesCharged();
    details.cost = m_meter.cost();
    details.currency = currency();
    if (m_meter.ownTariff())
        details.tariff = m_meter.tariff().name;
    details.startedBy = m_startedBy;
    details.endedBy = endedBy;
    details.interfaceName = m_callInterface;
    if (const std::optional<ConnectionWatcher::Counters> bytes = carried()) {
        details.bytesReceived = bytes->received;
        details.bytesSent = bytes->sent;
    }
    return details;
}

void CallSession::stop()
{
    if (!m_meter.isRunning() || deferredWhileBusy(&CallSession::stop))
        return;
    const QScopedValueRollback busy(m_busy, true);
    const CallDetails details = runningDetails(std::exchange(m_stoppingBy, QStringLiteral("hand")));
    const CallMeter::Record call = m_meter.stop();
    schedule();
    emit stopped();
    logCalls(call, details);
}

void CallSession::end(Ending how)
{
    if (m_ended)
        return;
    if (m_busy) {
        QMetaObject::invokeMethod(
            this, [this, how] { end(how); }, Qt::QueuedConnection);
        return;
    }
    const QScopedValueRollback busy(m_busy, true);
    m_ended = true;
    m_inSight = false;
    forgetConnection();
    // A running call is stopped now and logged as Stop would, so that
    // leaving the program never loses it.
    const bool running = m_meter.isRunning();
    if (running) {
        const CallDetails details = runningDetails(QStringLiteral("program-end"));
        const CallMeter::Record call = m_meter.stop();
        m_timer->stop();
        emit stopped();
        if (!logCalls(call, details))
            m_exitCode = 1;
    } else if (!m_pending.owed().isEmpty() && !logCalls(std::nullopt)) {
        // Calls owed from an earlier failure get one more try.
        m_exitCode = 1;
    }
    m_timer->stop();
    // Asked to end from outside, the terminal is told what became of the call.
    if (running && how == Ending::Asked && m_exitCode == 0) {
        const CallRecord call = m_meter.record();
        sayOnStderr(tr("ending; the running call was added to the log: %1")
                        .arg(CallLog::recordText(call.date, call.startTime, call.cost, call.currency)));
    }
}

QString CallSession::lostCallsQuestion() const
{
    return tr("These calls are neither in the log nor kept beside it, and are lost when Tolvane ends:\r\n%1\r\n"
              "Try again to add them to the log?")
        .arg(listed(m_pending.owed()));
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
    if (deferredWhileBusy(&CallSession::tick))
        return;
    const QScopedValueRollback busy(m_busy, true);
    if (!m_meter.isRunning()) {
        showRateInForce(); // idle, in sight: the clock and the rate in force now
        return schedule();
    }
    const qint64 elapsed = m_clock.elapsedMs();
    const QDateTime now = m_clock.now();
    qint64 bytes = 0;
    if (m_meter.tariff().rulesOn(m_meter.startDate()).volume)
        if (const std::optional<ConnectionWatcher::Counters> counted = carried())
            bytes = counted->received + counted->sent;
    const CallMeter::Tick changed = m_meter.tick(now, elapsed, bytes);
    if (changed.overflowed) {
        // The call is over, at the largest cost: logged as Stop would.
        const CallDetails details = runningDetails(QStringLiteral("overflow"));
        schedule();
        emit costChanged(m_meter.cost(), m_meter.minutesCharged());
        emit stopped();
        const bool logged = logCalls(m_meter.record(), details);
        const QString why = tr("The cost of this call has grown beyond the largest amount Tolvane can hold, so "
                               "metering has stopped.");
        if (logged) {
            const QString told =
                why + QStringLiteral("\r\n")
                + tr("The call has been added to the log at that amount, %1.").arg(currency().shown(m_meter.cost()));
            sayOnStderr(told);
            emit costOverflowed(told);
        } else {
            sayOnStderr(why);
            emit costOverflowed(why);
        }
        return;
    }
    emit timeNowChanged(ClockValues::timeOfDay(now));
    // Time online is real time since Start, whatever the wall clock did
    // meanwhile (summer time, the clock being set) and asleep or not.
    emit timeOnlineChanged(int(m_meter.secondsOnline(elapsed) % ClockValues::SecondsPerDay));
    if (changed.minutesCharged > 0 || changed.costChanged) {
        // On units shorter than a minute the record is kept once a minute
        // of the call, not at every unit: a disk written once a second
        // for a call of an hour is written 3,600 times.
        const qint64 minute = m_meter.minuteOfCall(elapsed);
        const bool keep = !m_meter.unitsShorterThanAMinute() || minute != m_minuteKept;
        m_minuteKept = minute;
        const TextFiles::WriteResult kept = keep ? keepRunningCall() : TextFiles::WriteResult();
        // The balance changes only when the call is charged; the faces told next show it.
        m_balance = balanceAfterCharge();
        emit rateInForceChanged(m_meter.rateAt(now));
        emit costChanged(m_meter.cost(), m_meter.minutesCharged());
        tellNotKept(kept);
    }
    const Settings::NoticesSent limitNoticesBefore = m_limitNotices.sent();
    // The month is read only where there is a limit to watch.
    const MonthLimits::Used used = limits().any() ? usedNow() : MonthLimits::Used();
    QList<CallNotices::Notice> notices = CallNotices::ofLimits(m_limitNotices.due(used));
    if (changed.minutesCharged > 0 || changed.costChanged)
        notices += CallNotices::ofBalance(m_balanceNotices.due(m_balance));
    notices += m_notices.due(m_meter, now);
    if (m_noticeBeforeUnit > 0) {
        const CallMeter::NextUnit next = m_meter.nextUnit(elapsed);
        notices += m_notices.unitDue(now, m_startedAt.addSecs(next.second), next.secondsAfterTheLast,
                                     currency().exact(next.price), m_noticeBeforeUnit);
    }
    sendNotices(notices, limitNoticesBefore);
    watchForHangUp(now, used);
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
        interval = m_meter.msToChargeUnseen(elapsed);
        if (const QDateTime due = CallNotices::nextDueBetweenMinutes(m_meter.rulesAt(now), now); due.isValid())
            interval = std::min(interval, now.msecsTo(due));
        // The notice before a new unit, where asked for, wakes the meter for
        // itself: the next unit's, or once that is told, the one after.
        if (m_noticeBeforeUnit > 0) {
            CallMeter::NextUnit next = m_meter.nextUnit(elapsed);
            auto noticeAt = [&](const CallMeter::NextUnit &unit) {
                return CallNotices::unitNoticeAt(m_startedAt.addSecs(unit.second), unit.secondsAfterTheLast,
                                                 m_noticeBeforeUnit);
            };
            QDateTime due = noticeAt(next);
            if (due.isValid() && now.msecsTo(due) <= 0)
                due = noticeAt(m_meter.unit(next.index + 1));
            if (due.isValid() && now.msecsTo(due) > 0)
                interval = std::min(interval, now.msecsTo(due));
        }
    }
    // Megabytes come between the charges: where the call is to end at a
    // limit of them, it is looked at every few seconds.
    if (!m_inSight && m_settings.hangUpAtLimit() && m_settings.megabytesLimit() && !m_keepGoing && !m_hangingUp)
        interval = std::min<qint64>(interval, MegabytesLookedAtMs);
    if (!m_inSight && !m_hangingUp && !m_keepGoing) {
        const QDateTime now = m_clock.now();
        const qint64 before = m_settings.hangUpNoticeSeconds();
        if (m_hangUpAt.isValid()) {
            // Its notice, then the end.
            const QDateTime due = m_hangUpTold ? m_hangUpAt : m_hangUpAt.addSecs(-before);
            interval = std::min(interval, std::max<qint64>(1, now.msecsTo(due)));
        } else if (m_settings.hangUpBeforeNextUnit() && (limits().money || m_balance.any())) {
            // Where the call is to end before a unit that would go past the
            // limit or the balance, it looks before each unit in time to say so.
            const CallMeter::NextUnit next = m_meter.nextUnit(elapsed);
            auto lookAt = [&](const CallMeter::NextUnit &unit) {
                return m_startedAt.addSecs(unit.second - HangUpAheadOfUnitSeconds - before);
            };
            QDateTime due = lookAt(next);
            if (now.msecsTo(due) <= 0)
                due = lookAt(m_meter.unit(next.index + 1));
            if (now.msecsTo(due) > 0)
                interval = std::min(interval, now.msecsTo(due));
        }
    }
    interval = std::max<qint64>(1, interval);
    if (!m_timer->isActive() || m_timer->interval() != interval)
        m_timer->start(int(std::min<qint64>(interval, std::numeric_limits<int>::max())));
}

// The call as it stands is kept beside the log, so that a crash or a power
// cut cannot lose it.
TextFiles::WriteResult CallSession::keepRunningCall()
{
    if (!m_meter.isRunning())
        return m_pending.keepRunning(std::nullopt);
    // Should the run be cut short, the call is logged as it stands now,
    // with its whole record as of now.
    return m_pending.keepRunning(m_meter.record(), runningDetails(QStringLiteral("recovered")));
}

// Told once a call: it goes on, but a crash now would lose it.
void CallSession::tellNotKept(const TextFiles::WriteResult &kept)
{
    if (kept.ok || !m_meter.isRunning() || m_toldNotKept)
        return;
    m_toldNotKept = true;
    const QString why = tr("The running call cannot be kept beside the log in 'Calls.pending':\r\n%1\r\n"
                           "It is metered and will be logged at Stop as usual, but should Tolvane be cut "
                           "short before then, this call would be lost.")
                            .arg(kept.error);
    sayOnStderr(why);
    emit notKept(why);
}

void CallSession::sendNotices(const QList<CallNotices::Notice> &notices,
                              const Settings::NoticesSent &limitNoticesBefore)
{
    for (const CallNotices::Notice &notice : notices)
        emit noticeDue(notice.kind, notice.title, notice.text);
    if (m_limitNotices.sent() != limitNoticesBefore) {
        // Where the count cannot be kept, a restart tells the notices again: no harm.
        const Settings::NoticesSent sent = m_limitNotices.sent();
        saveSettings([this, sent](Settings &settings) { settings.setLimitNoticesSent(m_callMonth, sent); });
    }
}

void CallSession::logCallsLeftBehind()
{
    const PendingCalls::Found found = m_pending.load();
    if (found.notOurs) {
        const QString why = tr("'Calls.pending', the record of calls not yet in the log, belongs to another user: "
                               "the calls in it are not yours, so none of them is added to your log. It is left "
                               "as it is; while it is there, a running call cannot be kept beside the log.");
        sayOnStderr(why);
        emit notLogged(why);
    }
    if (found.linked) {
        const QString why = tr("'Calls.pending', the record of calls not yet in the log, is a link to a file that "
                               "has another name (perhaps the log itself): nothing in it is added to the log, so "
                               "that no call is logged twice. It is left as it is; while it is there, a running "
                               "call cannot be kept beside the log.");
        sayOnStderr(why);
        emit notLogged(why);
    }
    if (!found.setAside.isEmpty()) {
        const QString why = tr("'Calls.pending', the record of calls not yet in the log, held something that is "
                               "not a call or could not be read whole. It is set aside as it was, as '%1'; the "
                               "calls that could be read in it are added to the log.")
                                .arg(QFileInfo(found.setAside).fileName());
        sayOnStderr(why);
        emit notLogged(why);
    }
    if (found.fromSetAside > 0) {
        const QString why =
            found.fromSetAside == 1
                ? tr("A call in a record set aside before ('Calls.pending.unreadable') was not in the log: it "
                     "is added to it now.")
                : tr("%1 calls in records set aside before ('Calls.pending.unreadable') were not in the log: they "
                     "are added to it now.")
                      .arg(found.fromSetAside);
        sayOnStderr(why);
        emit callsRecovered(why);
    }
    tellRecordsNotKept();
    if (!m_pending.owed().isEmpty())
        logCalls(std::nullopt);
}

void CallSession::tellFolderLost()
{
    const QString why =
        tr("The folder '%1' was moved, removed or replaced while Tolvane ran. This meter goes on keeping its calls in "
           "the folder it started in, wherever that is now, and never in another of the same name; where that folder "
           "is gone, its calls cannot be logged and are kept until Tolvane ends. To meter in the folder as it is now, "
           "end Tolvane and start it there.")
            .arg(QDir::toNativeSeparators(m_folder.absolutePath()));
    sayOnStderr(why);
    emit noticeDue(CallNotices::Kind::FolderLost, tr("Tolvane's folder moved"), why);
    emit notKept(why);
}

void CallSession::tellRecordsNotKept()
{
    const QString error = m_pending.takeRecordsNotKept();
    if (error.isEmpty())
        return;
    const QString why = tr("The whole record of a call just logged (its length, its end, what it carried) could "
                           "not be kept beside the log in 'Calls.details':\r\n%1\r\nThe call itself is in the log.")
                            .arg(error);
    sayOnStderr(why);
    emit notKept(why);
}

bool CallSession::logCalls(std::optional<CallMeter::Record> stopped, std::optional<CallDetails> details)
{
    const PendingCalls::Logged logged = m_pending.log(stopped, details);
    tellRecordsNotKept();
    if (!logged.calls.isEmpty()) {
        // The month's spend takes the calls just logged.
        m_spending.logged(logged.calls, logged.details);
        m_prepaid.logged(logged.calls);
        emit callsLogged();
    }
    // The file goes only once the log holds its calls for good.
    const TextFiles::WriteResult settled = m_pending.settle();
    if (!logged.result.ok) {
        const qsizetype owed = m_pending.owed().size();
        const QString what =
            stopped
                ? (owed == 1
                       ? tr("This call could not be added to the log 'Calls.log':")
                       : tr("This call and %1 before it could not be added to the log 'Calls.log':").arg(owed - 1))
                : (owed == 1 ? tr("A call owed from before could not be added to the log 'Calls.log':")
                             : tr("%1 calls owed from before could not be added to the log 'Calls.log':").arg(owed));
        // Only what is true of the file is said of it.
        const QString kept =
            settled.ok ? (owed == 1 ? tr("It is kept in 'Calls.pending' beside the log and will be added at the next "
                                         "Stop or the next start.")
                                    : tr("They are kept in 'Calls.pending' beside the log and will be added at the "
                                         "next Stop or the next start."))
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
