#pragma once

#include "calllog/billperiod.h"
#include "calllog/pendingcalls.h"
#include "foundations/clock.h"
#include "foundations/textfiles.h"
#include "metering/callmeter.h"
#include "metering/callnotices.h"

#include <QDir>
#include <QObject>

#include <optional>

class QTimer;

// The life of the calls of one folder, apart from any window: the meter
// and its rates, the timer that charges the minutes and shows the time,
// the running call's record kept beside the log each minute, the monthly
// limit and the notices, logging at Stop and at the end of the program,
// and the calls an earlier run left behind. Start, Stop and the end are
// slots anyone may call: a button, the status icon, a signal, the
// connection coming and going. What is to be shown is told by signals.
//
// The timer runs only when something is to be seen or charged: each second
// (on the seconds counted from Start) while the window is in sight; during
// a call out of sight, once at the end of each minute and at the moment a
// notice falls due between two; idle and out of sight, not at all.
class CallSession : public QObject
{
    Q_OBJECT

public:
    CallSession(Clock &clock, QDir folder, QObject *parent = nullptr);

    const CallMeter &meter() const { return m_meter; }
    bool isRunning() const { return m_meter.isRunning(); }
    const QTimer *timer() const { return m_timer; }

    // Reads the rates file; each rate read takes its value. False where the
    // file could not be read whole.
    bool readRates();
    // Writes the rates file, then reads it back so that the file stays the
    // one source of the rates, and shows the rate now in force.
    TextFiles::WriteResult saveRates(const Rates &rates);

    // The monthly limit kept in "Tolvane.ini". A new one is watched from the
    // next tick of a running call, its notices due afresh.
    std::optional<Money> monthlyLimit() const;
    bool setMonthlyLimit(std::optional<Money> limit);

    // The network interface of the paid connection ("Tolvane.ini"), empty for none.
    QString interfaceName() const;
    bool setInterfaceName(const QString &name);

    // The day the phone bill's month starts on ("Tolvane.ini"). The limit of
    // a running call is watched in its new month from the next tick.
    int billFirstDay() const;
    bool setBillFirstDay(int day);

    // The bank holidays charged at the weekend rate ("Tolvane.ini"), read
    // when the session is made and at each Start; a change takes effect at once.
    const Holidays &holidays() const { return m_meter.holidays(); }
    bool setHolidays(const Holidays &holidays);

    // Whether the window showing the call is in sight; coming into sight
    // shows the values as they are now at once.
    void setInSight(bool inSight);

    // The calls left behind by an earlier run go in the log now.
    void logCallsLeftBehind();

    // The date on the session's clock.
    QDate today() const { return m_clock.now().date(); }

    bool hasEnded() const { return m_ended; }
    // Non-zero when the call running at the end could not be logged.
    int exitCode() const { return m_exitCode; }
    // After end(): whether the calls it could not log are kept beside the
    // log for the next start; where not, they are lost when the program ends.
    bool owedAreKept() const { return m_pending.isKept(); }
    const QList<CallRecord> &owedCalls() const { return m_pending.owed(); }
    // One more try at logging the calls owed; true once none is owed.
    bool retryLogging();

    // For benchmarks: meter "minutes" of this length, to see an hour of ticks in minutes.
    void setMinuteLength(int ms) { m_meter.setMinuteLength(ms); }

public slots:
    void start();
    void stop();
    // The program is ending: a running call is stopped and logged as Stop would.
    void end();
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
    void costOverflowed(); // the call ended, not logged: its cost can grow no further
    void noticeDue(CallNotices::Kind kind, const QString &title, const QString &text);
    // A call could not be logged (it is kept for the next try where it can
    // be); stderr has been told.
    void notLogged(const QString &message);
    // The running call cannot be kept beside the log: a crash would lose it.
    void notKept(const QString &message);
    // Calls have been added to the log. The record of calls owed still names
    // them until this is handled, as it would after a crash at this moment.
    void callsLogged();
    // Calls an earlier run left behind have now been logged.
    void callsRecovered(const QString &message);

private:
    void schedule();
    void keepRunningCall();
    bool logCalls(std::optional<CallMeter::Record> stopped);
    void sendNotices(const QList<CallNotices::Notice> &notices, int limitNoticesBefore);
    void watchLimit(std::optional<Money> limit, int noticesSent);
    void readHolidays();

    Clock &m_clock;
    QDir m_folder;
    CallMeter m_meter;
    PendingCalls m_pending;
    CallNotices m_notices;
    BillPeriod m_callMonth; // the bill's month the running call counts in
    QTimer *m_timer = nullptr;
    bool m_inSight = false;
    bool m_ended = false;
    bool m_toldNotKept = false;
    int m_exitCode = 0;
};
