// The paid connection's interface as the kernel reports it: which reports
// start and stop a call, and the reports read from the kernel's bytes.
#include "metering/connectionwatcher.h"

#include <QSignalSpy>
#include <QtTest>

#include <cerrno>
#include <variant>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

using Link = ConnectionWatcher::Link;
Q_DECLARE_METATYPE(Link)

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

// A kernel of the test's own: the reports it gives, a batch a read, where
// it says that some were lost (an errno), and the state it gives as now.
class ScriptedKernel final : public ConnectionWatcher::Source
{
public:
    ScriptedKernel(QList<std::variant<QByteArray, int>> reads, Link now) : m_reads(std::move(reads)), m_now(now) {}
    int open() override
    {
        errno = 0;
        return -1; // nothing to wait on: the test reads when it likes
    }
    ssize_t receive(char *buffer, size_t size) override
    {
        if (m_reads.isEmpty()) {
            errno = EAGAIN;
            return -1;
        }
        const auto next = m_reads.takeFirst();
        if (const int *error = std::get_if<int>(&next)) {
            errno = *error;
            return -1;
        }
        const QByteArray &bytes = std::get<QByteArray>(next);
        const size_t n = std::min(size, size_t(bytes.size()));
        std::memcpy(buffer, bytes.constData(), n);
        return ssize_t(n);
    }
    Link current(const QString &) override { return m_now; }

private:
    QList<std::variant<QByteArray, int>> m_reads;
    Link m_now;
};

using Reads = QList<std::variant<QByteArray, int>>;

QByteArray up(int index)
{
    return message(RTM_NEWLINK, index, IFF_UP, "ppp0");
}
QByteArray down(int index)
{
    return message(RTM_NEWLINK, index, 0, "ppp0");
}
QByteArray gone(int index)
{
    return message(RTM_DELLINK, index, 0, "ppp0");
}

} // namespace

Q_DECLARE_METATYPE(Reads)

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

    // A report that carries the link's counters gives what it received and
    // sent: the report of a link's end is the last word on what it carried.
    void aReportsCounters()
    {
        rtnl_link_stats64 stats{};
        stats.rx_packets = 3;
        stats.tx_packets = 4;
        stats.rx_bytes = 100352;
        stats.tx_bytes = 50176;
        QByteArray attribute(RTA_SPACE(sizeof stats), '\0');
        rtattr attr{};
        attr.rta_len = RTA_LENGTH(sizeof stats);
        attr.rta_type = IFLA_STATS64;
        std::memcpy(attribute.data(), &attr, sizeof attr);
        std::memcpy(attribute.data() + RTA_LENGTH(0), &stats, sizeof stats);
        // The attribute goes after the name's, within the message.
        QByteArray bytes = message(RTM_DELLINK, 7, 0, "ppp0");
        nlmsghdr header;
        std::memcpy(&header, bytes.constData(), sizeof header);
        bytes.truncate(NLMSG_ALIGN(header.nlmsg_len));
        bytes += attribute;
        header.nlmsg_len = bytes.size();
        std::memcpy(bytes.data(), &header, sizeof header);
        const QList<Link> links = ConnectionWatcher::parse(bytes);
        QCOMPARE(links.size(), 1);
        QVERIFY(links[0].gone);
        QCOMPARE(links[0].counters, std::optional(ConnectionWatcher::Counters{100352, 50176}));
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

    // What is read from the kernel, batch by batch: every report of a batch
    // counts (a redial within one read is two calls), and where reports were
    // lost the state now is read once those still waiting are taken, so that
    // the meter ends in step with the link whatever came and went.
    void readsEveryReportAndEndsInStep_data()
    {
        QTest::addColumn<Link>("atStart");
        QTest::addColumn<Reads>("reads");
        QTest::addColumn<Link>("now"); // what the system says after the reads
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("upAtEnd");
        const Link absent{0, "ppp0", false, true};
        QTest::newRow("a redial within one read")
            << absent << Reads{up(7) + gone(7) + up(8)} << Link{8, "ppp0", true} << "+-+" << true;
        QTest::newRow("one report a read")
            << absent << Reads{up(7), down(7)} << Link{7, "ppp0", false} << "+-" << false;
        QTest::newRow("lost, ending down")
            << absent << Reads{up(7), ENOBUFS, up(7)} << Link{7, "ppp0", false} << "+-" << false;
        QTest::newRow("lost, older reports still waiting, ending up")
            << absent << Reads{ENOBUFS, up(7), down(7)} << Link{7, "ppp0", true} << "+-+" << true;
        QTest::newRow("lost, ending gone")
            << Link{7, "ppp0", true} << Reads{ENOBUFS, up(7) + down(7) + up(7)} << absent << "-+-" << false;
        QTest::newRow("lost twice, nothing changed")
            << Link{7, "ppp0", true} << Reads{ENOBUFS, ENOBUFS} << Link{7, "ppp0", true} << "" << true;
        QTest::newRow("nothing lost: the reports alone")
            << absent << Reads{up(7)} << Link{7, "ppp0", false} << "+" << true;
    }
    void readsEveryReportAndEndsInStep()
    {
        QFETCH(Link, atStart);
        QFETCH(Reads, reads);
        QFETCH(Link, now);
        QFETCH(QString, expected);
        QFETCH(bool, upAtEnd);
        auto *kernel = new ScriptedKernel({}, atStart);
        ConnectionWatcher watcher(QStringLiteral("ppp0"), nullptr, std::unique_ptr<ConnectionWatcher::Source>(kernel));
        QVERIFY(watcher.watch());
        *kernel = ScriptedKernel(reads, now);
        QString seen;
        connect(&watcher, &ConnectionWatcher::connected, this, [&] { seen += u'+'; });
        connect(&watcher, &ConnectionWatcher::disconnected, this, [&] { seen += u'-'; });
        watcher.readReports();
        QCOMPARE(seen, expected);
        QCOMPARE(watcher.isUp(), upAtEnd);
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

    // What a call's link carried, from the reads of its counters during
    // the call: [received, sent, index] each, the first at the start.
    void whatTheLinkCarried_data()
    {
        using Reads = QList<ConnectionWatcher::Counters>;
        QTest::addColumn<Reads>("reads");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("sent");
        // The counters differ at the start, as on a link redialled.
        QTest::newRow("each from its own counter")
            << Reads{{5000, 70, 4}, {9000, 1470, 4}} << qint64(4000) << qint64(1400);
        QTest::newRow("a lower read is no news")
            << Reads{{100, 100, 4}, {900, 700, 4}, {0, 700, 4}} << qint64(800) << qint64(600);
        QTest::newRow("the link made again: both added")
            << Reads{{100, 200, 4}, {1100, 1200, 4}, {0, 0, 7}, {50, 280000, 7}} << qint64(1050) << qint64(281000);
        QTest::newRow("made again twice")
            << Reads{{0, 0, 4}, {10, 20, 4}, {5, 5, 7}, {1, 2, 9}, {3, 4, 9}} << qint64(18) << qint64(29);
        QTest::newRow("no index known: the highest read")
            << Reads{{100, 200, 0}, {50, 250, 0}} << qint64(0) << qint64(50);
    }
    void whatTheLinkCarried()
    {
        QFETCH(QList<ConnectionWatcher::Counters>, reads);
        QFETCH(qint64, received);
        QFETCH(qint64, sent);
        CarriedBytes carried(reads.first());
        for (const ConnectionWatcher::Counters &read : reads.sliced(1))
            carried.read(read);
        const std::optional<ConnectionWatcher::Counters> total = carried.carried();
        QVERIFY(total);
        QCOMPARE(total->received, received);
        QCOMPARE(total->sent, sent);
        QVERIFY(!CarriedBytes().carried());
    }
};

QTEST_GUILESS_MAIN(TestConnectionWatcher)
#include "tst_connectionwatcher.moc"
