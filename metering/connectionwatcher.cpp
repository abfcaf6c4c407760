/*
 * Follows one network interface through netlink reports and turns them into connected() and
 * disconnected(), and works out the bytes a call carried. watch() opens the source and reads the
 * starting state; after that the notifier calls readReports(), which passes raw bytes to parse()
 * and each resulting link to take(). take() holds the name and index rules and leaves the signals
 * to setUp(). m_index ties later reports to the link last seen under the watched name, and is 0
 * while there is none. CarriedBytes stands apart and works on counter readings handed to it.
 */
#include "metering/connectionwatcher.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

std::optional<ConnectionWatcher::Counters> ConnectionWatcher::countersOf(const QString &interfaceName)
{
    if (interfaceName.isEmpty())
        return std::nullopt;
    // /proc/net/dev is the reader's own network's, as the links watched
    // are (sysfs may be another's, mounted before the network was made).
    QFile file(QStringLiteral("/proc/net/dev"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray wanted = interfaceName.toLocal8Bit();
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The counters hold no colon, so the last one is the divider even where the name has a
        // colon of its own. The heading lines have none and are passed over.
        const qsizetype colon = line.lastIndexOf(':');
        if (colon < 0 || line.first(colon).trimmed() != wanted)
            continue;
        // received: bytes packets errs drop fifo frame compressed multicast; sent: bytes ...
        const QList<QByteArray> fields = line.sliced(colon + 1).simplified().split(' ');
        bool received = false, sent = false;
        // For "ppp0: 1500 10 0 0 0 0 0 0 900 8 ..." field 0 gives 1500 received and field 8 gives
        // 900 sent. A line too short yields an empty field, which fails to convert and so gives no
        // counters at all. The index is 0 if the link has gone since the file was read.
        const Counters counters{fields.value(0).toLongLong(&received), fields.value(8).toLongLong(&sent),
                                int(::if_nametoindex(wanted.constData()))};
        if (!received || !sent)
            return std::nullopt;
        return counters;
    }
    return std::nullopt;
}

QList<ConnectionWatcher::Link> ConnectionWatcher::parse(QByteArrayView bytes)
{
    QList<Link> links;
    qsizetype at = 0;
    // The arithmetic is signed on purpose: the aligned step at the end may carry `at` past the
    // last byte, and the negative remainder then ends the loop.
    while (bytes.size() - at >= qsizetype(sizeof(nlmsghdr))) {
        nlmsghdr header;
        // Headers are copied out rather than cast in place, since the view promises no alignment.
        std::memcpy(&header, bytes.data() + at, sizeof header);
        // The length is the message's own claim. One below the header's size could keep the loop
        // from advancing, and one beyond the remaining bytes would read outside the view, so
        // either ends the parse with the links found so far.
        const qsizetype length = qsizetype(header.nlmsg_len);
        if (length < qsizetype(sizeof header) || length > bytes.size() - at)
            break;
        if ((header.nlmsg_type == RTM_NEWLINK || header.nlmsg_type == RTM_DELLINK)
            && length >= qsizetype(NLMSG_LENGTH(sizeof(ifinfomsg)))) {
            ifinfomsg info;
            std::memcpy(&info, bytes.data() + at + NLMSG_HDRLEN, sizeof info);
            Link link{info.ifi_index, {}, (info.ifi_flags & IFF_UP) != 0, header.nlmsg_type == RTM_DELLINK, {}};
            // The attributes follow; those wanted are the name and the counters.
            qsizetype attribute = at + qsizetype(NLMSG_LENGTH(NLMSG_ALIGN(sizeof(ifinfomsg))));
            while (at + length - attribute >= qsizetype(sizeof(rtattr))) {
                rtattr attr;
                std::memcpy(&attr, bytes.data() + attribute, sizeof attr);
                if (attr.rta_len < sizeof attr || qsizetype(attr.rta_len) > at + length - attribute)
                    break;
                if (attr.rta_type == IFLA_IFNAME) {
                    // The name normally ends in a zero byte: "ppp0" has rta_len 9, 4 for the
                    // header and 5 for the text, and is cut at position 4. The next attribute then
                    // starts 12 bytes on, because lengths are rounded up to 4.
                    const QByteArrayView name = bytes.sliced(attribute + RTA_LENGTH(0), attr.rta_len - RTA_LENGTH(0));
                    const qsizetype end = name.indexOf('\0');
                    link.name = QString::fromLocal8Bit(end < 0 ? name : name.first(end));
                } else if (attr.rta_type == IFLA_STATS64 && attr.rta_len >= RTA_LENGTH(sizeof(rtnl_link_stats64))) {
                    rtnl_link_stats64 stats;
                    // The attribute may be longer than this structure, as kernels add fields at
                    // its end; only the part known here is copied.
                    std::memcpy(&stats, bytes.data() + attribute + RTA_LENGTH(0), sizeof stats);
                    link.counters = Counters{qint64(stats.rx_bytes), qint64(stats.tx_bytes)};
                }
                attribute += RTA_ALIGN(attr.rta_len);
            }
            // A report without a name is dropped, because take() would see a known index under a
            // different name and treat it as a rename.
            if (!link.name.isEmpty())
                links.append(link);
        }
        at += NLMSG_ALIGN(length);
    }
    return links;
}

namespace {

// The kernel's own reports of its links, on a routing socket (rtnetlink)
// any user may listen on.
class Kernel final : public ConnectionWatcher::Source
{
public:
    ~Kernel() override
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    int open() override
    {
        // Non-blocking, because readReports() reads until nothing is waiting and would otherwise
        // hang on its last call.
        m_socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        if (m_socket < 0)
            return -1;
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = RTMGRP_LINK;
        // On failure the socket stays in m_socket for the destructor to close, and errno is left
        // for watch() to report.
        if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return -1;
        return m_socket;
    }
    ssize_t receive(char *buffer, size_t size) override { return ::recv(m_socket, buffer, size, 0); }
    ConnectionWatcher::Link current(const QString &name) override
    {
        const QByteArray bytes = name.toLocal8Bit();
        const unsigned index = ::if_nametoindex(bytes.constData());
        if (index == 0)
            return {0, name, false, true, {}};
        ifreq request{};
        // The request was zeroed and one byte is held back, so the name stays terminated even when
        // it is cut.
        std::strncpy(request.ifr_name, bytes.constData(), IFNAMSIZ - 1);
        const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // If the flags cannot be read, the link is given as present but down.
        const bool read = probe >= 0 && ::ioctl(probe, SIOCGIFFLAGS, &request) == 0;
        if (probe >= 0)
            ::close(probe);
        return {int(index), name, read && (request.ifr_flags & IFF_UP), false, {}};
    }

private:
    int m_socket = -1;
};

} // namespace

ConnectionWatcher::ConnectionWatcher(QString interfaceName, QObject *parent, std::unique_ptr<Source> source)
    : QObject(parent), m_name(std::move(interfaceName)),
      m_source(source ? std::move(source) : std::make_unique<Kernel>())
{
}

ConnectionWatcher::~ConnectionWatcher()
{
    // Deleted by hand so that it goes before m_source closes the descriptor it waits on; as a
    // child object it would outlive the source.
    delete m_notifier;
}

bool ConnectionWatcher::watch()
{
    // Cleared first because -1 has two meanings: with errno set, listening failed; with errno
    // still 0, the source simply has nothing to wait on and watching goes ahead without a
    // notifier.
    errno = 0;
    const int socket = m_source->open();
    if (socket < 0 && errno != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (socket >= 0) {
        m_notifier = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ConnectionWatcher::readReports);
    }
    // The state now, read after listening began so that no change is missed between.
    const Link now = m_source->current(m_name);
    // Set directly, not through setUp(), so no signal tells of the starting state; the caller asks
    // isUp() after watch().
    m_index = now.index;
    m_up = now.up;
    return true;
}

void ConnectionWatcher::readReports()
{
    char buffer[16384];
    bool lost = false;
    for (;;) {
        const ssize_t got = m_source->receive(buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Reports that came while the socket's buffer was full are lost to
        // it; those still waiting are older than the state now, and are
        // taken first, in order.
        if (got < 0 && errno == ENOBUFS) {
            lost = true;
            continue;
        }
        if (got <= 0)
            break;
        for (const Link &link : parse(QByteArrayView(buffer, got)))
            take(link);
    }
    if (!lost)
        return;
    const Link now = m_source->current(m_name);
    // A missing link comes back with index 0, which take() would not match to ours. The report is
    // therefore made out under the index last known, so that the disconnection is noticed.
    if (now.gone && m_index != 0)
        take({m_index, m_name, false, true});
    else
        take(now);
}

void ConnectionWatcher::take(const Link &link)
{
    // Counters are stored before the state changes, so that a slot on disconnected() already finds
    // the final figures in lastCounters(). The index is matched too, which keeps the figures of a
    // link reported under a new name.
    if (link.counters && (link.name == m_name || (link.index == m_index && m_index != 0))) {
        m_lastCounters = link.counters;
        m_lastCounters->index = link.index;
    }
    if (link.name == m_name && !link.gone) {
        m_index = link.index;
        return setUp(link.up);
    }
    // Our link gone, or renamed to something else.
    if (link.index == m_index && m_index != 0 && (link.gone || link.name != m_name)) {
        // With ppp0 known as index 5, a report of index 5 named ppp1 ends up here. Clearing the
        // index makes later reports of that link no concern of ours.
        m_index = 0;
        setUp(false);
    }
}

void ConnectionWatcher::setUp(bool up)
{
    // The kernel reports a link for many reasons besides going up or down; repeats of the same
    // state must not signal again.
    if (up == m_up)
        return;
    m_up = up;
    if (up)
        emit connected();
    else
        emit disconnected();
}

void CarriedBytes::read(const std::optional<Counters> &now)
{
    if (!now || !m_seen)
        return;
    if (now->index != 0 && m_seen->index != 0 && now->index != m_seen->index) {
        // Taken before the start and highest reads are replaced, since carried() needs the old
        // link's. Start 1000, highest 1500, then 200 under a new index: 500 is set aside, the
        // start becomes 0, and carried() gives 700.
        m_before = *carried();
        m_atStart = Counters{0, 0, now->index};
        m_seen = now;
        return;
    }
    // Each direction keeps its own highest value, so a drop in one does not hold back the other.
    m_seen->received = std::max(m_seen->received, now->received);
    m_seen->sent = std::max(m_seen->sent, now->sent);
    // A start read without an index takes the first one known, so that a later change of link can
    // be told.
    if (m_seen->index == 0)
        m_seen->index = now->index;
}

std::optional<ConnectionWatcher::Counters> CarriedBytes::carried() const
{
    if (!m_seen || !m_atStart)
        return std::nullopt;
    return Counters{m_before.received + m_seen->received - m_atStart->received,
                    m_before.sent + m_seen->sent - m_atStart->sent};
}
