#pragma once

#include "calllog/callscsv.h"
#include "calllog/costssummary.h"
#include "calllog/pendingcalls.h"
#include "foundations/billperiod.h"
#include "foundations/clock.h"
#include "foundations/textfiles.h"
#include "hangup/hangupcommand.h"
#include "metering/callmeter.h"
#include "metering/callnotices.h"
#include "metering/connectionwatcher.h"
#include "settings/preferences.h"
#include "settings/settings.h"
#include "spending/monthlimits.h"
#include "spending/monthspending.h"
#include "spending/prepaidbalance.h"

#include <QDir>
#include <QObject>
#include <QPointer>

#include <functional>

#include <optional>

class QTimer;

// The life of the calls of one folder, apart from any window: the meter
// and its rates, the timer that charges the minutes and shows the time,
// the running call's record kept beside the log each minute, the monthly
// limit and the notices, the connection that starts and stops the call,
// logging at Stop and at the end of the program, and the calls an earlier
// run left behind. Start, Stop and the end are slots anyone may call: a
// button, the status icon, a signal, the connection coming and going, the
// bus. What is to be shown, and what went wrong in words a user reads, is
// told by signals; a meter with no window behaves the same.
//
// Its slots run one at a time: one called from a handler of a signal the
// session sends while it works runs once that work is done, never in the
// middle of it.
//
// The timer runs only when something is to be seen or charged: each second
// (on the seconds counted from Start) while the window is in sight; during
// a call out of sight, once at the end of each minute and at the moment a
// notice falls due between two; idle and out of sight, not at all.
class CallSession : public QObject
{
    Q_OBJECT

public:
    // Its files are written to `disk`.
    CallSession(Clock &clock, QDir folder, Disk &disk = Disk::system());
    ~CallSession() override;

    const CallMeter &meter() const { return m_meter; }
    bool isRunning() const { return m_meter.isRunning(); }
    const QDir &folder() const { return m_folder; }

    // Reads the rates file; each rate read takes its value. False where the
    // file could not be read whole.
    // Where the rates are not read whole, why, with the line ("line 2: ...").
    // Reads the tariff of the user's own ("Tariff.ini") where there is one;
    // calls are charged by it from the next one on. Where it cannot be
    // used, the rates file's tariff is, never a part of it: what is wrong
    // with it is given (each mistake on a line of its own), empty where it
    // is used or there is none.
    QString readTariff();
    // What is said of a tariff that cannot be used, and noted as said.
    QString tariffNotUsedText(const QString &wrong);
    bool readRates(QString *problem = nullptr);
    // Writes the rates file, then reads it back so that the file stays the
    // one source of the rates, and shows the rate now in force.
    TextFiles::WriteResult saveRates(const Rates &rates);

    // Exports the log as CSV to `path`, replacing what is there (the user
    // has been asked), never the program or a file Tolvane keeps.
    CallsCsv::OfLog exportCalls(const QString &path);

    // The monthly limit kept in "Tolvane.ini". A new one is watched from the
    // next tick of a running call, its notices due afresh; it is saved with
    // its notices in one write, or not at all.
    std::optional<Money> monthlyLimit() const;
    // The limit as written in the settings where it cannot be taken.
    QString monthlyLimitAsWritten() const;
    TextFiles::WriteResult setMonthlyLimit(std::optional<Money> limit);

    // What Options > Preferences shows and sets of the settings: the
    // connection's interface, the bill's first day and the holidays (the
    // start at login is the desktop's, and left to the window). They are
    // saved in one write, or not at all; a new interface is watched at once.
    Preferences preferences() const;
    TextFiles::WriteResult savePreferences(const Preferences &chosen);
    int billFirstDay() const;
    // The bank holidays charged at the weekend rate, read when the session
    // is made and at each Start; a change takes effect at once.
    const Holidays &holidays() const { return m_meter.holidays(); }
    // The bill month's limits, in money, minutes and megabytes.
    MonthLimits::Limits limits() const;
    // Each limit as this bill month stands against it now, the running call
    // included: what is used, what is left and the pace a day.
    QList<MonthLimits::Status> limitsNow() const;
    // The prepaid balance in the currency of the tariff in force, the running
    // call taken from it as it is charged; none where no top-up was recorded.
    Prepaid::Balance balanceNow() const;
    // Records a top-up of `amount` in that currency, to be spent by
    // `expires` (not valid: never), added to "TopUps.txt" in one durable write.
    TextFiles::WriteResult addTopUp(Money amount, QDate expires);
    // What in "Tolvane.ini" cannot be taken as written.
    QList<Settings::Problem> settingsProblems() const;
    // This bill month's spend, as the meter shows it to others: the calls
    // of the running call's bill month (today's when idle), logged or owed
    // to the log, and the running call. The log is read at most once a call or a bill month;
    // the calls logged since are added as they go in.
    Money monthSpent() const;
    // The calls owed to the log: stopped, and not yet in it (a full disk).
    const QList<CallRecord> &owedCalls() const { return m_pending.owed(); }
    // This bill month's time online, counted as its spend is: the calls
    // whose length is known, and the running call.
    qint64 secondsOnlineThisMonth() const;
    // What the running call has carried so far over its connection, by the
    // interface's own counters; nothing between calls or where no
    // connection is watched.
    std::optional<ConnectionWatcher::Counters> carriedSoFar() const;
    // The rates or the log where they are another user's files: each told,
    // as Tolvane leaves it as it is.
    static QStringList filesNotOurs(const QDir &folder);

    // Watches the network interface set in "Tolvane.ini", if any: it coming
    // up starts a call and it going down stops it. Where it is up already,
    // a call starts now and a notice says so.
    void watchConnection();
    // The interface watched; empty where none is.
    QString watchedInterface() const;

    // Whether the window showing the call is in sight; coming into sight
    // shows the values as they are now at once.
    void setInSight(bool inSight);

    // The calls left behind by an earlier run go in the log now.
    void logCallsLeftBehind();

    // The date on the session's clock.
    QDate today() const { return m_clock.now().date(); }
    QDateTime now() const { return m_clock.now(); }
    // The rate in force now, on the session's clock.
    Money rateInForce() const { return m_meter.rateAt(m_clock.now()); }
    // During a call: when the unit already paid runs out and the next is
    // paid, on the wall clock, and what that one costs.
    QDateTime nextUnitAt() const
    {
        return m_meter.isRunning() ? m_startedAt.addSecs(m_meter.nextUnit(m_clock.elapsedMs()).second) : QDateTime();
    }
    Money nextUnitCost() const { return m_meter.nextUnit(m_clock.elapsedMs()).price; }

    // How the program came to end: at the user's wish (Exit, the close box),
    // or asked by the system (a signal, the desktop session ending), when
    // no one may be there to read a message, so the terminal is told.
    enum class Ending { Exit, Asked };
    bool hasEnded() const { return m_ended; }
    // Non-zero when the call running at the end could not be logged.
    int exitCode() const { return m_exitCode; }
    // After end(): whether the calls it could not log are kept beside the
    // log for the next start; where not, they are lost when the program ends.
    bool owedAreKept() const { return m_pending.isKept(); }
    // The question for the user where calls would be lost at the end.
    QString lostCallsQuestion() const;
    // One more try at logging the calls owed; true once none is owed.
    bool retryLogging();

    // For benchmarks: meter "minutes" of this length, to see an hour of ticks in minutes.
    void setMinuteLength(int ms) { m_meter.setMinuteLength(ms); }

    // When the connection is to be ended at the limit reached (a notice
    // said so), or nothing.
    QDateTime hangUpAt() const { return m_hangUpAt; }

public slots:
    void start();
    // The running call is not ended at the limit: it goes on until it is
    // stopped as any call is.
    void keepGoing();
    // How the connection's end, asked for by hangUpDue(), went: where it
    // ended, the call is stopped and logged as ended at the limit; where it
    // did not, that is told at once and the call goes on being metered.
    void hangUpFinished(bool ok, const QString &why);
    void stop();
    // Start and Stop as asked by `by` ("connection", "d-bus"), which the
    // call's whole record keeps; start() and stop() are the user's hand.
    void startBy(const QString &by);
    void stopBy(const QString &by);
    // The program is ending: a running call is stopped and logged as Stop would.
    void end(CallSession::Ending how = Ending::Exit);
    // The timer's tick: the time, the minutes that have ended, the notices due.
    void tick();
    // Chooses the rate in force now and tells it with the time now.
    void showRateInForce();

signals:
    void started(int startTime); // the time of day of Start
    void stopped();              // the meter is idle again
    void costChanged(Money cost, int minutesCharged);
    void timeNowChanged(int timeOfDay);
    void timeOnlineChanged(int seconds); // modulo a day
    void rateInForceChanged(Money rate);
    // The call ended at the largest cost, which can grow no further, and
    // was logged at it (or is owed, as notLogged tells). Said on stderr too.
    void costOverflowed(const QString &message);
    // A tariff of the user's own that cannot be used from this call on.
    void tariffNotUsed(const QString &message);
    void noticeDue(CallNotices::Kind kind, const QString &title, const QString &text);
    // A call could not be logged (it is kept for the next try where it can
    // be); stderr has been told. The text counts every call owed.
    void notLogged(const QString &message);
    // The running call cannot be kept beside the log (a crash would lose
    // it), or the whole record of a call logged cannot be kept.
    void notKept(const QString &message);
    // Calls have been added to the log. The record of calls owed still names
    // them until this is handled, as it would after a crash at this moment.
    void callsLogged();
    // A top-up was recorded through this session.
    void toppedUp();
    // Calls an earlier run left behind have now been logged.
    void callsRecovered(const QString &message);
    // The interface watched has changed (empty: none is).
    void connectionWatched(const QString &interfaceName);
    // A limit is reached and no command is set to end the connection: the
    // interface's connection is to be ended (through NetworkManager), and
    // hangUpFinished() told how that went.
    void hangUpDue(const QString &interfaceName);
    // The connection could not be ended at the limit (said on stderr too).
    void hangUpFailed(const QString &message);
    // The limit or the preferences were saved.
    void settingsChanged();

private:
    // Where a slot is busy, the slot asked for runs once it is done.
    bool deferredWhileBusy(void (CallSession::*slot)());
    // Says why the whole records of calls just logged were not kept, if they were not.
    void tellRecordsNotKept();

public:
    // The folder's name no longer leads to the folder this meter holds (it
    // was moved, removed or replaced): said on stderr, in a box and a notice.
    void tellFolderLost();

private:
    void forgetConnection();
    void schedule();
    TextFiles::WriteResult keepRunningCall();
    void tellNotKept(const TextFiles::WriteResult &kept);
    bool logCalls(std::optional<CallMeter::Record> stopped, std::optional<CallDetails> details = {});
    // The running call's whole record as of now, ended by `endedBy`.
    CallDetails runningDetails(const QString &endedBy) const;
    // What the call has carried, by the interface's own counters.
    std::optional<ConnectionWatcher::Counters> carried() const;
    void sendNotices(const QList<CallNotices::Notice> &notices, const Settings::NoticesSent &limitNoticesBefore);
    // Watches the limits from the next tick, with the notices of the call's month gone out.
    void watchLimits(const Settings::NoticesSent &sent);
    // What the bill month of the call (today's when idle) has used, the running call included.
    MonthLimits::Used usedNow() const;
    const Currency &currency() const { return m_meter.tariff().currency; }
    Money spentIn(const BillPeriod &month, std::optional<Money> running) const;
    // What this bill month's calls carried, by their records, before the running one.
    qint64 bytesThisMonth() const;
    // The bill month the month's figures are of: the running call's, or today's.
    BillPeriod spendingMonth() const;
    // Saves the settings as the file holds them now with `change` made, so
    // that what was written there by hand since is kept, and takes them.
    TextFiles::WriteResult saveSettings(const std::function<void(Settings &)> &change);

    Clock &m_clock;
    QDir m_folder;
    Disk &m_disk;
    // "Tolvane.ini" as read at the start and as saved since.
    Settings m_settings;
    CallMeter m_meter;
    PendingCalls m_pending;
    CallNotices m_notices;
    BillPeriod m_callMonth; // the bill's month the running call counts in
    LimitNotices m_limitNotices;
    MonthSpending m_spending;
    PrepaidSpending m_prepaid;
    Prepaid::BalanceNotices m_balanceNotices;
    Prepaid::Balance m_balance; // the running call's, as of its last charge or top-up
    int m_noticeBeforeUnit = 0; // seconds; the settings' at the call's start
    QTimer *m_timer = nullptr;
    QPointer<ConnectionWatcher> m_connection;
    bool m_inSight = false;
    bool m_ended = false;
    bool m_busy = false;
    qint64 m_minuteKept = 0;   // the minute of the call whose record was kept last
    QString m_tariffToldWrong; // what was said last of a tariff that cannot be used
    bool m_toldNotKept = false;
    // Who asks for the next Start and Stop, and who asked for the running call.
    QString m_startingBy = QStringLiteral("hand");
    QString m_stoppingBy = QStringLiteral("hand");
    QString m_startedBy;
    QDateTime m_startedAt;
    QString m_callInterface;
    // What the call's link has carried, as read so far.
    mutable CarriedBytes m_carried;
    int m_exitCode = 0;
    // Ending the connection at a limit: when it falls due, whether it was
    // asked for, and whether the user chose to keep going instead.
    QDateTime m_hangUpAt;
    QString m_hangUpReason; // what the end is for, as its notice says
    bool m_hangUpTold = false;
    bool m_hangingUp = false;
    bool m_keepGoing = false;
    HangUpCommand *m_hangUpCommand = nullptr;
    // Whether the call has reached a limit it is to be ended at; asks for the end when it falls due.
    void watchForHangUp(const QDateTime &now, const MonthLimits::Used &used);
    // The balance with the running call taken from it as charged so far.
    Prepaid::Balance balanceAfterCharge() const;
    QString pastByTheNextUnit(const MonthLimits::Used &used, const CallMeter::NextUnit &next) const;
};
