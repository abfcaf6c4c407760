// The meter on the session bus (org.tolvane.Tolvane.Meter1), on a private
// bus of the test's own (run under dbus-run-session): what it says idle,
// during a call and after Stop; Start and Stop from the bus as the buttons;
// PropertiesChanged once a charged minute, never once a second; and the
// interface as its XML in the repository says.
#include "app/faces/meterservice.h"
#include "calllog/calldetails.h"
#include "foundations/ui.h"
#include "mainwindowfixture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QPushButton>
#include <QSignalSpy>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// What an interface offers, from its introspection XML: each property with
// its type and access, each method with its arguments; comments left out.
QStringList members(const QString &xml, const QString &interface)
{
    QStringList found;
    QXmlStreamReader reader(xml);
    bool inside = false;
    QString method;
    while (!reader.atEnd()) {
        reader.readNext();
        const QXmlStreamAttributes a = reader.attributes();
        if (reader.isStartElement() && reader.name() == QLatin1String("interface"))
            inside = a.value(QLatin1String("name")) == interface;
        else if (reader.isEndElement() && reader.name() == QLatin1String("interface"))
            inside = false;
        else if (inside && reader.isStartElement() && reader.name() == QLatin1String("property"))
            found << QStringLiteral("property %1 %2 %3")
                         .arg(a.value(QLatin1String("name")), a.value(QLatin1String("type")),
                              a.value(QLatin1String("access")));
        else if (inside && reader.isStartElement() && reader.name() == QLatin1String("method"))
            found << QStringLiteral("method ") + (method = a.value(QLatin1String("name")).toString());
        else if (inside && reader.isStartElement() && reader.name() == QLatin1String("arg"))
            found << QStringLiteral("arg %1 %2 %3")
                         .arg(method, a.value(QLatin1String("type")), a.value(QLatin1String("direction")));
    }
    found.sort();
    return found;
}

} // namespace

class TestMeterService : public QObject
{
    Q_OBJECT

    // A second connection, as a panel or a script has: its calls go through the bus.
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    QList<QVariantMap> changes;

    QVariantMap all()
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(MeterBus::Service, MeterBus::Path,
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        call << MeterBus::Interface;
        const QDBusMessage reply = client.call(call, QDBus::BlockWithGui, LongWait);
        return reply.arguments().isEmpty() ? QVariantMap() : qdbus_cast<QVariantMap>(reply.arguments().first());
    }
    // Published, and its name given by the bus.
    static bool offered(MeterService &service)
    {
        QSignalSpy published(&service, &MeterService::published);
        return service.publish() && published.wait(LongWait);
    }
    void call(const QString &method)
    {
        client.call(QDBusMessage::createMethodCall(MeterBus::Service, MeterBus::Path, MeterBus::Interface, method),
                    QDBus::BlockWithGui, LongWait);
    }

private slots:
    void initTestCase()
    {
        Gui::setUpApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        if (!QDBusConnection::sessionBus().isConnected() || !client.isConnected())
            QSKIP("no session bus: run under dbus-run-session");
        QVERIFY(client.connect(MeterBus::Service, MeterBus::Path, QStringLiteral("org.freedesktop.DBus.Properties"),
                               QStringLiteral("PropertiesChanged"), this,
                               SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    }
    void init() { changes.clear(); }

    // Idle, during a call, after Stop: what a panel reads.
    void whatItSays()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), logLine("01/12/2026", "09:00:00", "0.60"));
        f.folder.write(QStringLiteral("Tolvane.ini"), "[General]\nMonthlyLimit=25\n");
        frmTolvane &w = f.open();
        MeterService service(w.session());
        QVERIFY(offered(service));
        QVariantMap p = all();
        QCOMPARE(p.value("Running").toBool(), false);
        QCOMPARE(p.value("Started").toString(), QString());
        // No call yet: no cost, though a call would begin at £0.05.
        QCOMPARE(p.value("Cost").toString(), QString());
        QCOMPARE(p.value("CostShown").toString(), QString());
        QCOMPARE(p.value("MonthSpent").toString(), QStringLiteral("0.6"));
        QCOMPARE(p.value("MonthlyLimit").toString(), QStringLiteral("25"));
        QCOMPARE(p.value("RateInForce").toString(), QStringLiteral("0.04"));
        QCOMPARE(p.value("WaitingFor").toString(), QString());
        QCOMPARE(p.value("Folder").toString(), f.folder.dir().absolutePath());
        // The logged call has no whole record: its length is not known.
        QCOMPARE(p.value("SecondsOnlineThisMonth").toLongLong(), 0);
        QCOMPARE(p.value("BytesReceived").toLongLong(), -1);

        call(QStringLiteral("Start")); // as the Start button
        QVERIFY(w.session().isRunning());
        QVERIFY(!w.cmdStart->isEnabled());
        f.run(120);
        p = all();
        QCOMPARE(p.value("Running").toBool(), true);
        QCOMPARE(p.value("Started").toString(), QStringLiteral("2026-12-09T10:00:00+00:00"));
        QCOMPARE(p.value("Cost").toString(), QStringLiteral("0.13"));
        QCOMPARE(p.value("CostShown").toString(), QStringLiteral("£0.13"));
        QCOMPARE(p.value("MinutesCharged").toUInt(), 2u);
        QCOMPARE(p.value("MonthSpent").toString(), QStringLiteral("0.73"));
        QCOMPARE(p.value("SecondsOnlineThisMonth").toLongLong(), 120);
        QCOMPARE(p.value("BytesSent").toLongLong(), -1); // no connection watched
        // Two minutes paid: the third is paid at its end, at the day rate.
        QCOMPARE(p.value("NextUnitAt").toString(), QStringLiteral("2026-12-09T10:03:00+00:00"));
        QCOMPARE(p.value("NextUnitCost").toString(), QStringLiteral("0.04"));

        call(QStringLiteral("Stop"));
        QVERIFY(!w.session().isRunning());
        QCOMPARE(f.folder.read(QStringLiteral("Calls.log")).count('\n'), 2);
        p = all();
        QCOMPARE(p.value("Running").toBool(), false);
        QCOMPARE(p.value("Started").toString(), QString());
        QCOMPARE(p.value("NextUnitAt").toString(), QString());
        QCOMPARE(p.value("CostShown").toString(), QStringLiteral("£0.13"));
        QCOMPARE(p.value("MonthSpent").toString(), QStringLiteral("0.73"));
        QCOMPARE(p.value("SecondsOnlineThisMonth").toLongLong(), 120); // from its record, now logged
        // Its record says the bus started and stopped it.
        const QList<CallDetails> details = detailsKept(f.folder.dir());
        QCOMPARE(details.size(), 1);
        QCOMPARE(details[0].startedBy, QStringLiteral("d-bus"));
        QCOMPARE(details[0].endedBy, QStringLiteral("d-bus"));
    }

    // The prepaid balance: empty where none was recorded; the running call
    // taken from it once a charged minute; a top-up told at once.
    void thePrepaidBalance()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        MeterService service(w.session());
        QVERIFY(offered(service));
        QVariantMap p = all();
        QCOMPARE(p.value("BalanceLeft").toString(), QString());
        QCOMPARE(p.value("BalanceNextExpiry").toString(), QString());
        f.folder.write(QStringLiteral("TopUps.txt"), "added=2026-12-01T10:00:00+00:00 amount=5 expires=2027-01-31\r\n"
                                                     "added=2026-12-02T10:00:00+00:00 amount=10\r\n");
        p = all();
        QCOMPARE(p.value("BalanceLeft").toString(), QStringLiteral("15"));
        QCOMPARE(p.value("BalanceNextExpiry").toString(), QStringLiteral("2027-01-31"));
        QCOMPARE(p.value("BalanceExpiring").toString(), QStringLiteral("5"));
        call(QStringLiteral("Start"));
        f.run(120);
        QCOMPARE(all().value("BalanceLeft").toString(), QStringLiteral("14.87"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !changes.isEmpty() && changes.last().value("BalanceLeft").toString() == QStringLiteral("14.87"), LongWait);
        QCOMPARE(changes.last().value("BalanceExpiring").toString(), QStringLiteral("4.87"));
        changes.clear();
        QVERIFY(w.session().addTopUp(pounds("20"), QDate()).ok);
        QTRY_VERIFY_WITH_TIMEOUT(!changes.isEmpty(), LongWait);
        QCOMPARE(changes.last().value("BalanceLeft").toString(), QStringLiteral("34.87"));
        call(QStringLiteral("Stop"));
        QCOMPARE(all().value("BalanceLeft").toString(), QStringLiteral("34.87"));
    }

    // The month's spend follows the clock into the next month, idle or in
    // a call: a call counts in the month it started in.
    void theMonthTurns()
    {
        MainWindowFixture f;
        f.folder.write(QStringLiteral("Calls.log"), logLine("30/11/2026", "09:00:00", "0.60"));
        f.clock.set(QDate(2026, 11, 30), 23, 58, 0);
        frmTolvane &w = f.open();
        MeterService service(w.session());
        QVERIFY(offered(service));
        QCOMPARE(all().value("MonthSpent").toString(), QStringLiteral("0.6"));
        f.run(180); // idle past midnight
        QCOMPARE(all().value("MonthSpent").toString(), QStringLiteral("0"));

        // A call across midnight counts in the month it started, with
        // that month's calls, until it is logged there.
        f.folder.write(QStringLiteral("Calls.log"),
                       logLine("30/11/2026", "09:00:00", "0.60") + logLine("15/12/2026", "09:00:00", "0.60"));
        f.clock.set(QDate(2026, 12, 31), 23, 59, 0);
        f.start();
        f.run(120);
        QVariantMap p = all();
        QCOMPARE(p.value("MonthSpent").toString(),
                 exactPounds(*Money::fromTenThousandths(6000).plus(pounds(qPrintable(p.value("Cost").toString())))));
        QVERIFY(p.value("Cost").toString() != QStringLiteral("0"));
        w.session().stop();
        QCOMPARE(all().value("MonthSpent").toString(), QStringLiteral("0"));
    }

    // The month's figures are told again a second after the next bill
    // month begins, and not before; a turn more than a day away is asked
    // about again in a day.
    void whenTheMonthTurns_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("firstDay");
        QTest::addColumn<int>("seconds");
        const QTimeZone london("Europe/London");
        QTest::newRow("the last day, an hour before")
            << QDateTime(QDate(2026, 11, 30), QTime(23, 0), london) << 1 << 3601;
        QTest::newRow("the last day, at its start")
            << QDateTime(QDate(2026, 11, 30), QTime(0, 0), london) << 1 << 24 * 3600;
        QTest::newRow("a bill from the 15th") << QDateTime(QDate(2026, 12, 14), QTime(23, 59), london) << 15 << 61;
        QTest::newRow("the first day, a moment in")
            << QDateTime(QDate(2026, 12, 1), QTime(0, 0, 1), london) << 1 << 24 * 3600;
        QTest::newRow("across the clocks going back")
            << QDateTime(QDate(2026, 10, 31), QTime(23, 0), london) << 1 << 3601;
    }
    void whenTheMonthTurns()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, firstDay);
        QFETCH(int, seconds);
        QCOMPARE(MeterService::untilMonthTurn(now, firstDay), seconds * 1000);
    }

    // A rate of a fraction of a penny: the cost exact, and as shown.
    void anExactCost()
    {
        MainWindowFixture f("0.015\r\n0.015\r\n0.015\r\n");
        frmTolvane &w = f.open();
        MeterService service(w.session());
        QVERIFY(offered(service));
        f.start();
        f.run(60);
        const QVariantMap p = all();
        QCOMPARE(p.value("Cost").toString(), QStringLiteral("0.065"));
        QCOMPARE(p.value("CostShown").toString(), QStringLiteral("£0.07"));
    }

    // Watching costs the meter nothing more: with the window in sight (a
    // tick each second) the properties change once a charged minute.
    void changesOnceAMinuteNeverOnceASecond()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        w.show();
        MeterService service(w.session());
        QVERIFY(offered(service));
        f.start();
        QTRY_VERIFY_WITH_TIMEOUT(changes.size() >= 1, LongWait); // Start
        QCOMPARE(changes.size(), 1);
        QVERIFY(changes[0].value("Running").toBool());
        for (int second = 0; second < 180; ++second) {
            f.run(1);
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY_WITH_TIMEOUT(changes.size() >= 4, LongWait);
        QTest::qWait(200);
        QCOMPARE(changes.size(), 4);
        QCOMPARE(changes[3].value("CostShown").toString(), QStringLiteral("£0.17"));
        QCOMPARE(changes[3].value("MinutesCharged").toUInt(), 3u);
        QVERIFY(!changes[3].contains("Running"));
        // Idle and in sight, the clock ticks on: nothing changes on the bus.
        w.session().stop();
        QTRY_VERIFY_WITH_TIMEOUT(changes.size() >= 5, LongWait);
        f.run(120);
        QTest::qWait(200);
        QCOMPARE(changes.size(), 5);
    }

    // The interface the program offers is the one its XML describes.
    void theInterfaceIsItsXml()
    {
        MainWindowFixture f;
        frmTolvane &w = f.open();
        MeterService service(w.session());
        QVERIFY(offered(service));
        const QDBusMessage reply =
            client.call(QDBusMessage::createMethodCall(MeterBus::Service, MeterBus::Path,
                                                       QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                       QStringLiteral("Introspect")),
                        QDBus::BlockWithGui, LongWait);
        QFile file(QStringLiteral(TOLVANE_SOURCE_DIR "/resources/org.tolvane.Tolvane.Meter1.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList written = members(QString::fromUtf8(file.readAll()), MeterBus::Interface);
        QVERIFY(!written.isEmpty());
        QCOMPARE(members(reply.arguments().value(0).toString(), MeterBus::Interface), written);
    }

    // Another meter (of another folder) owns the name: this one is not
    // offered, and says so once the bus has answered.
    void oneMeterOnTheBus()
    {
        QDBusConnection::sessionBus().unregisterService(MeterBus::Service); // the earlier tests' meters'
        QVERIFY(client.registerService(MeterBus::Service));
        MainWindowFixture f;
        MeterService service(f.open().session());
        QSignalSpy refused(&service, &MeterService::notPublished);
        QVERIFY(service.publish());
        QVERIFY(refused.wait(LongWait));
        QVERIFY2(service.whyNotPublished().contains(QStringLiteral("already has the name org.tolvane.Tolvane")),
                 qPrintable(service.whyNotPublished()));
        QCOMPARE(refused.first().first().toString(), service.whyNotPublished());
        QVERIFY(client.unregisterService(MeterBus::Service));
    }

public slots:
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        if (interface == MeterBus::Interface)
            changes.append(changed);
    }
};

QTEST_MAIN(TestMeterService)
#include "tst_meterservice.moc"
