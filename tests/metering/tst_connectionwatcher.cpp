// The paid connection's interface as the kernel reports it: which reports
// start and stop a call, and the reports read from the kernel's bytes.
#include "metering/connectionwatcher.h"

#include <QSignalSpy>
#include <QtTest>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

using Link = ConnectionWatcher::Link;

namespace {

// One netlink message as the kernel writes it: a header, the link's
// information and its name as an attribute.
QByteArray message(int type, int index, unsigned flags, const QByteArray &name)
{
    QByteArray attribute(RTA_SPACE(name.size() + 1), '\0');
    rtattr attr{};
    attr.rta_len = RTA_LENGTH(name.size() + 1);
    attr.rta_type = IFLA_IFNAME;
    std::memcpy(attribute.data(), &attr, sizeof attr);
    std::memcpy(attribute.data() + RTA_LENGTH(0), name.constData(), name.size());
    ifinfomsg info{};
    info.ifi_index = index;
    info.ifi_flags = flags;
    QByteArray body(NLMSG_ALIGN(sizeof info), '\0');
    std::memcpy(body.data(), &info, sizeof info);
    body += attribute;
    nlmsghdr header{};
    header.nlmsg_len = NLMSG_LENGTH(body.size());
    header.nlmsg_type = type;
    QByteArray bytes(NLMSG_HDRLEN, '\0');
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes + body + QByteArray(NLMSG_ALIGN(header.nlmsg_len) - header.nlmsg_len, '\0');
}

} // namespace

class TestConnectionWatcher : public QObject
{
    Q_OBJECT

private slots:
    void reportsStartAndStopTheCall_data()
    {
        QTest::addColumn<bool>("upAtStart");
        QTest::addColumn<QList<Link>>("reports");
        QTest::addColumn<QString>("expected"); // + connected, - disconnected
        QTest::newRow("appears up, then goes")
            << false << QList<Link>{{7, "ppp0", true, false}, {7, "ppp0", false, true}} << "+-";
        QTest::newRow("appears down, comes up, goes down, is deleted") << false
                                                                       << QList<Link>{{7, "ppp0", false, false},
                                                                                      {7, "ppp0", true, false},
                                                                                      {7, "ppp0", false, false},
                                                                                      {7, "ppp0", false, true}}
                                                                       << "+-";
        QTest::newRow("up already at the start, then down") << true << QList<Link>{{7, "ppp0", false, false}} << "-";
        QTest::newRow("the same state told twice")
            << false << QList<Link>{{7, "ppp0", true, false}, {7, "ppp0", true, false}} << "+";
        QTest::newRow("another interface")
            << false << QList<Link>{{3, "eth0", true, false}, {3, "eth0", false, true}} << "";
        QTest::newRow("another interface gone while ours is up") << true << QList<Link>{{3, "eth0", false, true}} << "";
        QTest::newRow("renamed away while up") << true << QList<Link>{{7, "ppp1", true, false}} << "-";
        QTest::newRow("renamed to ours, up") << false << QList<Link>{{9, "ppp0", true, false}} << "+";
        QTest::newRow("a redial: down and up again is two calls") << false
                                                                  << QList<Link>{{7, "ppp0", true, false},
                                                                                 {7, "ppp0", false, true},
                                                                                 {8, "ppp0", true, false},
                                                                                 {8, "ppp0", false, true}}
                                                                  << "+-+-";
    }
    void reportsStartAndStopTheCall()
    {
        QFETCH(bool, upAtStart);
        QFETCH(QList<Link>, reports);
        QFETCH(QString, expected);
        ConnectionWatcher watcher(QStringLiteral("ppp0"));
        if (upAtStart)
            watcher.take({7, "ppp0", true, false});
        QString seen;
        connect(&watcher, &ConnectionWatcher::connected, this, [&] { seen += u'+'; });
        connect(&watcher, &ConnectionWatcher::disconnected, this, [&] { seen += u'-'; });
        for (const Link &link : reports)
            watcher.take(link);
        QCOMPARE(seen, expected);
    }

    void readsTheKernelsReports()
    {
        const QByteArray bytes = message(RTM_NEWLINK, 7, IFF_UP | IFF_RUNNING, "ppp0")
                                 + message(RTM_NEWADDR, 7, 0, "not a link") + message(RTM_DELLINK, 7, 0, "ppp0")
                                 + message(RTM_NEWLINK, 3, 0, "a-long-name");
        QCOMPARE(ConnectionWatcher::parse(bytes),
                 (QList<Link>{{7, "ppp0", true, false}, {7, "ppp0", false, true}, {3, "a-long-name", false, false}}));
    }

    // Bytes cut short or made up are never read past their end.
    void damagedReportsAreLeftOut_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray whole = message(RTM_NEWLINK, 7, IFF_UP, "ppp0");
        QTest::newRow("cut in the name") << whole.first(whole.size() - 6);
        QTest::newRow("cut in the header") << whole.first(8);
        QByteArray longer = whole;
        longer[0] = char(0xff);
        QTest::newRow("a length past the end") << longer;
        QByteArray noName = whole;
        noName[NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ifinfomsg)) + 2] = char(IFLA_MTU);
        QTest::newRow("no name") << noName;
        QTest::newRow("nothing") << QByteArray();
    }
    void damagedReportsAreLeftOut()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(ConnectionWatcher::parse(bytes).isEmpty());
    }

    // The loopback interface exists everywhere, up: a watcher of it starts up.
    void readsTheStateAtTheStart()
    {
        ConnectionWatcher loopback(QStringLiteral("lo"));
        if (!loopback.watch())
            QSKIP(qPrintable(QStringLiteral("no link reports here: ") + loopback.error()));
        QVERIFY(loopback.isUp());
        ConnectionWatcher none(QStringLiteral("tolvane-none"));
        QVERIFY(none.watch());
        QVERIFY(!none.isUp());
    }
};

QTEST_GUILESS_MAIN(TestConnectionWatcher)
#include "tst_connectionwatcher.moc"
