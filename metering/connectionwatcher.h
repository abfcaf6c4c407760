#pragma once

#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include <memory>
#include <optional>
#include <sys/types.h>

class QSocketNotifier;

// Watches one network interface, the paid connection (ppp0 for a modem
// dialled by pppd), by the kernel's own reports of its links as they
// happen (rtnetlink), so that an idle meter is never woken to look. It says
// when the interface comes up (appears up, or is brought up where it always
// exists) and when it goes down or disappears; a rename counts as the old
// name gone and the new one come. Any user may listen to these reports.
class ConnectionWatcher : public QObject
{
    Q_OBJECT

public:
    // The bytes an interface has received and sent since it came up, as
    // its own counters give them; nothing where it has none.
    struct Counters
    {
        qint64 received = 0;
        qint64 sent = 0;
        // The interface's index, which one made again under the same name
        // does not keep (0: not known).
        int index = 0;
        friend bool operator==(const Counters &, const Counters &) = default;
    };

    // One kernel report of a link: its index, its name, whether it is up
    // (IFF_UP), whether it has gone, and its counters where it gives them
    // (the report of its end does: the last word on what it carried).
    struct Link
    {
        int index = 0;
        QString name;
        bool up = false;
        bool gone = false;
        std::optional<Counters> counters = {};
        friend bool operator==(const Link &, const Link &) = default;
    };
    // The link reports in the bytes of a netlink message stream; anything
    // else, or anything cut short, is left out.
    static QList<Link> parse(QByteArrayView bytes);

    static std::optional<Counters> countersOf(const QString &interfaceName);

    // Where the reports come from: the kernel's routing socket, or in tests
    // a script of what the kernel would give.
    class Source
    {
    public:
        virtual ~Source() = default;
        // Starts listening; the descriptor to wait on for reports (or -1
        // where nothing is waited on), or -1 with errno where none can be had.
        virtual int open() = 0;
        // The next batch of reports into `buffer`: its size in bytes, or -1
        // with errno: EAGAIN where none is waiting, ENOBUFS where reports
        // came faster than they were read and some were lost.
        virtual ssize_t receive(char *buffer, size_t size) = 0;
        // The interface's state as the system says it now.
        virtual Link current(const QString &name) = 0;
    };

    explicit ConnectionWatcher(QString interfaceName, QObject *parent = nullptr,
                               std::unique_ptr<Source> source = nullptr);
    ~ConnectionWatcher() override;

    const QString &interfaceName() const { return m_name; }
    // Starts listening and reads the interface's state now. False (and
    // error() says why) where the kernel's reports cannot be had.
    bool watch();
    QString error() const { return m_error; }
    bool isUp() const { return m_up; }

    // Takes one report: the interface's state follows it.
    void take(const Link &link);
    // Reads every report waiting, in order. Where some were lost, the
    // state is read afresh once those still waiting are taken, so that it
    // ends as the interface is now whatever came and went meanwhile.
    void readReports();
    // The interface's counters as its last report gave them: once it has
    // gone (a modem's link ends with the call), what it carried.
    std::optional<Counters> lastCounters() const { return m_lastCounters; }

signals:
    void connected();
    void disconnected();

private:
    void setUp(bool up);

    QString m_name;
    std::unique_ptr<Source> m_source;
    int m_index = 0; // the interface's link, while it exists
    bool m_up = false;
    std::optional<Counters> m_lastCounters;
    QSocketNotifier *m_notifier = nullptr;
    QString m_error;
};

// What a call's link carried, from reads of its counters during the call.
// The counters only grow while the link lives: a read lower than before (a
// link taken down reports its peer's share as nothing) is no news, and the
// highest read stands. A link deleted and made again under the same name
// (another index) counts from nothing: what each carried is added up.
class CarriedBytes
{
public:
    using Counters = ConnectionWatcher::Counters;
    explicit CarriedBytes(std::optional<Counters> atStart = {}) : m_atStart(atStart), m_seen(atStart) {}
    void read(const std::optional<Counters> &now);
    // Nothing where the counters were not known at the start.
    std::optional<Counters> carried() const;

private:
    std::optional<Counters> m_atStart; // of the link as it is now
    std::optional<Counters> m_seen;    // the highest read of it
    Counters m_before;                 // what the links before it carried
};
