// The life of a call with no window: Start, the minutes, the record kept
// each minute, Stop and every way out logging once, the limit and the
// notices at their second, calls left behind by a run that was cut short,
// and when the timer wakes the program. All on the fake clock.
#include "calllog/costssummary.h"
#include "calllog/pendingcalls.h"
#include "calllog/recosting.h"
#include "failingdisk.h"
#include "metering/callsession.h"
#include "metering/startupreport.h"
#include "sessionparts.h"

#include "appfolder.h"
#include "fakeclock.h"
#include "scratchdisk.h"
#include "testdata.h"

#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QDate Wednesday(2026, 12, 9);
const QDate Sunday(2026, 12, 13);

const QByteArray SixtyPenceThisMonth = logLine("01/12/2026", "09:00:00", "0.60");

// A session on a fake clock in a temporary folder, the way the program
// starts there, with what it says recorded.
struct Session
{
    AppFolder folder;
    FakeClock clock;
    FailingDisk disk; // the session's files are written to it
    std::unique_ptr<CallSession> session;
    QStringList notices;
    QStringList notLogged;
    QStringList notKept;
    QStringList recovered;

    explicit Session(const QByteArray &rates = UsualRates) { folder.write(QStringLiteral("PhoneRates.Txt"), rates); }

    CallSession &open()
    {
        session = std::make_unique<CallSession>(clock, folder.dir(), disk);
        QObject::connect(session.get(), &CallSession::noticeDue,
                         [this](CallNotices::Kind, const QString &, const QString &text) { notices << text; });
        QObject::connect(session.get(), &CallSession::notLogged, [this](const QString &text) { notLogged << text; });
        QObject::connect(session.get(), &CallSession::notKept, [this](const QString &text) { notKept << text; });
        QObject::connect(session.get(), &CallSession::callsRecovered,
                         [this](const QString &text) { recovered << text; });
        session->logCallsLeftBehind();
        session->readRates();
        return *session;
    }
    // A program killed here: nothing more of it runs.
    void kill() { session.reset(); }

    CallSession &startAt(QDate date, int hours, int minutes, int seconds)
    {
        clock.set(date, hours, minutes, seconds);
        if (!session)
            open();
        session->start();
        return *session;
    }
    // Ticks as the timer does while the window is in sight: every second.
    void run(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1);
            session->tick();
        }
    }
    // Lets `ms` pass with the timer firing at the intervals the session
    // sets; gives how many times it woke.
    int runOnTimer(qint64 ms)
    {
        const QTimer *timer = secondTimer(*session);
        int wakes = 0;
        while (timer->isActive() && timer->interval() <= ms) {
            ms -= timer->interval();
            clock.advanceMs(timer->interval());
            session->tick();
            ++wakes;
        }
        clock.advanceMs(ms);
        return wakes;
    }
    QByteArray log() const { return folder.read(QStringLiteral("Calls.log")); }
    QByteArray pending() const { return folder.read(QStringLiteral("Calls.pending")); }
};

// Options > Preferences with one thing changed.
TextFiles::WriteResult setHolidays(CallSession &session, const Holidays &holidays)
{
    Preferences chosen = session.preferences();
    chosen.holidays = holidays;
    return session.savePreferences(chosen);
}
TextFiles::WriteResult setBillFirstDay(CallSession &session, int day)
{
    Preferences chosen = session.preferences();
    chosen.billFirstDay = day;
    return session.savePreferences(chosen);
}

QByteArray sizeNote(const QByteArray &logBefore)
{
    return "Calls.log bytes before: " + QByteArray::number(logBefore.size()) + "\r\n";
}

} // namespace

Q_DECLARE_METATYPE(FailingDisk::At)

class TestCallSession : public QObject
{
    Q_OBJECT

private slots:
    // A period's spend is worked out one way in every face, before and
    // after a restart: the log's amounts, each call owed to the log at the
    // amount the log will hold, the running call at its exact cost. A call
    // of £0.095 exactly is logged as £0.10, and counts £0.10 once stopped,
    // whether it went into the log or is owed to it (a full disk).
    void aPeriodsSpendIsTheSameInEveryFaceAndAfterARestart_data()
    {
        QTest::addColumn<bool>("owed");
        QTest::newRow("logged") << false;
        QTest::newRow("owed to the log") << true;
    }
    void aPeriodsSpendIsTheSameInEveryFaceAndAfterARestart()
    {
        QFETCH(bool, owed);
        auto pounds = [](const char *text) { return *Money::fromLeadingNumber(QString::fromLatin1(text)); };
        Session s(QByteArray("0.045\r\n0.045\r\n0.045\r\n"));
        s.folder.write(QStringLiteral("Calls.log"), logLine("01/12/2026", "09:00:00", "0.18"));
        CallSession &session = s.startAt(Wednesday, 10, 0, 0);
        s.run(61);
        QCOMPARE(session.meter().cost(), pounds("0.095"));
        QCOMPARE(session.monthSpent(), pounds("0.275")); // the running call at its exact cost
        {
            std::optional<FailingDisk::Fault> full;
            if (owed)
                full.emplace(s.disk, FailingDisk::At::Write, 0, ENOSPC, FailingDisk::Times::Always);
            session.stop();
        }
        QCOMPARE(PendingCalls::owedIn(s.folder.dir(), true).size(), owed ? 1 : 0);
        QCOMPARE(session.monthSpent(), pounds("0.28"));
        // What reads the files (--status, --summary, the Costs Summary).
        QCOMPARE(summarizeLog(s.folder.dir(), Wednesday, 1, PendingCalls::owedIn(s.folder.dir(), true))
                     .summary.thisMonth.cost,
                 pounds("0.28"));
        s.kill();
        CallSession &again = s.open();
        QCOMPARE(again.monthSpent(), pounds("0.28"));
    }

    // Rates written with decimal commas are read as meant; any rates file
    // that cannot be read is said on stderr with its line and why, by a
    // window's start and by one with no window alike.
    void theStartReadsTheRatesOrSaysWhichLineIsWrong_data()
    {
        QTest::addColumn<QByteArray>("rates");
        QTest::addColumn<QString>("standard");
        QTest::addColumn<QString>("said");
        QTest::newRow("decimal commas") << QByteArray("0,04\r\n0,015\r\n0,01\r\n") << "0.04" << QString();
        QTest::newRow("a letter on the second line") << QByteArray("0.04\r\n0.0l5\r\n0.01\r\n") << "0.04"
                                                     << "PhoneRates.Txt' cannot be read: line 2: ";
        QTest::newRow("two rates") << QByteArray("0.04\r\n0.015\r\n") << "0.04"
                                   << "PhoneRates.Txt' cannot be read: line 3: the file ends after 2";
    }
    void theStartReadsTheRatesOrSaysWhichLineIsWrong()
    {
        QFETCH(QByteArray, rates);
        QFETCH(QString, standard);
        QFETCH(QString, said);
        Session s(rates);
        s.session = std::make_unique<CallSession>(s.clock, s.folder.dir(), s.disk);
        const StartUpReport report = StartUpReport::begin(*s.session);
        QCOMPARE(report.ratesRead, said.isEmpty());
        QCOMPARE(s.session->meter().rates().standard.plainForm(), standard);
        for (const QStringList &lines : {report.saidWithWindow, report.saidWithoutWindow}) {
            const QStringList found = lines.filter(QStringLiteral("PhoneRates.Txt"));
            if (said.isEmpty())
                QCOMPARE(found, QStringList());
            else
                QVERIFY2(found.size() == 1 && found.first().contains(said), qPrintable(lines.join(u'|')));
        }
    }

    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void aCallFromStartToStop()
    {
        Session s;
        CallSession &session = s.startAt(Wednesday, 10, 0, 34);
        QSignalSpy costs(&session, &CallSession::costChanged);
        QVERIFY(session.isRunning());
        QCOMPARE(callsKept(s.pending()), runningRecord(logLine("09/12/2026", "10:00:34", "0.05")));
        s.run(59);
        QCOMPARE(session.meter().cost(), pounds("0.05"));
        QCOMPARE(costs.size(), 0);
        s.run(1);
        QCOMPARE(session.meter().cost(), pounds("0.09"));
        QCOMPARE(costs.size(), 1);
        QCOMPARE(callsKept(s.pending()), runningRecord(logLine("09/12/2026", "10:00:34", "0.09")));
        s.run(60);
        QCOMPARE(callsKept(s.pending()), runningRecord(logLine("09/12/2026", "10:00:34", "0.13")));
        QVERIFY(!s.folder.exists(QStringLiteral("Calls.log")));
        session.stop();
        session.stop();
        QVERIFY(!session.isRunning());
        QCOMPARE(s.log(), logLine("09/12/2026", "10:00:34", "0.13"));
        QVERIFY(!s.folder.exists(QStringLiteral("Calls.pending")));
        session.end();
        QCOMPARE(s.log(), logLine("09/12/2026", "10:00:34", "0.13"));
        QVERIFY(s.notLogged.isEmpty() && s.recovered.isEmpty());
    }

    // A tariff of the user's own beside the rates: calls are charged by it,
    // logged in the log's form; an edit is taken at the next call, never in
    // the middle of one; a tariff with a mistake is not used at all, and
    // the start and each call that finds it so say which tariff is used.
    void aTariffOfOnesOwn()
    {
        Session s;
        // 20-second blocks at 0.20, each paid when it begins.
        s.folder.write(QStringLiteral("Tariff.ini"), "[Tariff]\nUnit = 20\nPaid = when it begins\nPrice = 0.20\n");
        s.session = std::make_unique<CallSession>(s.clock, s.folder.dir(), s.disk);
        QSignalSpy notUsed(s.session.get(), &CallSession::tariffNotUsed);
        QCOMPARE(StartUpReport::begin(*s.session).messages.size(), 0);
        CallSession &session = s.startAt(Wednesday, 10, 0, 0);
        QCOMPARE(session.meter().cost(), pounds("0.20"));
        s.run(20);
        QCOMPARE(session.meter().cost(), pounds("0.20"));
        // Edited during the call: this call keeps the tariff it began on.
        s.folder.write(QStringLiteral("Tariff.ini"), "[Tariff]\nUnit = 20\nPaid = when it begins\nPrice = 1\n");
        s.run(1);
        QCOMPARE(session.meter().cost(), pounds("0.40"));
        session.stop();
        QCOMPARE(s.log(), logLine("09/12/2026", "10:00:00", "0.40"));
        // Its record says which tariff it was charged by.
        QVERIFY2(s.folder.read(QStringLiteral("Calls.details")).contains(" tariff=Tariff.ini\r\n"),
                 s.folder.read(QStringLiteral("Calls.details")).constData());
        s.startAt(Wednesday, 11, 0, 0);
        QCOMPARE(session.meter().cost(), pounds("1"));
        session.stop();
        QCOMPARE(notUsed.size(), 0);

        // A mistake: the rates file's tariff, said once at the call that finds it.
        s.folder.write(QStringLiteral("Tariff.ini"), "[Tariff]\nUnit = 20\nPrice = one pound\n");
        s.startAt(Wednesday, 12, 0, 0);
        QCOMPARE(session.meter().cost(), pounds("0.05"));
        s.run(60);
        QCOMPARE(session.meter().cost(), pounds("0.09"));
        session.stop();
        QCOMPARE(notUsed.size(), 1);
        QVERIFY2(notUsed.first().first().toString().contains(
                     QStringLiteral("charged by the rates of PhoneRates.Txt until it is mended:\r\nTariff.ini:3: Price "
                                    "\"one pound\" is not an amount")),
                 qPrintable(notUsed.first().first().toString()));
        s.startAt(Wednesday, 13, 0, 0);
        session.stop();
        QCOMPARE(notUsed.size(), 1);

        // The start says so too, in the window and on stderr alike.
        s.kill();
        s.session = std::make_unique<CallSession>(s.clock, s.folder.dir(), s.disk);
        const StartUpReport report = StartUpReport::begin(*s.session);
        QCOMPARE(report.messages.size(), 1);
        QVERIFY(report.messages.first().text.contains(QStringLiteral("Tariff.ini:3:")));
        QCOMPARE(report.saidWithoutWindow.filter(QStringLiteral("Tariff.ini:3:")).size(), 1);
    }

    // A tariff in another currency: its calls are logged in a form that
    // says it, in the log's one code page, and their records say it too;
    // the month's spend and the limit count the calls in the tariff's
    // currency alone, never adding the pounds of calls before.
    void aTariffInAnotherCurrency()
    {
        Session s;
        s.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=1\n");
        s.folder.write(QStringLiteral("Calls.log"), logLine("01/12/2026", "09:00:00", "0.90"));
        s.folder.write(QStringLiteral("Tariff.ini"),
                       "[Tariff]\nName = Zone\nCurrency = \xe2\x82\xac\nConnection = 0.10\nPrice = 0.30\n");
        CallSession &session = s.startAt(Wednesday, 10, 0, 0);
        QCOMPARE(session.meter().tariff().currency.symbol, QStringLiteral("€"));
        QCOMPARE(session.monthSpent(), pounds("0.10"));
        s.run(120);
        QCOMPARE(session.monthSpent(), pounds("0.70"));
        QVERIFY(s.notices.isEmpty());
        s.run(60);
        QCOMPARE(s.notices, QStringList{QStringLiteral(
                                "This month's calls have reached your monthly limit of €1.00: €1.00 so far.")});
        s.run(30);
        session.stop();
        QCOMPARE(s.log(), logLine("01/12/2026", "09:00:00", "0.90")
                              + "\"09/12/2026      -      10:00:00      -      \x80"
                                "1.00\"\r\n");
        QVERIFY2(s.folder.read(QStringLiteral("Calls.details")).endsWith(" tariff=Zone currency=%E2%82%AC/2\r\n"),
                 s.folder.read(QStringLiteral("Calls.details")).constData());
        // Read back, the month holds each currency apart, the call with its record.
        const SummaryOfLog logged = summarizeLog(s.folder.dir(), Wednesday);
        QCOMPARE(logged.summary.thisMonth.textWithTimeOnline(),
                 QStringLiteral("£0.90 (1 call); €1.00 (1 call), 4 min online, 1 call of unknown length"));
        // A restart counts the month as the meter did.
        s.kill();
        QCOMPARE(s.startAt(Wednesday, 11, 0, 0).monthSpent(), pounds("1.10"));
    }

    // A month's allowance of volume is used up by the calls before, as
    // their records counted what they carried, the calls owed to the log
    // included: with 800 kB of 1 MB used, a call's minimum of 512 kB is
    // 312 kB past the allowance, at 1 a MB. (The allowance is used by what
    // calls carry, not by minimums billed.)
    void theAllowanceOfVolumeIsUsedByTheMonthsCallsBefore()
    {
        Session s;
        s.folder.write(QStringLiteral("Tariff.ini"), "[Tariff]\nPrice = 0\n[Volume]\nPrice = 1\nPer = 1 MB\nMinimum = "
                                                     "512 kB\n[Allowance]\nVolume = 1 MB\n");
        s.folder.write(QStringLiteral("Calls.log"),
                       logLine("01/12/2026", "09:00:00", "0.00") + logLine("30/11/2026", "09:00:00", "0.00"));
        s.folder.write(QStringLiteral("Calls.details"),
                       "start=2026-12-01T09:00:00+00:00 end=2026-12-01T09:01:00+00:00 seconds=60 minutes=1 cost=0 "
                       "received=700000 sent=100000\r\n"
                       "start=2026-11-30T09:00:00+00:00 end=2026-11-30T09:01:00+00:00 seconds=60 minutes=1 cost=0 "
                       "received=900000 sent=100000\r\n");
        CallSession &session = s.startAt(Wednesday, 10, 0, 0);
        // Last month's megabyte is not this month's.
        QCOMPARE(session.meter().cost(), pounds("0.312"));
    }

    // The meter and the costing of calls already made are one function:
    // calls metered on a tariff, costed again on it from their records, cost
    // what was logged; and a month's allowance is used up in the log's order.
    void callsCostedAgainOnTheirTariffCostWhatTheyCost_data()
    {
        QTest::addColumn<QByteArray>("tariff");
        QTest::newRow("the rates file's") << QByteArray();
        QTest::newRow("20 s blocks with a first minute and bands")
            << QByteArray("[Tariff]\nUnit = 20\nFirst unit = 60\nPaid = when it begins\nConnection = 0.03\n"
                          "Price = 0.07\n[Band Day]\nDays = Mon-Fri\nHours = 10:01-10:03\nPrice = 0.11\n");
        QTest::newRow("an allowance of 3 minutes") << QByteArray("[Tariff]\nPrice = 0.5\n[Allowance]\nMinutes = 3\n");
        QTest::newRow("after 2 minutes, less; a minimum")
            << QByteArray("[Tariff]\nUnit = 30\nPrice = 0.2\nMinimum = 0.25\n[After 2 minutes]\nPrice = 0.05\n");
    }
    void callsCostedAgainOnTheirTariffCostWhatTheyCost()
    {
        QFETCH(QByteArray, tariff);
        Session s;
        if (!tariff.isEmpty())
            s.folder.write(QStringLiteral("Tariff.ini"), tariff);
        s.open();
        QCOMPARE(s.session->readTariff(), QString());
        QList<Money> costs;
        int hour = 9;
        for (int seconds : {5, 59, 60, 61, 135, 200, 301}) {
            CallSession &session = s.startAt(Wednesday, ++hour % 2 ? 10 : 17, 0, 0);
            s.run(seconds);
            session.stop();
            costs << session.meter().cost();
            s.clock.advance(3600);
        }
        Recosting again(s.session->meter().tariff(), s.session->meter().holidays(), 1);
        CallDetailsOfLog details(s.folder.dir());
        const CallLog::ReadResult log = CallLog::read(s.folder.dir());
        QCOMPARE(log.records.count(), costs.size());
        for (qsizetype i = 0; i < costs.size(); ++i) {
            const std::optional<CallLog::Call> call = CallLog::parseRecord(log.records.bytes(i));
            QVERIFY(call);
            const std::optional<CallCost> cost = again.costOf(details.take(*call));
            QVERIFY(cost);
            QCOMPARE(cost->total.plainForm(), costs[i].plainForm());
        }
    }

    // Two calls in the same second, alike to the penny, are two calls.
    void twoCallsInOneSecondAreBothLogged()
    {
        Session s;
        CallSession &session = s.startAt(Wednesday, 10, 0, 0);
        session.stop();
        session.start();
        session.stop();
        QCOMPARE(s.log(), logLine("09/12/2026", "10:00:00", "0.05").repeated(2));
        // The second killed while running is logged at the next start, beside the first.
        session.start();
        s.kill();
        s.open();
        QCOMPARE(s.log(), logLine("09/12/2026", "10:00:00", "0.05").repeated(3));
        QCOMPARE(s.recovered, QStringList{"Tolvane ended during a call, or could not log a call, the last time it ran. "
                                          "That call is now in the log, as of its last charged minute:\r\n"
                                          "09/12/2026      -      10:00:00      -      £0.05"});
    }

    // Every way out of the program ends the session, which logs a running
    // call once, however often it is asked.
    void theEndLogsARunningCallOnce()
    {
        Session s;
        CallSession &session = s.startAt(Wednesday, 10, 0, 0);
        s.run(61);
        session.end();
        session.end();
        session.stop();
        QCOMPARE(s.log(), logLine("09/12/2026", "10:00:00", "0.09"));
        QVERIFY(session.hasEnded());
        QCOMPARE(session.exitCode(), 0);
        QVERIFY(!secondTimer(session)->isActive());
        session.start(); // nothing starts once it has ended
        QVERIFY(!session.isRunning());
    }

    // The log cannot take a call (here a folder stands in its place): the
    // user is told, the call is kept, and once the log can take calls again
    // the kept one goes in before the next, in order.
    void aFailedAppendIsKeptAndLoggedLaterInOrder()
    {
        Session s;
        QVERIFY(s.folder.dir().mkdir(QStringLiteral("Calls.log")));
        CallSession &session = s.startAt(Wednesday, 10, 0, 0);
        s.run(60);
        session.stop();
        QCOMPARE(s.notLogged.size(), 1);
        QVERIFY2(s.notLogged[0].contains(QStringLiteral("Calls.pending")), qPrintable(s.notLogged[0]));
        QCOMPARE(callsKept(s.pending()), logLine("09/12/2026", "10:00:00", "0.09"));
        // Still failing at the end: the program's status says so.
        session.start();
        session.end();
        QCOMPARE(session.exitCode(), 1);
        QCOMPARE(callsKept(s.pending()),
                 logLine("09/12/2026", "10:00:00", "0.09") + logLine("09/12/2026", "10:01:00", "0.05"));

        QVERIFY(s.folder.dir().rmdir(QStringLiteral("Calls.log")));
        Session next;
        next.folder.write(QStringLiteral("Calls.pending"), s.pending());
        next.startAt(Wednesday, 11, 0, 0);
        QCOMPARE(next.log(), logLine("09/12/2026", "10:00:00", "0.09") + logLine("09/12/2026", "10:01:00", "0.05"));
        QCOMPARE(next.recovered.size(), 1);
        QVERIFY2(next.recovered[0].startsWith(QStringLiteral("Tolvane ended during a call, or could not log calls, the "
                                                             "last time it ran. These 2 calls are now in the log")),
                 qPrintable(next.recovered[0]));
        next.session->stop();
        QCOMPARE(next.log(), logLine("09/12/2026", "10:00:00", "0.09") + logLine("09/12/2026", "10:01:00", "0.05")
                                 + logLine("09/12/2026", "11:00:00", "0.05"));
        QVERIFY(!next.folder.exists(QStringLiteral("Calls.pending")));
    }

    // Where the running call cannot be kept beside the log (a folder in the
    // record's place), the user is told at once, once a call; Stop still logs it.
    void aRecordThatCannotBeKeptIsToldAtOnce()
    {
        Session s;
        QVERIFY(s.folder.dir().mkdir(QStringLiteral("Calls.pending")));
        QStringList notKept;
        CallSession &session = s.open();
        QObject::connect(&session, &CallSession::notKept, [&](const QString &text) { notKept << text; });
        s.startAt(Wednesday, 10, 0, 0);
        QCOMPARE(notKept.size(), 1);
        QVERIFY2(notKept[0].contains(QStringLiteral("would be lost")), qPrintable(notKept[0]));
        s.run(120);
        QCOMPARE(notKept.size(), 1);
        session.stop();
        QCOMPARE(s.log(), logLine("09/12/2026", "10:00:00", "0.13"));
        QVERIFY(s.notLogged.isEmpty());
    }

    // A full disk at Stop: the call can be neither logged nor kept, and the
    // message says so truly; the end offers it once more, and once space
    // is freed it goes in the log and the program ends with status 0.
    void aFullDiskAtStopAndAtTheEnd()
    {
        ScratchDisk disk;
        if (!disk.mounted())
            QSKIP(ScratchDisk::why());
        disk.write(QStringLiteral("PhoneRates.Txt"), UsualRates);
        FakeClock clock;
        clock.set(Wednesday, 10, 0, 0);
        CallSession session(clock, disk.dir());
        QStringList notLogged;
        QObject::connect(&session, &CallSession::notLogged, [&](const QString &text) { notLogged << text; });
        session.readRates();
        // Full from before the call: not even the running call's record
        // could be made. (A record made before the disk filled is kept up to
        // date in place, as the Costs Log's tests show.)
        disk.fill();
        session.start();
        session.stop();
        QCOMPARE(notLogged.size(), 1);
        QVERIFY2(notLogged[0].contains(QStringLiteral("could not be kept in 'Calls.pending' either")),
                 qPrintable(notLogged[0]));
        session.end();
        QCOMPARE(session.exitCode(), 1);
        QVERIFY(!session.owedAreKept());
        QCOMPARE(owedCalls(session), 1);
        QVERIFY(!session.retryLogging());
        QVERIFY(disk.putRight(QStringLiteral("full")));
        QVERIFY(session.retryLogging());
        QCOMPARE(session.exitCode(), 0);
        QCOMPARE(disk.read(QStringLiteral("Calls.log")), logLine("09/12/2026", "10:00:00", "0.05"));
        QVERIFY(!disk.exists(QStringLiteral("Calls.pending")));
    }

    // A record of calls owed that cannot be read whole is set aside as it
    // was, and told; the calls in it are logged, and nothing overwrites it.
    void anUnreadableRecordIsSetAside()
    {
        Session s;
        const QByteArray pending = logLine("09/12/2026", "09:00:00", "0.13") + "\"garbage\"\r\n";
        s.folder.write(QStringLiteral("Calls.pending"), pending);
        s.startAt(Wednesday, 10, 0, 0);
        QCOMPARE(s.notLogged.size(), 1);
        QVERIFY2(s.notLogged[0].contains(QStringLiteral("Calls.pending.unreadable")), qPrintable(s.notLogged[0]));
        QCOMPARE(s.folder.read(QStringLiteral("Calls.pending.unreadable")), pending);
        QCOMPARE(s.log(), logLine("09/12/2026", "09:00:00", "0.13"));
        s.session->stop();
        QCOMPARE(s.folder.read(QStringLiteral("Calls.pending.unreadable")), pending);
        QCOMPARE(s.log(), logLine("09/12/2026", "09:00:00", "0.13") + logLine("09/12/2026", "10:00:00", "0.05"));
    }

    // A value of the record may hold a comma (an interface may be named
    // "a,b"): the record is read whole, nothing is set aside, and the call
    // keeps its interface.
    void aRecordWithACommaIsReadWhole()
    {
        Session s;
        const QByteArray details = "start=2026-12-09T09:00:00+00:00 end=2026-12-09T09:02:00+00:00 seconds=120 "
                                   "minutes=2 cost=0.13 started_by=connection ended_by=recovered interface=a,b\r\n";
        s.folder.write(QStringLiteral("Calls.pending"),
                       "The call below is running\r\n" + logLine("09/12/2026", "09:00:00", "0.13") + details);
        s.open();
        QVERIFY2(s.notLogged.isEmpty(), qPrintable(s.notLogged.join(u'\n')));
        QVERIFY(!s.folder.exists(QStringLiteral("Calls.pending.unreadable")));
        QCOMPARE(s.log(), logLine("09/12/2026", "09:00:00", "0.13"));
        QCOMPARE(s.folder.read(QStringLiteral("Calls.details")), details);
    }

    // Records set aside by earlier runs are read again at each start: a
    // call in one that is neither in the log nor owed is logged and told,
    // once; one the log holds already is not logged again.
    void recordsSetAsideAreReadAgain_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QByteArray>("pending"); // empty: none
        QTest::addColumn<QByteArray>("setAside");
        QTest::addColumn<QByteArray>("logAfter");
        QTest::addColumn<int>("told");
        const QByteArray a = logLine("08/12/2026", "09:00:00", "0.50");
        const QByteArray b = logLine("09/12/2026", "09:00:00", "0.13");
        const QByteArray torn = "\"garbage\"\r\n";
        QTest::newRow("set aside, the run cut short before its calls were kept")
            << a << QByteArray() << b + torn << a + b << 1;
        QTest::newRow("set aside and logged before") << a + b << QByteArray() << b + torn << a + b << 0;
        QTest::newRow("cut short with the copy made and the file not yet replaced")
            << a << b + torn << b + torn << a + b << 0;
        QTest::newRow("two alike, one logged") << a + b << QByteArray() << b + b + torn << a + b + b << 1;
    }
    void recordsSetAsideAreReadAgain()
    {
        QFETCH(QByteArray, log);
        QFETCH(QByteArray, pending);
        QFETCH(QByteArray, setAside);
        QFETCH(QByteArray, logAfter);
        QFETCH(int, told);
        Session s;
        s.folder.write(QStringLiteral("Calls.log"), log);
        if (!pending.isEmpty())
            s.folder.write(QStringLiteral("Calls.pending"), pending);
        s.folder.write(QStringLiteral("Calls.pending.unreadable"), setAside);
        s.open();
        QCOMPARE(s.log(), logAfter);
        QCOMPARE(s.recovered.filter(QStringLiteral("set aside before")).size(), told);
        QCOMPARE(s.folder.read(QStringLiteral("Calls.pending.unreadable")), setAside);
        QVERIFY(!s.folder.exists(QStringLiteral("Calls.pending")));
        // Once logged, never again.
        s.kill();
        s.recovered.clear();
        s.open();
        QCOMPARE(s.log(), logAfter);
        QVERIFY(s.recovered.isEmpty());
    }

    // The whole records' file is Tolvane's own regular file or nothing: a
    // second name of the log, a link, a pipe or a folder under its name is
    // left as it is and told, and the call goes in the log all the same.
    void callRecordsGoOnlyIntoAFileOfTheirOwn_data()
    {
        QTest::addColumn<QString>("made"); // what is under the name
        QTest::newRow("a second name of the log") << "hard link";
        QTest::newRow("a symbolic link to the log") << "symbolic link";
        QTest::newRow("a named pipe") << "fifo";
        QTest::newRow("a folder") << "folder";
    }
    void callRecordsGoOnlyIntoAFileOfTheirOwn()
    {
        QFETCH(QString, made);
        Session s;
        const QByteArray before = logLine("08/12/2026", "09:00:00", "0.50");
        s.folder.write(QStringLiteral("Calls.log"), before);
        const QByteArray log = QFile::encodeName(s.folder.path(QStringLiteral("Calls.log")));
        const QByteArray details = QFile::encodeName(s.folder.path(QStringLiteral("Calls.details")));
        if (made == QLatin1String("hard link"))
            QCOMPARE(::link(log.constData(), details.constData()), 0);
        else if (made == QLatin1String("symbolic link"))
            QCOMPARE(::symlink(log.constData(), details.constData()), 0);
        else if (made == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(details.constData(), 0600), 0);
        else
            QVERIFY(s.folder.dir().mkdir(QStringLiteral("Calls.details")));
        CallSession &session = s.startAt(Wednesday, 10, 0, 0);
        s.run(30);
        session.stop();
        QCOMPARE(s.log(), before + logLine("09/12/2026", "10:00:00", "0.05"));
        QCOMPARE(s.notKept.size(), 1);
        QVERIFY2(s.notKept[0].contains(QStringLiteral("Calls.details")), qPrintable(s.notKept[0]));
        QVERIFY(s.notLogged.isEmpty());
    }

    // Cut short right after an append, before the record of calls owed is
    // brought up to date: what is on disk then gives each call once at the
    // next start, two calls alike in one second and calls owed from before too.
    void aCrashRightAfterTheAppendLogsEachCallOnce()
    {
        Session s;
        QVERIFY(s.folder.dir().mkdir(QStringLiteral("Calls.log")));
        CallSession &session = s.startAt(Wednesday, 10, 0, 0);
        session.stop(); // not logged: owed
        QVERIFY(s.folder.dir().rmdir(QStringLiteral("Calls.log")));
        // The log, the record of calls owed and the calls' whole records.
        QList<std::tuple<QByteArray, QByteArray, QByteArray>> atCrash;
        QObject::connect(&session, &CallSession::callsLogged, [&] {
            atCrash.append({s.log(), s.pending(), s.folder.read(QStringLiteral("Calls.details"))});
        });
        session.start();
        session.stop(); // the owed call and this one, alike to the penny
        session.start();
        session.stop();
        const QByteArray call = logLine("09/12/2026", "10:00:00", "0.05");
        QCOMPARE(s.log(), call.repeated(3));
        QCOMPARE(atCrash.size(), 2);
        for (const auto &[log, pending, details] : atCrash) {
            Session next;
            next.folder.write(QStringLiteral("Calls.log"), log);
            next.folder.write(QStringLiteral("Calls.pending"), pending);
            next.folder.write(QStringLiteral("Calls.details"), details);
            next.open();
            QCOMPARE(next.log(), log);
            // Each call's whole record once, as the run appended it.
            QCOMPARE(next.folder.read(QStringLiteral("Calls.details")), details);
            QCOMPARE(details.count('\n'), log.count('\n'));
            QVERIFY(!next.folder.exists(QStringLiteral("Calls.pending")));
            QVERIFY(next.recovered.isEmpty());
        }
    }

    // A run cut short while it logged calls it owed: the next start logs
    // each of them exactly once, whatever the log holds already.
    void callsLeftBehindAreLoggedOnce_data()
    {
        QTest::addColumn<QByteArray>("logBefore");
        QTest::addColumn<QByteArray>("pending");
        QTest::addColumn<QByteArray>("logAfter");
        const QByteArray earlier = logLine("08/12/2026", "09:00:00", "0.50");
        const QByteArray a = logLine("09/12/2026", "10:00:00", "0.05");
        const QByteArray b = logLine("09/12/2026", "10:00:00", "0.05"); // alike to the penny
        const QByteArray c = logLine("09/12/2026", "10:05:00", "0.13");
        QTest::newRow("cut off while running") << earlier << c << earlier + c;
        QTest::newRow("before the append") << earlier << sizeNote(earlier) + a + c << earlier + a + c;
        QTest::newRow("after the append") << earlier + a + c << sizeNote(earlier) + a + c << earlier + a + c;
        QTest::newRow("two alike, after the append") << earlier + a + b << sizeNote(earlier) + a + b << earlier + a + b;
        QTest::newRow("during the append, after the first")
            << earlier + a << sizeNote(earlier) + a + c << earlier + a + c;
        QTest::newRow("an earlier call alike at the log's end")
            << earlier + a << sizeNote(earlier + a) + b << earlier + a + b;
        QTest::newRow("into a new log") << QByteArray() << sizeNote({}) + a + c << a + c;
        QTest::newRow("into a new log, after the append") << a + c << sizeNote({}) + a + c << a + c;
    }
    void callsLeftBehindAreLoggedOnce()
    {
        QFETCH(QByteArray, logBefore);
        QFETCH(QByteArray, pending);
        QFETCH(QByteArray, logAfter);
        Session s;
        if (!logBefore.isEmpty())
            s.folder.write(QStringLiteral("Calls.log"), logBefore);
        s.folder.write(QStringLiteral("Calls.pending"), pending);
        s.open();
        QCOMPARE(s.log(), logAfter);
        QVERIFY(!s.folder.exists(QStringLiteral("Calls.pending")));
        // A second start finds nothing more to log.
        s.session.reset();
        s.open();
        QCOMPARE(s.log(), logAfter);
    }

    // Each notice comes at its second and once: the limit's 80 % and 100 %
    // (once a month, across calls and restarts), every hour of a call, and
    // five minutes before a dearer rate, Sunday night's too.
    void eachNoticeAtItsSecond_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("second"); // of the call, when the notice comes
        QTest::addColumn<QString>("notice");
        // 4p by day: 0.60 + 0.05 + 0.16 = 0.81 after 4 minutes, 1.01 after 9.
        const QByteArray limit = "[General]\nMonthlyLimit=1\n";
        QTest::newRow("80 %") << Wednesday << QTime(10, 0) << limit << 240
                              << "This month's calls have cost £0.81 so far, 80\u00a0% of your monthly limit of £1.00.";
        QTest::newRow("100 %") << Wednesday << QTime(10, 0) << limit << 540
                               << "This month's calls have reached your monthly limit of £1.00: £1.01 so far.";
        QTest::newRow("an hour") << Wednesday << QTime(20, 0) << QByteArray() << 3600
                                 << "Your call is still running: 1 hour so far, costing £0.95.";
        QTest::newRow("the standard rate ahead") << Wednesday << QTime(7, 50) << QByteArray() << 300
                                                 << "The standard rate of £0.04 a minute begins at 08:00.";
        QTest::newRow("Monday's evening rate after the weekend")
            << Sunday << QTime(23, 54, 30) << QByteArray() << 30
            << "The evening rate of £0.015 a minute begins at 00:00.";
    }
    void eachNoticeAtItsSecond()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, start);
        QFETCH(QByteArray, settings);
        QFETCH(int, second);
        QFETCH(QString, notice);
        Session s;
        s.folder.write(QStringLiteral("Calls.log"), SixtyPenceThisMonth);
        if (!settings.isEmpty())
            s.folder.write(QStringLiteral("Tolvane.ini"), settings);
        CallSession &session = s.startAt(date, start.hour(), start.minute(), start.second());
        s.run(second - 1);
        QVERIFY2(!s.notices.contains(notice), qPrintable(s.notices.join(u'\n')));
        s.run(1);
        QCOMPARE(s.notices.count(notice), 1);
        s.run(600);
        QCOMPARE(s.notices.count(notice), 1);
        if (!notice.contains(QStringLiteral("limit")))
            return;
        // The month's limit notices go out once a month: not at the next
        // Start, nor after a restart, whatever the amounts have grown to.
        auto limitNotices = [&s] {
            return s.notices.filter(QStringLiteral("monthly limit")).filter(QStringLiteral("so far")).size();
        };
        const qsizetype told = limitNotices();
        session.stop();
        session.start();
        s.run(120);
        QCOMPARE(limitNotices(), told);
        s.session.reset();
        s.open();
        s.session->start();
        s.run(120);
        QCOMPARE(limitNotices(), told);
    }

    // A call started when the month is already past 80 % or 100 % of the
    // limit is told so at once, at every Start; the month's own notices of
    // reaching them are then not due.
    void aStartPastTheLimitSaysSo_data()
    {
        QTest::addColumn<QByteArray>("limit");
        QTest::addColumn<QString>("notice");
        QTest::newRow("past 80 %") << QByteArray("0.70")
                                   << "Before this call, this month's calls had already cost £0.60, over 80\u00a0% of "
                                      "your monthly limit of £0.70.";
        QTest::newRow("past 100 %") << QByteArray("0.50")
                                    << "Before this call, this month's calls had already cost £0.60, past your monthly "
                                       "limit of £0.50.";
        QTest::newRow("below 80 %") << QByteArray("1") << QString();
    }
    void aStartPastTheLimitSaysSo()
    {
        QFETCH(QByteArray, limit);
        QFETCH(QString, notice);
        Session s;
        s.folder.write(QStringLiteral("Calls.log"), SixtyPenceThisMonth);
        s.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=" + limit + "\n");
        CallSession &session = s.startAt(Wednesday, 10, 0, 0);
        QCOMPARE(s.notices, notice.isEmpty() ? QStringList() : QStringList{notice});
        session.stop();
        session.start();
        QCOMPARE(s.notices.size(), notice.isEmpty() ? 0 : 2);
        if (limit == "0.70") { // 100 % is still to be told, when it comes
            s.run(120);
            QCOMPARE(s.notices.filter(QStringLiteral("have reached")).size(), 1);
        }
    }

    // The month a notice went out is kept with its year: the same month a
    // year on is told again.
    void theLimitNoticesComeAgainTheNextMonthAndYear()
    {
        Session s;
        s.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=0.05\n");
        CallSession &session = s.startAt(Wednesday, 10, 0, 0);
        session.tick();
        session.stop();
        QCOMPARE(s.notices.size(), 1);
        s.clock.set(QDate(2027, 12, 8), 10, 0, 0);
        session.start();
        session.tick();
        session.stop();
        QCOMPARE(s.notices.size(), 2);
        s.clock.set(QDate(2028, 1, 5), 10, 0, 0);
        session.start();
        session.tick();
        QCOMPARE(s.notices.size(), 3);
    }

    // A minute that ends on a bank holiday is charged as a Saturday's; the
    // region's holidays and the user's own dates come from "Tolvane.ini".
    // Rates 4p by day, 2p in the evening, 1p at the weekend.
    void holidaysAtTheWeekendRate_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("cost");
        const QByteArray england = "[Holidays]\nRegion=england-and-wales\n";
        const QByteArray none;
        // Monday 28 December 2026, the Boxing Day substitute in England and Wales.
        const QDateTime boxingDay(QDate(2026, 12, 28), QTime(10, 0));
        QTest::newRow("the Boxing Day substitute") << england << boxingDay << 120 << "0.07";
        QTest::newRow("no region: a Monday") << none << boxingDay << 120 << "0.13";
        QTest::newRow("another region's holiday") << QByteArray("[Holidays]\nRegion=northern-ireland\n")
                                                  << QDateTime(QDate(2027, 3, 17), QTime(10, 0)) << 120 << "0.07";
        QTest::newRow("a region unknown: none")
            << QByteArray("[Holidays]\nRegion=wales\n") << boxingDay << 120 << "0.13";
        QTest::newRow("a date of the user's own") << QByteArray("[Holidays]\nDates=2027-06-04, 2026-12-09\n")
                                                  << QDateTime(Wednesday, QTime(10, 0)) << 120 << "0.07";
        // Across a holiday's midnight: each minute at the rate in force when it ends.
        const QDateTime christmasEve(QDate(2026, 12, 24), QTime(23, 58, 30));
        QTest::newRow("into Christmas Day") << england << christmasEve << 120 << "0.08";
        QTest::newRow("into an ordinary Friday") << none << christmasEve << 120 << "0.09";
        QTest::newRow("a minute ending on the holiday's first second")
            << england << QDateTime(QDate(2026, 12, 24), QTime(23, 59)) << 60 << "0.06";
        QTest::newRow("out of a holiday into a Tuesday evening")
            << england << QDateTime(QDate(2026, 12, 28), QTime(23, 58, 30)) << 120 << "0.08";
        QTest::newRow("a Sunday into a holiday Monday")
            << england << QDateTime(QDate(2026, 12, 27), QTime(23, 58, 30)) << 120 << "0.07";
        QTest::newRow("a Sunday into an ordinary Monday")
            << none << QDateTime(QDate(2026, 12, 27), QTime(23, 58, 30)) << 120 << "0.08";
    }
    void holidaysAtTheWeekendRate()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QDateTime, start);
        QFETCH(int, seconds);
        QFETCH(QString, cost);
        Session s("0.04\r\n0.02\r\n0.01\r\n");
        s.folder.write(QStringLiteral("Tolvane.ini"), settings);
        CallSession &session =
            s.startAt(start.date(), start.time().hour(), start.time().minute(), start.time().second());
        s.run(seconds);
        session.stop();
        const QByteArray line = s.log();
        QVERIFY2(line.endsWith("\xA3" + cost.toLatin1() + "\"\r\n"), line.constData());
    }

    // "Current Rate:" shows the weekend rate all day on a holiday, idle or
    // metering, and follows a region chosen while the program runs.
    void theRateInForceOnAHoliday()
    {
        Session s("0.04\r\n0.02\r\n0.01\r\n");
        s.clock.set(QDate(2026, 12, 28), 10, 0, 0);
        CallSession &session = s.open();
        QSignalSpy rates(&session, &CallSession::rateInForceChanged);
        session.showRateInForce();
        QCOMPARE(rates.last().first().value<Money>(), pounds("0.04"));
        QVERIFY(setHolidays(session, Holidays(Holidays::Region::EnglandAndWales, {})).ok);
        QCOMPARE(rates.last().first().value<Money>(), pounds("0.01"));
        QCOMPARE(s.folder.read(QStringLiteral("Tolvane.ini")), QByteArray("[Holidays]\nRegion=england-and-wales\n"));
        session.start();
        s.run(60);
        QCOMPARE(rates.last().first().value<Money>(), pounds("0.01"));
        QCOMPARE(session.meter().cost(), pounds("0.06"));
        // Back to none: the file loses the key, and the Monday is a Monday again.
        QVERIFY(setHolidays(session, Holidays()).ok);
        QVERIFY(!s.folder.read(QStringLiteral("Tolvane.ini")).contains("Region"));
        s.run(60);
        QCOMPARE(session.meter().cost(), pounds("0.10"));
    }

    // The limit is watched in the bill's month: where the bill starts on the
    // 15th, a call on 21 December counts only the calls from the 15th on,
    // its notices go out once in that month, and the next month starts afresh.
    void theLimitFollowsTheBillsMonth()
    {
        Session s;
        s.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=1\n[Bill]\nFirstDay=15\n");
        s.folder.write(QStringLiteral("Calls.log"),
                       logLine("14/12/2026", "10:00:00", "5.00") + logLine("15/12/2026", "10:00:00", "0.70"));
        CallSession &session = s.startAt(QDate(2026, 12, 21), 10, 0, 0);
        QVERIFY(s.notices.isEmpty()); // £0.70 this month, not £5.70
        s.run(120);                   // 0.70 + 0.05 + 2 × 0.04
        QCOMPARE(s.notices,
                 QStringList{"This month's calls have cost £0.83 so far, 80\u00a0% of your monthly limit of £1.00."});
        const QSettings ini(s.folder.path(QStringLiteral("Tolvane.ini")), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("LimitNotices/Month")).toString(), QStringLiteral("2026-12-15"));
        session.stop();
        // The same month: told of 80 % once, at this Start as before it.
        s.clock.set(QDate(2027, 1, 14), 10, 0, 0);
        session.start();
        QCOMPARE(s.notices.size(), 2);
        QVERIFY(s.notices[1].startsWith(QStringLiteral("Before this call")));
        s.run(60);
        QCOMPARE(s.notices.size(), 2);
        session.stop();
        // 15 January begins the next month: nothing spent yet, nothing to tell.
        s.clock.set(QDate(2027, 1, 15), 10, 0, 0);
        session.start();
        s.run(300);
        QCOMPARE(s.notices.size(), 2);
        session.stop();

        // The first day moved to the 1st during a call on 21 December: the
        // £5.00 of 14 December now counts, and the limit is watched afresh.
        Session moved;
        moved.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=1\n[Bill]\nFirstDay=15\n");
        moved.folder.write(QStringLiteral("Calls.log"), logLine("14/12/2026", "10:00:00", "5.00"));
        CallSession &call = moved.startAt(QDate(2026, 12, 21), 10, 0, 0);
        moved.run(60);
        QVERIFY(moved.notices.isEmpty());
        QVERIFY(setBillFirstDay(call, 1).ok);
        QCOMPARE(call.billFirstDay(), 1);
        QVERIFY(!moved.folder.read(QStringLiteral("Tolvane.ini")).contains("FirstDay"));
        moved.run(60);
        QCOMPARE(moved.notices.size(), 1);
        QVERIFY2(moved.notices[0].contains(QStringLiteral("reached")), qPrintable(moved.notices[0]));
        QCOMPARE(QSettings(moved.folder.path(QStringLiteral("Tolvane.ini")), QSettings::IniFormat)
                     .value(QStringLiteral("LimitNotices/Month"))
                     .toString(),
                 QStringLiteral("2026-12"));
    }

    // A limit of minutes online counts the calls of the bill's month, the
    // running one included: told at 80 % and 100 % once a month (kept
    // across a restart), at a Start past it, and afresh in the next month.
    void aLimitOfMinutesFollowsTheBillsMonth()
    {
        Session s;
        s.folder.write(QStringLiteral("Tolvane.ini"), "[Limits]\nMinutes=10\n[Bill]\nFirstDay=15\n");
        CallSession &session = s.startAt(QDate(2026, 12, 14), 10, 0, 0);
        s.run(7 * 60); // the month before: 7 minutes, nothing told
        session.stop();
        QVERIFY(s.notices.isEmpty());
        s.clock.set(QDate(2026, 12, 15), 10, 0, 0);
        session.start();
        s.run(8 * 60 - 1);
        QVERIFY(s.notices.isEmpty());
        s.run(1);
        QCOMPARE(s.notices, QStringList{"This month's calls have been online 8 minutes so far, 80\u00a0% of your "
                                        "limit of 10 minutes."});
        s.run(2 * 60);
        QCOMPARE(s.notices.size(), 2);
        QCOMPARE(s.notices[1], QStringLiteral("This month's calls have reached your limit of 10 minutes online: 10 "
                                              "minutes so far."));
        s.run(60);
        QCOMPARE(s.notices.size(), 2);
        // 11 minutes of 10: nothing left for the 30 days left of the month.
        QCOMPARE(session.limitsNow().size(), 1);
        QCOMPARE(session.limitsNow()[0].percent, 110);
        QCOMPARE(session.limitsNow()[0].pace, QStringLiteral("nothing left"));
        session.stop();
        QCOMPARE(QSettings(s.folder.path(QStringLiteral("Tolvane.ini")), QSettings::IniFormat)
                     .value(QStringLiteral("LimitNotices/Minutes"))
                     .toString(),
                 QStringLiteral("2"));
        // A restart in the same month: a Start past the limit says so, once.
        s.kill();
        s.open();
        s.startAt(QDate(2027, 1, 14), 10, 0, 0);
        QCOMPARE(s.notices.size(), 3);
        QCOMPARE(s.notices[2], QStringLiteral("Before this call, this month's calls had already been online 11 "
                                              "minutes, past your limit of 10 minutes."));
        s.run(60);
        s.session->stop();
        QCOMPARE(s.notices.size(), 3);
        // The next month starts afresh.
        s.clock.set(QDate(2027, 1, 15), 10, 0, 0);
        s.session->start();
        s.run(7 * 60);
        QCOMPARE(s.notices.size(), 3);
        QCOMPARE(s.session->limitsNow()[0].text(),
                 QStringLiteral("Minutes online: 10 minutes a month, 7 minutes used (70 %), 3 minutes left: 0 "
                                "minutes a day for the 31 days left"));
    }

    // A prepaid balance is spent as the call is charged: the running call
    // taken from it, a level passed told once, an expiry near told at the
    // start, the call logged taken from it for good, and a top-up recorded
    // during a call counted at its next charge.
    void aPrepaidBalanceSpentAsTheCallIsCharged()
    {
        Session s;
        s.folder.write(QStringLiteral("Tolvane.ini"), "[Prepaid]\nLevels=1\nExpiryNoticeDays=3\n");
        s.clock.set(QDate(2026, 12, 16), 9, 0, 0);
        CallSession &session = s.open();
        QVERIFY(!session.balanceNow().any());
        QVERIFY(session.addTopUp(pounds("1.20"), QDate(2026, 12, 18)).ok);
        QCOMPARE(session.balanceNow().left, pounds("1.20"));
        s.startAt(QDate(2026, 12, 16), 10, 0, 0);
        // The call's first charge is taken from it at once.
        QCOMPARE(s.notices, QStringList{"£1.15 of your prepaid balance is to be spent by 18 Dec 2026 (its last day "
                                        "is in 2 days), or it is lost."});
        QCOMPARE(session.balanceNow().left, pounds("1.15"));
        s.run(4 * 60 - 1);
        QCOMPARE(s.notices.size(), 1);
        s.run(1); // 0.05 + 4 × 0.04: £0.99 left
        QCOMPARE(s.notices.size(), 2);
        QCOMPARE(s.notices[1], QStringLiteral("£0.99 of your prepaid balance is left, below the £1.00 you set."));
        s.run(60);
        QCOMPARE(s.notices.size(), 2);
        QCOMPARE(session.balanceNow().left, pounds("0.95"));
        session.stop();
        QCOMPARE(session.balanceNow().left, pounds("0.95"));
        // Read afresh after a restart, from the log alone.
        s.kill();
        s.open();
        QCOMPARE(s.session->balanceNow().left, pounds("0.95"));
        QCOMPARE(s.session->balanceNow().topUps[0].spent, pounds("0.25"));
        // A call started below a level is told so; the expiry once a day a run.
        s.startAt(QDate(2026, 12, 16), 11, 0, 0);
        QCOMPARE(s.notices.size(), 4);
        QCOMPARE(s.notices[2], QStringLiteral("£0.90 of your prepaid balance is left, below the £1.00 you set."));
        QVERIFY(s.notices[3].contains(QStringLiteral("to be spent by 18 Dec 2026")));
        s.session->stop();
        s.clock.set(QDate(2026, 12, 16), 11, 0, 0);
        s.session->start();
        QCOMPARE(s.notices.size(), 5);
        QCOMPARE(s.notices[4], QStringLiteral("£0.85 of your prepaid balance is left, below the £1.00 you set."));
        // A top-up during the call counts at its next charge.
        QVERIFY(s.session->addTopUp(pounds("5"), QDate()).ok);
        s.run(60);
        QCOMPARE(s.session->balanceNow().left, pounds("5.81"));
        QCOMPARE(s.session->balanceNow().text(), QStringLiteral("£5.81 left (£0.81 of it to be spent by 18 Dec 2026)"));
        s.session->stop();
        // The first top-up's rest is lost after its last day.
        s.clock.set(QDate(2026, 12, 19), 10, 0, 0);
        const qsizetype told = s.notices.size();
        s.session->start();
        QCOMPARE(s.notices.size(), told);
        QCOMPARE(s.session->balanceNow().text(), QStringLiteral("£4.95 left"));
        QCOMPARE(s.session->balanceNow().topUps[0].left, pounds("0.81"));
        QVERIFY(s.session->balanceNow().topUps[0].expired);
    }

    // A top-up recorded during a call is looked at from then on: an expiry
    // near is still told at the next start.
    void aTopUpDuringACall()
    {
        Session s;
        s.folder.write(QStringLiteral("Tolvane.ini"), "[Prepaid]\nExpiryNoticeDays=3\n");
        CallSession &session = s.startAt(QDate(2026, 12, 16), 10, 0, 0);
        s.run(60);
        QVERIFY(session.addTopUp(pounds("5"), QDate(2026, 12, 18)).ok);
        s.run(60);
        QCOMPARE(session.balanceNow().left, pounds("5"));
        session.stop();
        QVERIFY(s.notices.isEmpty());
        s.clock.set(QDate(2026, 12, 16), 11, 0, 0);
        session.start();
        QCOMPARE(s.notices, QStringList{"£4.95 of your prepaid balance is to be spent by 18 Dec 2026 (its last day "
                                        "is in 2 days), or it is lost."});
    }

    // Ended at a limit, or where asked before a new unit would be paid past
    // the monthly limit or the prepaid balance: the notice as far ahead as
    // asked, the end five seconds before the unit, in sight or out of it.
    void theEndBeforeANewUnit_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("tariff");
        QTest::addColumn<QByteArray>("topUps");
        QTest::addColumn<bool>("inSight");
        QTest::addColumn<int>("toldAt"); // seconds into the call
        QTest::addColumn<int>("endedAt");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QByteArray>("logged");
        const QByteArray atLimit("[HangUp]\nAtLimit=true\nNoticeBefore=10\n");
        const QByteArray beforeUnit = atLimit + "BeforeNextUnit=true\n";
        const QByteArray limit("[General]\nMonthlyLimit=0.20\n");
        const QByteArray balance("added=2026-12-09T09:00:00+00:00 amount=0.15\r\n");
        const QByteArray blocks("[Tariff]\nUnit = 20\nPaid = when it begins\nPrice = 0.10\n");
        // £0.05, then £0.04 a minute: £0.17 after 3 minutes; the 4th would make £0.21.
        for (const bool inSight : {true, false}) {
            const char *where = inSight ? "in sight" : "out of sight";
            QTest::addRow("the limit reached, %s", where)
                << limit + atLimit << QByteArray() << QByteArray() << inSight << 240 << 250
                << "This month's calls have reached the monthly limit of £0.20: Tolvane ends the connection in 10 "
                   "seconds, at 10:04:10."
                << QByteArray("£0.21");
            QTest::addRow("before a unit past the limit, %s", where)
                << limit + beforeUnit << QByteArray() << QByteArray() << inSight << 225 << 235
                << "The next unit would take this month's calls past the monthly limit of £0.20: Tolvane ends the "
                   "connection in 10 seconds, at 10:03:55."
                << QByteArray("£0.17");
            QTest::addRow("before a unit past the balance, %s", where)
                << beforeUnit << QByteArray() << balance << inSight << 165 << 175
                << "The next unit would cost more than the £0.02 left of the prepaid balance: Tolvane ends the "
                   "connection in 10 seconds, at 10:02:55."
                << QByteArray("£0.13");
            // Blocks of 20 s at £0.10, each paid as it begins: three make £0.30 of £0.35.
            QTest::addRow("before a block past the balance, %s", where)
                << beforeUnit << blocks << balance + "added=2026-12-09T09:00:00+00:00 amount=0.20\r\n"
                << inSight << 45 << 55
                << "The next unit would cost more than the £0.05 left of the prepaid balance: Tolvane ends the "
                   "connection in 10 seconds, at 10:00:55."
                << QByteArray("£0.30");
        }
    }
    void theEndBeforeANewUnit()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, tariff);
        QFETCH(QByteArray, topUps);
        QFETCH(bool, inSight);
        QFETCH(int, toldAt);
        QFETCH(int, endedAt);
        Session s;
        s.folder.write(QStringLiteral("Tolvane.ini"), settings);
        if (!tariff.isEmpty())
            s.folder.write(QStringLiteral("Tariff.ini"), tariff);
        if (!topUps.isEmpty())
            s.folder.write(QStringLiteral("TopUps.txt"), topUps);
        s.clock.set(QDate(2026, 12, 9), 10, 0, 0);
        CallSession &session = s.open();
        const QDateTime start = s.clock.now();
        QList<int> toldWhen;
        QStringList texts;
        QList<int> ended;
        QObject::connect(&session, &CallSession::noticeDue,
                         [&](CallNotices::Kind kind, const QString &, const QString &text) {
                             if (kind == CallNotices::Kind::HangUpSoon) {
                                 toldWhen << int(start.secsTo(s.clock.now()));
                                 texts << text;
                             }
                         });
        QObject::connect(&session, &CallSession::hangUpDue,
                         [&](const QString &) { ended << int(start.secsTo(s.clock.now())); });
        session.setInSight(inSight);
        session.start();
        if (inSight) {
            while (ended.isEmpty() && start.secsTo(s.clock.now()) < 600)
                s.run(1);
        } else {
            s.runOnTimer(qint64(endedAt) * 1000 + 500);
        }
        QCOMPARE(toldWhen, QList<int>{toldAt});
        QCOMPARE(ended, QList<int>{endedAt});
        QFETCH(QString, told);
        QCOMPARE(texts.value(0), told + QStringLiteral(" Choose Keep going to let this call run on."));
        session.hangUpFinished(true, QString());
        QVERIFY(!session.isRunning());
        QFETCH(QByteArray, logged);
        QVERIFY2(TextFiles::fromWindows1252(s.log()).contains(QString::fromUtf8(logged)), s.log().constData());
        QVERIFY(s.folder.read(QStringLiteral("Calls.details")).contains("ended_by=limit"));
    }

    // A first day typed into "Tolvane.ini" by hand: out of range or not a
    // number is the calendar month, never a month of some other length.
    // A value that cannot be taken as written is said so, naming the key,
    // the value and what is used instead.
    void aFirstDayWrittenByHand_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("firstDay");
        QTest::addColumn<bool>("told");
        QTest::newRow("15") << QByteArray("15") << 15 << false;
        QTest::newRow("blanks around 28") << QByteArray(" 28 ") << 28 << false;
        QTest::newRow("29") << QByteArray("29") << 1 << true;
        QTest::newRow("0") << QByteArray("0") << 1 << true;
        QTest::newRow("-1") << QByteArray("-1") << 1 << true;
        QTest::newRow("15abc") << QByteArray("15abc") << 1 << true;
        QTest::newRow("15.0") << QByteArray("15.0") << 1 << true;
        QTest::newRow("words") << QByteArray("the fifteenth") << 1 << true;
        QTest::newRow("empty") << QByteArray() << 1 << true;
    }
    void aFirstDayWrittenByHand()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, firstDay);
        QFETCH(bool, told);
        Session s;
        s.folder.write(QStringLiteral("Tolvane.ini"), "[Bill]\nFirstDay=" + value + "\n");
        CallSession &session = s.open();
        QCOMPARE(session.billFirstDay(), firstDay);
        QCOMPARE(session.settingsProblems().size(), told ? 1 : 0);
        if (told)
            QCOMPARE(session.settingsProblems()[0].text,
                     QStringLiteral("[Bill] FirstDay=%1 in '%2' is not a day from 1 to 28: the bill's month "
                                    "is the calendar month, from day 1.")
                         .arg(QString::fromLatin1(value.trimmed()), s.folder.path(QStringLiteral("Tolvane.ini"))));
    }

    // A limit written with the pound sign, as it is shown, is taken.
    void aLimitWithThePoundSignIsTaken()
    {
        Session s;
        s.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=\xc2\xa3"
                                                      "5\n");
        CallSession &session = s.open();
        QCOMPARE(session.settingsProblems().size(), 0);
        QCOMPARE(session.monthlyLimit(), std::optional(Money::fromTenThousandths(50000)));
    }

    // The other settings, each wrong in its own way: each told, once.
    void otherSettingsWrittenByHand_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("told");
        QTest::newRow("a limit of words") << QByteArray("[General]\nMonthlyLimit=abc\n")
                                          << "MonthlyLimit=abc in 'Tolvane.ini' is not an amount in pounds";
        QTest::newRow("a limit below zero") << QByteArray("[General]\nMonthlyLimit=-5\n")
                                            << "MonthlyLimit=-5 in 'Tolvane.ini' is not an amount in pounds";
        QTest::newRow("a limit in 1e2") << QByteArray("[General]\nMonthlyLimit=1e2\n")
                                        << "MonthlyLimit=1e2 in 'Tolvane.ini' is not an amount in pounds";
        QTest::newRow("a region unknown")
            << QByteArray("[Holidays]\nRegion=England\n")
            << "[Holidays] Region=England in 'Tolvane.ini' is not one of none, england-and-wales, scotland, "
               "northern-ireland";
        QTest::newRow("dates malformed") << QByteArray("[Holidays]\nDates=2027-02-30, 4 June, 2027-06-07\n")
                                         << "[Holidays] Dates in 'Tolvane.ini': 30 February 2027 does not exist; "
                                            "'4 June' is not a date written as year-month-day";
        QTest::newRow("an interface no interface can have")
            << QByteArray("[Connection]\nInterface=bad name/with:colon_and_more_than_15\n")
            << "[Connection] Interface=bad name/with:colon_and_more_than_15 in 'Tolvane.ini' cannot be the name of "
               "a network interface";
        // A section or key misspelt is told, not passed over in silence.
        QTest::newRow("a section misspelt")
            << QByteArray("[connection]\nInterface=ppp0\n")
            << "[connection] Interface in 'Tolvane.ini' is not one of Tolvane's settings, and is not read (they are "
               "MonthlyLimit, [Connection] Interface, [Bill] FirstDay, [Holidays] Region, [Holidays] Dates, "
               "[Notices] BeforeUnit, [Limits] Minutes, [Limits] Megabytes, [HangUp] AtLimit, [HangUp] Command, "
               "[HangUp] NoticeBefore, [HangUp] BeforeNextUnit, [Prepaid] Levels, [Prepaid] ExpiryNoticeDays;";
        QTest::newRow("a hang-up neither on nor off")
            << QByteArray("[HangUp]\nAtLimit=perhaps\n")
            << "[HangUp] AtLimit=perhaps in 'Tolvane.ini' is neither true nor false: the connection is not ended at "
               "a limit.";
        QTest::newRow("a hang-up command with no full path")
            << QByteArray("[HangUp]\nAtLimit=true\nCommand=poff ppp0\n")
            << "[HangUp] Command=poff ppp0 in 'Tolvane.ini' does not begin with the full path of a program "
               "(\"/usr/bin/poff\"): the connection is not ended at a limit.";
        QTest::newRow("a notice before the hang-up of too long")
            << QByteArray("[HangUp]\nNoticeBefore=3600\n")
            << "[HangUp] NoticeBefore=3600 in 'Tolvane.ini' is not a number of seconds from 0 to 600: the notice "
               "comes 30 seconds before.";
        QTest::newRow("a limit of minutes that is no whole number")
            << QByteArray("[Limits]\nMinutes=90.5\n")
            << "[Limits] Minutes=90.5 in 'Tolvane.ini' is not a whole number of minutes: no limit of minutes online "
               "is watched.";
        QTest::newRow("a limit of megabytes below nought")
            << QByteArray("[Limits]\nMegabytes=-1\n")
            << "[Limits] Megabytes=-1 in 'Tolvane.ini' is not a whole number of megabytes: no limit of megabytes is "
               "watched.";
        QTest::newRow("an end before a new unit neither on nor off")
            << QByteArray("[HangUp]\nBeforeNextUnit=soon\n")
            << "[HangUp] BeforeNextUnit=soon in 'Tolvane.ini' is neither true nor false: the connection is ended when "
               "a limit is reached, not before.";
        QTest::newRow("a level of the balance that is no amount")
            << QByteArray("[Prepaid]\nLevels=5, one\n")
            << "[Prepaid] Levels=5, one in 'Tolvane.ini' is not a list of amounts above 0 (\"5, 1\"): no level of the "
               "prepaid balance is told.";
        QTest::newRow("an expiry told too long before")
            << QByteArray("[Prepaid]\nExpiryNoticeDays=400\n")
            << "[Prepaid] ExpiryNoticeDays=400 in 'Tolvane.ini' is not a number of days from 0 to 365: an expiry is "
               "told 7 days before.";
        QTest::newRow("a notice before a unit that is no number of seconds")
            << QByteArray("[Notices]\nBeforeUnit=ten\n")
            << "[Notices] BeforeUnit=ten in 'Tolvane.ini' is not a number of seconds from 0 to 3600: no notice "
               "comes before a new unit.";
        QTest::newRow("a key misspelt") << QByteArray("[General]\nMonthlyLimt=5\n")
                                        << "MonthlyLimt in 'Tolvane.ini' is not one of Tolvane's settings";
        // No connection set, as Preferences leaves it: nothing wrong.
        QTest::newRow("an interface left empty") << QByteArray("[Connection]\nInterface=\n") << "";
        QTest::newRow("an interface of blanks") << QByteArray("[Connection]\nInterface=\"  \"\n") << "";
    }
    void otherSettingsWrittenByHand()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, told);
        Session s;
        s.folder.write(QStringLiteral("Tolvane.ini"), ini);
        CallSession &session = s.open();
        QCOMPARE(session.settingsProblems().size(), told.isEmpty() ? 0 : 1);
        // The file is named with its folder.
        told.replace(QStringLiteral("'Tolvane.ini'"), u'\'' + s.folder.path(QStringLiteral("Tolvane.ini")) + u'\'');
        if (!told.isEmpty())
            QVERIFY2(session.settingsProblems()[0].text.startsWith(told),
                     qPrintable(session.settingsProblems()[0].text));
        // The valid date among the wrong is kept; nothing else is taken.
        QCOMPARE(session.holidays().ownDates(),
                 ini.contains("2027-06-07") ? QList<QDate>{QDate(2027, 6, 7)} : QList<QDate>{});
        QCOMPARE(session.monthlyLimit(), std::nullopt);
        QVERIFY(!session.limits().any());
        QVERIFY(!Settings(s.folder.dir()).hangUpAtLimit());
        QCOMPARE(session.preferences().interfaceName, QString());
    }
    // Written by hand while the meter runs: the session goes on with the
    // settings it started with, and its next save keeps what was written by
    // hand (never the old values over it) and takes it from then on.
    void settingsWrittenByHandWhileRunning()
    {
        Session s;
        CallSession &session = s.open();
        QCOMPARE(session.settingsProblems().size(), 0);
        s.folder.write(QStringLiteral("Tolvane.ini"), "[Bill]\nFirstDay=29\n[Holidays]\nDates=2027-06-07\n");
        QCOMPARE(session.settingsProblems().size(), 0);
        QCOMPARE(session.holidays().ownDates(), QList<QDate>{});
        QVERIFY(session.setMonthlyLimit(pounds("5")).ok);
        const QByteArray saved = s.folder.read(QStringLiteral("Tolvane.ini"));
        QVERIFY2(saved.contains("FirstDay=29") && saved.contains("2027-06-07") && saved.contains("MonthlyLimit=5"),
                 saved.constData());
        QCOMPARE(session.monthlyLimit(), std::optional(pounds("5")));
        QCOMPARE(session.preferences().billFirstDay, 1);
        QCOMPARE(session.settingsProblems().size(), 1);
        QVERIFY(session.settingsProblems()[0].text.startsWith(
            QStringLiteral("[Bill] FirstDay=29 in '%1'").arg(s.folder.path(QStringLiteral("Tolvane.ini")))));
        QCOMPARE(session.preferences().holidays.ownDates(), QList<QDate>{QDate(2027, 6, 7)});
    }

    // A limit set during a call is watched in that call, its notices due afresh.
    void aLimitSetDuringTheCall()
    {
        Session s;
        s.folder.write(QStringLiteral("Calls.log"), SixtyPenceThisMonth);
        CallSession &session = s.startAt(Wednesday, 10, 0, 0);
        s.run(60);
        QVERIFY(session.setMonthlyLimit(pounds("1")).ok);
        QCOMPARE(session.monthlyLimit(), std::optional(pounds("1")));
        s.run(180); // 0.60 + 0.05 + 4 × 0.04 = 0.81
        QCOMPARE(s.notices,
                 QStringList{"This month's calls have cost £0.81 so far, 80\u00a0% of your monthly limit of £1.00."});
        s.run(300);
        QCOMPARE(s.notices.size(), 2);
        QVERIFY(s.notices[1].contains(QStringLiteral("reached")));
        // A higher limit: its own notices, once more.
        QVERIFY(session.setMonthlyLimit(pounds("1.20")).ok);
        s.run(120);
        QCOMPARE(s.notices.size(), 3);
        QVERIFY2(s.notices[2].contains(QStringLiteral("£1.20")), qPrintable(s.notices[2]));
        QVERIFY(session.setMonthlyLimit(std::nullopt).ok);
        QVERIFY(!s.folder.read(QStringLiteral("Tolvane.ini")).contains("MonthlyLimit"));
        s.run(600);
        QCOMPARE(s.notices.size(), 3);
    }

    // Each call logged has its whole record beside the log: its start and
    // end, its length, the minutes charged, the exact cost, and who started
    // and ended it; a call owed to the log keeps its record until it is in.
    void eachCallHasItsWholeRecord()
    {
        Session s;
        CallSession &session = s.startAt(Wednesday, 10, 0, 0);
        s.run(135);
        session.stop();
        QList<CallDetails> calls = detailsKept(s.folder.dir());
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].start, CallMoment::of(QDateTime(Wednesday, QTime(10, 0, 0))));
        QCOMPARE(calls[0].end, CallMoment::of(QDateTime(Wednesday, QTime(10, 2, 15))));
        QCOMPARE(calls[0].seconds, 135);
        QCOMPARE(calls[0].cost, session.meter().cost());
        QCOMPARE(calls[0].startedBy, QStringLiteral("hand"));
        QCOMPARE(calls[0].endedBy, QStringLiteral("hand"));
        {
            const FailingDisk::Fault full(s.disk, FailingDisk::At::Write, 0, ENOSPC, FailingDisk::Times::Always);
            session.start();
            s.run(60);
            session.end();
        }
        QCOMPARE(detailsKept(s.folder.dir()).size(), 1); // owed, with the log
        QVERIFY(session.retryLogging());
        calls = detailsKept(s.folder.dir());
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[1].endedBy, QStringLiteral("program-end"));
        QCOMPARE(calls[1].seconds, 60);
    }

    // The wall clock put back or forward during a call (by hand, by time
    // synchronisation): the record ends at its start plus the length
    // metered, never before it starts.
    void theEndIsTheStartPlusTheLengthMetered_data()
    {
        QTest::addColumn<qint64>("step");
        QTest::newRow("put back an hour") << qint64(-3600);
        QTest::newRow("put forward ten minutes") << qint64(600);
    }
    void theEndIsTheStartPlusTheLengthMetered()
    {
        QFETCH(qint64, step);
        Session s;
        CallSession &session = s.startAt(Wednesday, 10, 0, 0);
        s.run(60);
        s.clock.step(step);
        s.run(75);
        session.stop();
        const QList<CallDetails> calls = detailsKept(s.folder.dir());
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].seconds, 135);
        QCOMPARE(calls[0].end, CallMoment::of(QDateTime(Wednesday, QTime(10, 2, 15))));
    }

    // A call on a watched connection keeps what it carried, by the
    // interface's own counters (the loopback's here, which is always up).
    void whatACallCarried()
    {
        if (!ConnectionWatcher::countersOf(QStringLiteral("lo")))
            QSKIP("the loopback interface has no counters here");
        Session s;
        s.folder.write(QStringLiteral("Tolvane.ini"), "[Connection]\nInterface=lo\n");
        CallSession &session = s.open();
        session.watchConnection();
        QVERIFY(session.isRunning());
        s.run(60);
        session.stop();
        const QList<CallDetails> calls = detailsKept(s.folder.dir());
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].interfaceName, QStringLiteral("lo"));
        QCOMPARE(calls[0].startedBy, QStringLiteral("connection"));
        QVERIFY(calls[0].bytesReceived.has_value());
        QVERIFY(calls[0].bytesSent.has_value());
    }

    // A call started while the watched interface is not there (by hand, or
    // on the bus) did not go through it: its record names none.
    void aCallStartedWithoutTheInterfaceNamesNone()
    {
        Session s;
        s.folder.write(QStringLiteral("Tolvane.ini"), "[Connection]\nInterface=ppp9\n");
        s.clock.set(Wednesday, 10, 0, 0);
        CallSession &session = s.open();
        session.watchConnection();
        QCOMPARE(session.watchedInterface(), QStringLiteral("ppp9"));
        session.startBy(QStringLiteral("d-bus"));
        s.run(60);
        session.stop();
        const QList<CallDetails> calls = detailsKept(s.folder.dir());
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].startedBy, QStringLiteral("d-bus"));
        QCOMPARE(calls[0].interfaceName, QString());
        QVERIFY(!calls[0].bytesReceived.has_value());
    }

    // The month's spend follows the calls: the log's, the running call, a
    // call the log could not take (owed to it), and a new bill month.
    void theMonthsSpend()
    {
        Session s;
        s.folder.write(QStringLiteral("Calls.log"), SixtyPenceThisMonth);
        CallSession &session = s.open();
        s.clock.set(Wednesday, 10, 0, 0);
        QCOMPARE(session.monthSpent(), pounds("0.60"));
        session.start();
        s.run(60); // 0.05 + 0.04
        QCOMPARE(session.monthSpent(), pounds("0.69"));
        {
            const FailingDisk::Fault full(s.disk, FailingDisk::At::Write, 0, ENOSPC, FailingDisk::Times::Always);
            session.stop();
        }
        QCOMPARE(session.monthSpent(), pounds("0.69"));
        session.start();
        s.run(60); // the owed call goes in the log at this Stop, with this one
        session.stop();
        QCOMPARE(session.monthSpent(), pounds("0.78"));
        QCOMPARE(s.folder.read(QStringLiteral("Calls.log")).count('\n'), 3);
        s.clock.set(QDate(2027, 1, 1), 10, 0, 0);
        QCOMPARE(session.monthSpent(), Money());
    }

    // A limit changed between calls is told of afresh at the next call,
    // although the old one's notice went out this month.
    void aLimitSetBetweenCalls()
    {
        Session s;
        s.folder.write(QStringLiteral("Tolvane.ini"),
                       "[General]\nMonthlyLimit=1\n[LimitNotices]\nMonth=2026-12\nSent=1\n");
        s.folder.write(QStringLiteral("Calls.log"), logLine("01/12/2026", "09:00:00", "0.85"));
        CallSession &session = s.open();
        QVERIFY(session.setMonthlyLimit(pounds("2")).ok);
        s.startAt(Wednesday, 10, 0, 0);
        QVERIFY(s.notices.isEmpty());
        s.run(18 * 60); // 0.85 + 0.05 + 18 × 0.04
        QCOMPARE(s.notices,
                 QStringList{"This month's calls have cost £1.62 so far, 80\u00a0% of your monthly limit of £2.00."});
    }

    // A limit typed into "Tolvane.ini" by hand is read as the windows read
    // what is typed there, a decimal comma included.
    void aLimitWrittenByHand_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("limit"); // empty: none
        QTest::newRow("a point") << QByteArray("MonthlyLimit=0.9") << "0.9";
        QTest::newRow("a decimal comma") << QByteArray("MonthlyLimit=0,9") << "0.9";
        QTest::newRow("whole pounds") << QByteArray("MonthlyLimit=12") << "12";
        QTest::newRow("zero") << QByteArray("MonthlyLimit=0") << "";
        QTest::newRow("below zero") << QByteArray("MonthlyLimit=-1") << "";
        QTest::newRow("words") << QByteArray("MonthlyLimit=ten") << "";
        QTest::newRow("two commas") << QByteArray("MonthlyLimit=1,000,5") << "";
    }
    void aLimitWrittenByHand()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, limit);
        Session s;
        s.folder.write(QStringLiteral("Tolvane.ini"), "[General]\n" + line + "\n");
        const std::optional<Money> expected =
            limit.isEmpty() ? std::nullopt : std::optional(pounds(limit.toLatin1().constData()));
        QCOMPARE(s.open().monthlyLimit(), expected);
    }

    // A settings file that cannot be saved is never taken for saved.
    void aLimitThatCannotBeSavedSaysSo_data() { ScratchDisk::addFaultRows(); }
    void aLimitThatCannotBeSavedSaysSo()
    {
        QFETCH(QString, fault);
        ScratchDisk disk;
        if (!disk.mounted())
            QSKIP(ScratchDisk::why());
        disk.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=4\n");
        FakeClock clock;
        CallSession session(clock, disk.dir());
        QVERIFY(disk.bringAbout(fault));
        QVERIFY(!session.setMonthlyLimit(pounds("9")).ok);
        QVERIFY(disk.putRight(fault));
        QCOMPARE(session.monthlyLimit(), std::optional(pounds("4")));
        QVERIFY(session.setMonthlyLimit(pounds("9")).ok);
        QCOMPARE(session.monthlyLimit(), std::optional(pounds("9")));
    }

    // "Tolvane.ini" is found whatever its letter case; a link, a folder or
    // a device in its place is never written through, and saying so is
    // never taken for a save.
    void theSettingsFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link") << "link";
        QTest::newRow("a folder") << "folder";
    }
    void theSettingsFile()
    {
        QFETCH(QString, kind);
        Session s;
        s.folder.write(QStringLiteral("TOLVANE.INI"), "[General]\nMonthlyLimit=2.5\n");
        CallSession &session = s.open();
        QCOMPARE(session.monthlyLimit(), std::optional(pounds("2.5")));
        QVERIFY(session.setMonthlyLimit(pounds("3")).ok);
        QVERIFY(s.folder.read(QStringLiteral("TOLVANE.INI")).contains("MonthlyLimit=3"));
        QVERIFY(!s.folder.exists(QStringLiteral("Tolvane.ini")));

        Session other;
        const QString target = other.folder.path(QStringLiteral("elsewhere.ini"));
        other.folder.write(QStringLiteral("elsewhere.ini"), "[General]\nMonthlyLimit=4\n");
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(target, other.folder.path(QStringLiteral("Tolvane.ini"))));
        else
            QVERIFY(other.folder.dir().mkdir(QStringLiteral("Tolvane.ini")));
        CallSession &refused = other.open();
        QVERIFY(!refused.setMonthlyLimit(pounds("9")).ok);
        QCOMPARE(other.folder.read(QStringLiteral("elsewhere.ini")), QByteArray("[General]\nMonthlyLimit=4\n"));
        // With no limit to be read there, a call goes on as usual.
        other.startAt(Wednesday, 10, 0, 0);
        other.run(60);
        QVERIFY(refused.isRunning());
        QCOMPARE(other.folder.read(QStringLiteral("elsewhere.ini")), QByteArray("[General]\nMonthlyLimit=4\n"));
    }

    // "Tolvane.ini" is replaced whole or not at all, whatever the disk does
    // at any step of the save (full before the first byte, nearly full at
    // any size, a failed sync or rename): the old file stays byte for byte,
    // and a change the user asked for says it was not saved.
    void theSettingsAreSavedWholeOrNotAtAll_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<FailingDisk::At>("at");
        QTest::addColumn<int>("after");
        using At = FailingDisk::At;
        for (const char *change : {"the limit's notices at Start", "Preferences' OK", "the limit"}) {
            QTest::addRow("%s, a full disk", change) << change << At::Write << 0;
            QTest::addRow("%s, room for 1 byte", change) << change << At::Write << 1;
            QTest::addRow("%s, room for 100 bytes", change) << change << At::Write << 100;
            QTest::addRow("%s, room for 4096 bytes", change) << change << At::Write << 4096;
            QTest::addRow("%s, a failed sync", change) << change << At::Sync << 0;
            QTest::addRow("%s, a failed rename", change) << change << At::Rename << 0;
        }
    }
    void theSettingsAreSavedWholeOrNotAtAll()
    {
        QFETCH(QString, change);
        QFETCH(FailingDisk::At, at);
        QFETCH(int, after);
        Session s;
        // A file of several kilobytes, as one with many holidays is.
        QByteArray ini = "[General]\nMonthlyLimit=0.10\n[Connection]\nInterface=ppp0\n[Bill]\nFirstDay=2\n"
                         "[Holidays]\nDates=";
        for (int day = 0; day < 400; ++day)
            ini += QDate(2030, 1, 1).addDays(day).toString(Qt::ISODate).toLatin1() + (day < 399 ? ", " : "\n");
        QVERIFY(ini.size() > 4096);
        s.folder.write(QStringLiteral("Tolvane.ini"), ini);
        s.folder.write(QStringLiteral("Calls.log"), logLine("05/12/2026", "09:00:00", "0.60"));
        CallSession &session = s.open();
        TextFiles::WriteResult result;
        {
            // At Start the running call's record is written first: the disk
            // stays full for both.
            const bool atStart = change == QLatin1String("the limit's notices at Start");
            FailingDisk::Fault fault(s.disk, at, after, ENOSPC,
                                     atStart ? FailingDisk::Times::Always : FailingDisk::Times::Once);
            if (change == QLatin1String("the limit's notices at Start")) {
                s.startAt(Wednesday, 10, 0, 0); // past 100 %: the notices counted
                QCOMPARE(s.notices.size(), 1);
                result = {false, QString()};
            } else if (change == QLatin1String("Preferences' OK")) {
                Preferences chosen = session.preferences();
                chosen.interfaceName = QStringLiteral("ppp1");
                chosen.billFirstDay = 15;
                result = session.savePreferences(chosen);
            } else {
                result = session.setMonthlyLimit(pounds("5"));
            }
            QVERIFY(fault.hasFailed());
        }
        QVERIFY(!result.ok);
        if (change != QLatin1String("the limit's notices at Start"))
            QCOMPARE(result.error, qt_error_string(ENOSPC));
        QCOMPARE(s.folder.read(QStringLiteral("Tolvane.ini")), ini);
        QCOMPARE(s.folder.entries().filter(QStringLiteral("Tolvane.ini")), QStringList{"Tolvane.ini"});
        // What is in force is what the file holds.
        QCOMPARE(session.monthlyLimit(), std::optional(pounds("0.10")));
        QCOMPARE(session.preferences().interfaceName, QStringLiteral("ppp0"));
        QCOMPARE(session.billFirstDay(), 2);
    }

    // What stands under the name decides: a FIFO, a folder, a link or
    // another user's file is never written through or over; saving says
    // so truly; reading it takes the defaults and says that too.
    void theSettingsFileIsOnlyARegularFileOfOurOwn_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("told");
        QTest::newRow("a FIFO") << "fifo"
                                << "is a named pipe (FIFO)";
        QTest::newRow("a folder") << "folder"
                                  << "is a folder";
        QTest::newRow("a link") << "link"
                                << "is a symbolic link";
    }
    void theSettingsFileIsOnlyARegularFileOfOurOwn()
    {
        QFETCH(QString, entry);
        QFETCH(QString, told);
        Session s;
        const QString path = s.folder.path(QStringLiteral("Tolvane.ini"));
        const QByteArray name = QFile::encodeName(path);
        const QString target = s.folder.path(QStringLiteral("elsewhere.ini"));
        s.folder.write(QStringLiteral("elsewhere.ini"), "[General]\nMonthlyLimit=4\n");
        if (entry == QLatin1String("fifo"))
            QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        else if (entry == QLatin1String("folder"))
            QVERIFY(s.folder.dir().mkdir(QStringLiteral("Tolvane.ini")));
        else
            QVERIFY(QFile::link(target, path));
        CallSession &session = s.open();
        QCOMPARE(session.settingsProblems().size(), 1);
        QVERIFY2(session.settingsProblems()[0].text.contains(told), qPrintable(session.settingsProblems()[0].text));
        QCOMPARE(session.monthlyLimit(), std::nullopt);
        const TextFiles::WriteResult saved = session.setMonthlyLimit(pounds("9"));
        QVERIFY(!saved.ok);
        QVERIFY2(saved.error.contains(told), qPrintable(saved.error));
        QCOMPARE(s.folder.read(QStringLiteral("elsewhere.ini")), QByteArray("[General]\nMonthlyLimit=4\n"));
        struct stat st = {};
        QVERIFY(::lstat(name.constData(), &st) == 0);
        QCOMPARE(S_ISFIFO(st.st_mode), entry == QLatin1String("fifo"));
        QCOMPARE(S_ISDIR(st.st_mode), entry == QLatin1String("folder"));
        QCOMPARE(S_ISLNK(st.st_mode), entry == QLatin1String("link"));
    }

    // Another user's calls in a shared folder: a "Calls.pending" that is
    // not the user's own is not logged, at this start or any other, and is
    // left as it is; the user is told.
    void anotherUsersRecordIsNotLogged()
    {
        if (::geteuid() != 0)
            QSKIP("making a file another user owns needs root");
        Session s;
        s.folder.write(QStringLiteral("Calls.pending"), logLine("09/12/2026", "09:00:00", "999.99"));
        QVERIFY(::chown(QFile::encodeName(s.folder.path(QStringLiteral("Calls.pending"))).constData(), 65534, 65534)
                == 0);
        for (int start = 0; start < 2; ++start) {
            s.kill();
            s.open();
            QCOMPARE(s.notLogged.size(), start + 1);
            QVERIFY2(s.notLogged.last().contains(QStringLiteral("belongs to another user")),
                     qPrintable(s.notLogged.last()));
        }
        QVERIFY(!s.folder.exists(QStringLiteral("Calls.log")));
        QCOMPARE(callsKept(s.pending()), logLine("09/12/2026", "09:00:00", "999.99"));
        // A call of the user's own is still logged, though it cannot be kept beside the log meanwhile.
        s.startAt(Wednesday, 10, 0, 0);
        s.session->stop();
        QCOMPARE(s.log(), logLine("09/12/2026", "10:00:00", "0.05"));
        QCOMPARE(callsKept(s.pending()), logLine("09/12/2026", "09:00:00", "999.99"));
    }

    // In a folder shared with other users, another user's files under
    // Tolvane's names are none of the user's: their rates, their settings
    // and their log are neither taken nor written to.
    void anotherUsersFilesAreNotTaken()
    {
        if (::geteuid() != 0)
            QSKIP("making a file another user owns needs root");
        Session s;
        const QByteArray theirLog = logLine("01/12/2026", "09:00:00", "123.45");
        s.folder.write(QStringLiteral("PhoneRates.Txt"), "9.99\r\n9.99\r\n9.99\r\n");
        s.folder.write(QStringLiteral("Calls.log"), theirLog);
        s.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=0.01\n[Connection]\nInterface=ppp7\n");
        for (const char *name : {"PhoneRates.Txt", "Calls.log", "Tolvane.ini"}) {
            const QByteArray path = QFile::encodeName(s.folder.path(QString::fromLatin1(name)));
            QVERIFY(::chown(path.constData(), 65534, 65534) == 0);
            QVERIFY(::chmod(path.constData(), 0666) == 0);
        }
        CallSession &session = s.open();
        QVERIFY(!session.readRates());
        QCOMPARE(session.meter().rates().standard, Money());
        QCOMPARE(session.monthlyLimit(), std::optional<Money>());
        QCOMPARE(session.preferences().interfaceName, QString());
        s.startAt(Wednesday, 10, 0, 0);
        s.run(60);
        session.stop();
        QCOMPARE(s.log(), theirLog);
        QCOMPARE(s.notLogged.size(), 1);
        QVERIFY2(s.notLogged[0].contains(QStringLiteral("belongs to another user")), qPrintable(s.notLogged[0]));
    }

    // A link in the place of "Calls.pending" (planted by another user of a
    // shared folder, or by mistake) is neither read nor written: a link to
    // the log had the whole log logged again at every start.
    void aLinkInPlaceOfTheRecordIsLeftAsItIs_data()
    {
        QTest::addColumn<bool>("symbolic");
        QTest::newRow("a symbolic link to the log") << true;
        QTest::newRow("a second name of the log (a hard link)") << false;
    }
    void aLinkInPlaceOfTheRecordIsLeftAsItIs()
    {
        QFETCH(bool, symbolic);
        Session s;
        const QByteArray calls = logLine("08/12/2026", "21:00:00", "0.13") + logLine("08/12/2026", "22:00:00", "0.09");
        s.folder.write(QStringLiteral("Calls.log"), calls);
        const QByteArray log = QFile::encodeName(s.folder.path(QStringLiteral("Calls.log")));
        const QByteArray record = QFile::encodeName(s.folder.path(QStringLiteral("Calls.pending")));
        QVERIFY(
            (symbolic ? ::symlink(log.constData(), record.constData()) : ::link(log.constData(), record.constData()))
            == 0);
        for (int start = 0; start < 2; ++start) {
            s.kill();
            s.open();
            QCOMPARE(s.log(), calls);
            QCOMPARE(s.notLogged.size(), start + 1);
            QVERIFY2(s.notLogged.last().contains(QStringLiteral("is a link to a file")),
                     qPrintable(s.notLogged.last()));
        }
        // A call of the user's own is still logged, once; the link stays.
        s.startAt(Wednesday, 10, 0, 0);
        s.session->stop();
        QCOMPARE(s.log(), calls + logLine("09/12/2026", "10:00:00", "0.05"));
        struct stat st = {};
        QVERIFY(::lstat(record.constData(), &st) == 0);
        QCOMPARE(S_ISLNK(st.st_mode), symbolic);
    }

    // Calls logged from "Calls.pending" are never logged again, even where
    // the file cannot be removed afterwards: it is emptied instead.
    void callsLoggedFromTheRecordAreNotLoggedAgain()
    {
        Session s;
        s.folder.write(QStringLiteral("Calls.pending"), logLine("08/12/2026", "21:00:00", "0.13"));
        {
            // A folder the user may no longer change: no file can be made
            // or removed there, but the log and the record can be written.
            const FailingDisk::Fault cannotGo(s.disk, FailingDisk::At::Remove, 0, EACCES, FailingDisk::Times::Always);
            const FailingDisk::Fault cannotBeMade(s.disk, FailingDisk::At::Rename, 0, EACCES,
                                                  FailingDisk::Times::Always);
            s.open();
            QVERIFY(cannotGo.hasFailed());
            QVERIFY(cannotBeMade.hasFailed());
        }
        QCOMPARE(s.pending(), QByteArray());
        s.kill();
        s.open();
        QCOMPARE(s.log(), logLine("08/12/2026", "21:00:00", "0.13"));
    }

    // When the timer wakes: each second in sight (on the seconds from
    // Start), idle out of sight never, and during a call out of sight once
    // a minute and when a notice falls due between two.
    // Out of sight, a unit whose cost nobody sees wakes nothing: units
    // shorter than a minute are paid at the end of the call's minute they
    // fall in, each at its own price, and the running record is kept once a
    // minute, never once a unit.
    void shortUnitsWakeOnceAMinuteOutOfSight_data()
    {
        QTest::addColumn<QByteArray>("tariff");
        QTest::addColumn<int>("wakes");  // in ten minutes out of sight
        QTest::addColumn<int>("writes"); // of the running record in ten minutes in sight
        QTest::addColumn<QString>("cost");
        // 0.05 + 10 x 0.04 (a weekday at 10:00).
        QTest::newRow("the rates file's minutes") << QByteArray() << 10 << 10 << "0.45";
        // 600 units of a second at 0.001: a unit that begins at a whole
        // second is paid once that second has begun to pass, as a call
        // that long would pay.
        QTest::newRow("units of a second")
            << QByteArray("[Tariff]\nUnit = 1\nPaid = when it begins\nPrice = 0.001\n") << 10 << 10 << "0.6";
        // 30 blocks of 20 s; the record kept at the first block paid in
        // each minute from the second on (the next is paid at 10:10:01).
        QTest::newRow("blocks of 20 s") << QByteArray("[Tariff]\nUnit = 20\nPaid = when it begins\nPrice = 0.2\n") << 10
                                        << 9 << "6";
        // Units of two minutes, each paid as it ends.
        QTest::newRow("units of two minutes") << QByteArray("[Tariff]\nUnit = 2 min\nPrice = 0.1\n") << 5 << 5 << "0.5";
    }
    void shortUnitsWakeOnceAMinuteOutOfSight()
    {
        QFETCH(QByteArray, tariff);
        QFETCH(int, wakes);
        QFETCH(int, writes);
        QFETCH(QString, cost);
        for (const bool inSight : {false, true}) {
            Session s;
            if (!tariff.isEmpty())
                s.folder.write(QStringLiteral("Tariff.ini"), tariff);
            CallSession &session = s.open();
            QCOMPARE(session.readTariff(), QString());
            session.setInSight(inSight);
            s.clock.set(Wednesday, 10, 0, 0);
            session.start();
            const int renamesBefore = s.disk.renames;
            const int woke = s.runOnTimer(600'000);
            QCOMPARE(woke, inSight ? 600 : wakes);
            // The running record is replaced whole, through a rename.
            if (inSight)
                QCOMPARE(s.disk.renames - renamesBefore, writes);
            session.tick();
            QCOMPARE(session.meter().cost().plainForm(), pounds(qPrintable(cost)).plainForm());
        }
    }

    // Out of sight, blocks are charged once a minute; the unit already paid
    // and the next one, as a panel or the tooltip asks them between, are
    // those of the time elapsed all the same.
    void theNextUnitIsOfTheTimeElapsedOutOfSight()
    {
        Session s;
        s.folder.write(QStringLiteral("Tariff.ini"),
                       "[Tariff]\nUnit = 20\nPaid = when it begins\nPrice = 0.2\n[After 1 min]\nPrice = 0.3\n");
        CallSession &session = s.open();
        session.setInSight(false);
        s.clock.set(Wednesday, 10, 0, 0);
        session.start();
        QCOMPARE(s.runOnTimer(50'000), 0);
        QCOMPARE(session.nextUnitAt(), QDateTime(Wednesday, QTime(10, 1, 0)));
        QCOMPARE(session.nextUnitCost(), pounds("0.3"));
    }

    // Where the user asks for it, a notice comes a set number of seconds
    // before each new unit is paid, waking the meter out of sight for it;
    // never for units no longer than that, nor where it is not asked for.
    void aNoticeBeforeEachNewUnitWhereAsked_data()
    {
        QTest::addColumn<QByteArray>("tariff");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("notices"); // in two minutes out of sight, from 10:00:00
        QTest::addColumn<int>("wakes");
        QTest::addColumn<QString>("first");
        // Minutes paid at 10:01 and 10:02, told at 10:00:50 and 10:01:50;
        // the meter wakes for each notice and each minute.
        QTest::newRow("the rates file's minutes, 10 s before")
            << QByteArray() << QByteArray("[Notices]\nBeforeUnit=10\n") << 2 << 4
            << "The next unit, of \u00a30.04, is paid at 10:01:00.";
        // Blocks begin at 10:00:20, :40, 10:01:00, :20, :40, 10:02:00, each
        // told 5 s before; each wake for a notice also charges the blocks
        // due by then, so the meter wakes for nothing else.
        QTest::newRow("blocks of 20 s, 5 s before")
            << QByteArray("[Tariff]\nUnit = 20\nPaid = when it begins\nPrice = 0.2\n")
            << QByteArray("[Notices]\nBeforeUnit=5\n") << 6 << 6
            << "The next unit, of \u00a30.20, is paid at 10:00:20.";
        QTest::newRow("blocks of 20 s, 20 s before: no notice")
            << QByteArray("[Tariff]\nUnit = 20\nPaid = when it begins\nPrice = 0.2\n")
            << QByteArray("[Notices]\nBeforeUnit=20\n") << 0 << 2 << QString();
        QTest::newRow("not asked for") << QByteArray() << QByteArray() << 0 << 2 << QString();
        // Megabytes come between the charges: where the call is to end at a
        // limit of them, they are looked at every 5 s; a limit alone does not wake it.
        QTest::newRow("a hang-up at a limit of megabytes")
            << QByteArray() << QByteArray("[Limits]\nMegabytes=500\n[HangUp]\nAtLimit=true\n") << 0 << 24 << QString();
        QTest::newRow("a limit of megabytes alone")
            << QByteArray() << QByteArray("[Limits]\nMegabytes=500\n") << 0 << 2 << QString();
        QTest::newRow("asked for with 0")
            << QByteArray() << QByteArray("[Notices]\nBeforeUnit=0\n") << 0 << 2 << QString();
    }
    void aNoticeBeforeEachNewUnitWhereAsked()
    {
        QFETCH(QByteArray, tariff);
        QFETCH(QByteArray, settings);
        QFETCH(int, notices);
        QFETCH(int, wakes);
        QFETCH(QString, first);
        Session s;
        if (!tariff.isEmpty())
            s.folder.write(QStringLiteral("Tariff.ini"), tariff);
        s.folder.write(QStringLiteral("Tolvane.ini"), settings);
        CallSession &session = s.open();
        session.setInSight(false);
        s.clock.set(Wednesday, 10, 0, 0);
        session.start();
        QCOMPARE(s.runOnTimer(120'000), wakes);
        QCOMPARE(s.notices.size(), notices);
        if (notices > 0)
            QCOMPARE(s.notices.first(), first);
        // The cost is what it is whatever woke the meter: the 6 blocks begun
        // before 10:02:00, or 0.05 + 2 x 0.04.
        session.tick();
        QCOMPARE(session.meter().cost(), pounds(tariff.isEmpty() ? "0.13" : "1.2"));
    }

    void theTimerWakesOnlyWhenSomethingIsToBeSeenOrCharged()
    {
        Session s;
        CallSession &session = s.open();
        QVERIFY(!secondTimer(session)->isActive());
        QCOMPARE(secondTimer(session)->timerType(), Qt::PreciseTimer);
        session.setInSight(true);
        QCOMPARE(secondTimer(session)->interval(), 1000);
        session.setInSight(false);
        QVERIFY(!secondTimer(session)->isActive());

        s.clock.set(Wednesday, 7, 49, 30);
        session.start();
        QVERIFY(secondTimer(session)->isActive());
        QCOMPARE(secondTimer(session)->interval(), 60'000);
        // Ten minutes out of sight: ten minutes charged in ten wakes, and one
        // more for the notice five minutes before 08:00.
        QCOMPARE(s.runOnTimer(600'000), 11);
        QCOMPARE(session.meter().minutesCharged(), 10);
        QCOMPARE(s.notices, QStringList{"The standard rate of £0.04 a minute begins at 08:00."});
        // In sight: the values now at once, then every second on the seconds from Start.
        QSignalSpy online(&session, &CallSession::timeOnlineChanged);
        s.clock.advanceMs(12'345);
        session.setInSight(true);
        QCOMPARE(online.size(), 1);
        QCOMPARE(online.first().first().toInt(), 612);
        QCOMPARE(secondTimer(session)->interval(), 655);
        QCOMPARE(s.runOnTimer(60'000), 60);
        QCOMPARE(secondTimer(session)->interval(), 1000);
        session.setInSight(false);
        QCOMPARE(secondTimer(session)->interval(), 47'655); // to the end of the twelfth minute
        session.stop();
        QVERIFY(!secondTimer(session)->isActive());
    }
};

QTEST_GUILESS_MAIN(TestCallSession)
#include "tst_callsession.moc"
