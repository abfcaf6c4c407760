// Notices reach the desktop's notification service: a service of this
// test's own on a private session bus (run under dbus-run-session) records
// what arrives. Each notice comes once, when due, driven by the fake clock.
#include "app/faces/desktopnotices.h"
#include "app/start/singleinstance.h"
#include "foundations/ui.h"
#include "mainwindowfixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QtTest>

namespace {

// Whether the meter of `f`'s folder has had the service's answer for notice
// `id`: only then does it know what the notice offers. A click is sent after
// that, as no one clicks a notice before it is on the screen.
bool meterKnows(MainWindowFixture &f, uint id)
{
    QFile list(SingleInstance::runtimeFile(f.folder.dir(), QStringLiteral("notices")));
    return list.open(QIODevice::ReadOnly) && list.readAll().split('\n').contains(QByteArray::number(id));
}

} // namespace

class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList received; // summary: body
    struct Call
    {
        uint replaces = 0;
        QStringList actions;
        int urgency = -1;
    };
    QList<Call> calls;
    QMap<uint, QString> onScreen; // by id: the summary
    QList<uint> closed;
    uint lastId = 0;

public slots:
    uint Notify(const QString &, uint replaces, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int)
    {
        received << summary + QStringLiteral(": ") + body;
        calls.append({replaces, actions,
                      hints.contains(QStringLiteral("urgency"))
                          ? int(hints.value(QStringLiteral("urgency")).value<uchar>())
                          : -1});
        // A notice that replaces another keeps its number, as a service does.
        const uint id = replaces != 0 && onScreen.contains(replaces) ? replaces : ++lastId;
        onScreen.insert(id, summary);
        return id;
    }
    void CloseNotification(uint id)
    {
        onScreen.remove(id);
        closed.append(id);
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

namespace {

const QByteArray SixtyPenceThisMonth("\"01/12/2026      -      09:00:00      -      \xA3"
                                     "0.60\"\r\n");

} // namespace

class TestNotices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Gui::setUpApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("no session bus: run under dbus-run-session");
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    void init()
    {
        service.received.clear();
        service.calls.clear();
        service.onScreen.clear();
        service.closed.clear();
    }

    void eachNoticeArrivesOnceWhenDue_data()
    {
        QTest::addColumn<QTime>("start");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QStringList>("expected");
        // 4p by day: 0.60 + 0.05 + 0.16 = 0.81 after 4 minutes, 1.01 after 9.
        QTest::newRow("80 % and 100 % of a £1.00 limit")
            << QTime(10, 0) << 700
            << QStringList{
                   "Monthly limit nearly reached: This month's calls have cost £0.81 so far, 80\u00a0% of your monthly "
                   "limit of £1.00.",
                   "Monthly limit reached: This month's calls have reached your monthly limit of £1.00: £1.01 so far."};
        // 1.5p in the evening, the limit reached after 24 minutes; an hour later, a reminder.
        QTest::newRow("a call left running for an hour")
            << QTime(20, 0) << 3600 + 30
            << QStringList{
                   "Monthly limit nearly reached: This month's calls have cost £0.80 so far, 80\u00a0% of your monthly "
                   "limit of £1.00.",
                   "Monthly limit reached: This month's calls have reached your monthly limit of £1.00: £1.01 so far.",
                   "Call still running: Your call is still running: 1 hour so far, costing £0.95."};
        QTest::newRow("the standard rate ahead")
            << QTime(7, 50) << 330
            << QStringList{"Dearer rate at 08:00: The standard rate of £0.04 a minute begins at 08:00."};
    }
    void eachNoticeArrivesOnceWhenDue()
    {
        QFETCH(QTime, start);
        QFETCH(int, seconds);
        QFETCH(QStringList, expected);
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), SixtyPenceThisMonth);
        f.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=1\n");
        frmTolvane &w = f.startCall(QDate(2026, 12, 9), start.hour(), start.minute(), start.second());
        for (int i = 0; i < seconds; ++i) {
            f.run(1);
            QCoreApplication::processEvents(); // the notices go out while the meter runs on
        }
        QTRY_COMPARE_WITH_TIMEOUT(service.received, expected, LongWait);
        // Nothing is told twice in a call, and the limit not twice in a month.
        f.run(120);
        QTest::qWait(100);
        for (const QString &notice : service.received.mid(expected.size()))
            QVERIFY2(!expected.contains(notice), qPrintable(notice));
        w.session().stop();
        const qsizetype told = service.received.size();
        w.session().start();
        f.run(120);
        QTest::qWait(100);
        for (const QString &notice : service.received.mid(told))
            QVERIFY2(!expected.contains(notice) || !notice.contains(QStringLiteral("limit")), qPrintable(notice));
    }

    // The limit passed is urgent; each hour's reminder takes the place of
    // the last; and "Stop call" in a notice stops the call.
    void urgencyReplacementAndTheStopAction()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), SixtyPenceThisMonth);
        f.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=0.50\n");
        frmTolvane &w = f.startCall(QDate(2026, 12, 9), 20, 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(service.calls.size(), 1, LongWait);
        QVERIFY2(service.received[0].contains(QStringLiteral("past your monthly limit")),
                 qPrintable(service.received[0]));
        QCOMPARE(service.calls[0].urgency, 2);
        QCOMPARE(service.calls[0].actions, (QStringList{"stop-call", "Stop call"}));
        for (int i = 0; i < 2 * 3600; ++i) {
            f.run(1);
            if (i % 60 == 0)
                QCoreApplication::processEvents();
        }
        QTRY_COMPARE_WITH_TIMEOUT(service.calls.size(), 3, LongWait);
        QCOMPARE(service.calls[1].urgency, 1);
        QCOMPARE(service.calls[1].replaces, 0u);
        QCOMPARE(service.calls[2].replaces, service.onScreen.lastKey()); // the first hour's reminder
        QVERIFY(w.session().isRunning());
        QDBusMessage invoked = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                          QStringLiteral("org.freedesktop.Notifications"),
                                                          QStringLiteral("ActionInvoked"));
        QTRY_VERIFY_WITH_TIMEOUT(meterKnows(f, service.onScreen.lastKey()), LongWait);
        invoked << service.onScreen.lastKey() << QStringLiteral("stop-call");
        QVERIFY(QDBusConnection::sessionBus().send(invoked));
        QTRY_VERIFY_WITH_TIMEOUT(!w.session().isRunning(), LongWait);
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")).count('\n'), 2);
        // The call is over: none of its notices stays to offer a Stop.
        QTRY_VERIFY_WITH_TIMEOUT(service.onScreen.isEmpty(), LongWait);
    }

    // The notice before the end at a limit offers to keep going; choosing
    // it lets the call run on, and the connection is not ended.
    void keepGoingInTheNoticeBeforeTheEnd()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Tolvane.ini"),
                       "[Limits]\nMinutes=1\n[HangUp]\nAtLimit=true\nNoticeBefore=30\nCommand=/bin/false\n");
        frmTolvane &w = f.startCall(QDate(2026, 12, 9), 20, 0, 0);
        f.run(60);
        QTRY_COMPARE_WITH_TIMEOUT(service.calls.size(), 3, LongWait); // 80 %, 100 %, the end ahead
        QVERIFY2(service.received[2].contains(QStringLiteral("This month's calls have reached the limit of 1 minute "
                                                             "online: Tolvane ends the connection in 30 seconds")),
                 qPrintable(service.received[2]));
        QCOMPARE(service.calls[2].actions, (QStringList{"keep-going", "Keep going", "stop-call", "Stop call"}));
        QCOMPARE(service.calls[2].urgency, 2);
        QVERIFY(w.session().hangUpAt().isValid());
        QDBusMessage invoked = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                          QStringLiteral("org.freedesktop.Notifications"),
                                                          QStringLiteral("ActionInvoked"));
        QTRY_VERIFY_WITH_TIMEOUT(meterKnows(f, service.onScreen.lastKey()), LongWait);
        invoked << service.onScreen.lastKey() << QStringLiteral("keep-going");
        QVERIFY(QDBusConnection::sessionBus().send(invoked));
        QTRY_VERIFY_WITH_TIMEOUT(!w.session().hangUpAt().isValid(), LongWait);
        f.run(120);
        QVERIFY(w.session().isRunning());
        QCoreApplication::processEvents();
        QCOMPARE(service.calls.size(), 3); // no end, and so no failed end, told
        w.session().stop();
        QTRY_VERIFY_WITH_TIMEOUT(service.onScreen.isEmpty(), LongWait);
    }

    // Past the limit, each redial's notice stands alone while its call
    // runs, and goes when the call ends: never a stack of them, never a
    // "Stop call" for a call that is over.
    void noticesGoWhenTheirCallEnds()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), SixtyPenceThisMonth);
        f.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=0.50\n");
        frmTolvane &w = f.open();
        for (int redial = 1; redial <= 3; ++redial) {
            w.session().start();
            QTRY_COMPARE_WITH_TIMEOUT(service.calls.size(), redial, LongWait);
            QTRY_COMPARE_WITH_TIMEOUT(service.onScreen.size(), 1, LongWait);
            QCOMPARE(service.onScreen.first(), QStringLiteral("Monthly limit reached"));
            f.run(60);
            w.session().stop();
            QTRY_VERIFY_WITH_TIMEOUT(service.onScreen.isEmpty(), LongWait);
        }
        QCOMPARE(service.closed.size(), 3);
    }

    // A run killed during a call leaves its notices on screen, the urgent
    // one offering to stop a call the next start recovers: the next start
    // in the folder withdraws what it left before it sends any.
    void theNextStartWithdrawsWhatAKilledRunLeft()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), SixtyPenceThisMonth);
        f.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=0.50\n");
        f.startCall(QDate(2026, 12, 9), 20, 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(service.onScreen.size(), 1, LongWait);
        const QList<uint> left = service.onScreen.keys();
        // Listed once the service has answered with its number.
        const QString list = SingleInstance::runtimeFile(f.folder.dir(), QStringLiteral("notices"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(list), LongWait);
        f.notices.reset(); // killed: nothing of it withdraws anything
        QCOMPARE(service.onScreen.keys(), left);
        DesktopNotices next(*f.session);
        QTRY_VERIFY_WITH_TIMEOUT(service.onScreen.isEmpty(), LongWait);
        QCOMPARE(service.closed, left);
    }

    // How each kind is sent: in a call, the notices about it offer Stop and
    // go when it ends; a connection that cannot be watched is the meter's
    // matter and stays; each kind takes the place of the last of its kind.
    void howEachKindIsSent_data()
    {
        using Kind = CallNotices::Kind;
        QTest::addColumn<CallNotices::Kind>("kind");
        QTest::addColumn<bool>("inACall");
        QTest::addColumn<bool>("aboutTheCall");
        QTest::addColumn<QString>("replaces");
        QTest::addColumn<bool>("urgent");
        QTest::newRow("limit near, in a call") << Kind::LimitNear << true << true << "limit" << false;
        QTest::newRow("limit reached, in a call") << Kind::LimitReached << true << true << "limit" << true;
        QTest::newRow("limit reached, idle") << Kind::LimitReached << false << false << "limit" << true;
        QTest::newRow("an hour") << Kind::Hour << true << true << "hour" << false;
        QTest::newRow("a dearer rate") << Kind::DearerRate << true << true << "dearer" << false;
        QTest::newRow("up at the start") << Kind::ConnectionUpAtStart << true << true << "connection" << false;
        QTest::newRow("not watched, in a call") << Kind::ConnectionNotWatched << true << false << "connection" << false;
        QTest::newRow("not watched, idle") << Kind::ConnectionNotWatched << false << false << "connection" << false;
        QTest::newRow("the end at a limit ahead") << Kind::HangUpSoon << true << true << "hangup" << true;
        QTest::newRow("the end at a limit failed") << Kind::HangUpFailed << true << true << "hangup" << true;
    }
    void howEachKindIsSent()
    {
        QFETCH(CallNotices::Kind, kind);
        QFETCH(bool, inACall);
        QFETCH(bool, aboutTheCall);
        QFETCH(QString, replaces);
        QFETCH(bool, urgent);
        const NotificationsClient::Options options = DesktopNotices::optionsFor(kind, inACall);
        QCOMPARE(options.aboutTheCall, aboutTheCall);
        QCOMPARE(options.offerStop, aboutTheCall);
        QCOMPARE(options.replaces, replaces);
        QCOMPARE(options.urgency == NotificationsClient::Urgency::Critical, urgent);
    }

    // Without a service to take them, notices do not hold up the meter.
    void withoutAServiceTheMeterRunsOn()
    {
        QDBusConnection::sessionBus().unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        const auto restore = qScopeGuard(
            [] { QDBusConnection::sessionBus().registerService(QStringLiteral("org.freedesktop.Notifications")); });
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=0.10\n");
        frmTolvane &w = f.startCall(QDate(2026, 12, 9), 10, 0, 0);
        f.run(120);
        QTest::qWait(200);
        QVERIFY(service.received.isEmpty());
        QCOMPARE(w.lblCosts->text(), QStringLiteral("£0.13"));
        QVERIFY(w.session().meter().isRunning());
    }

private:
    NotificationService service;
};

QTEST_MAIN(TestNotices)
#include "tst_notices.moc"
