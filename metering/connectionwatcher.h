#pragma once

#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>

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
    // One kernel report of a link: its index, its name, whether it is up
    // (IFF_UP) and whether it has gone.
    struct Link
    {
        int index = 0;
        QString name;
        bool up = false;
        bool gone = false;
        friend bool operator==(const Link &, const Link &) = default;
    };
    // The link reports in the bytes of a netlink message stream; anything
    // else, or anything cut short, is left out.
    static QList<Link> parse(QByteArrayView bytes);

    explicit ConnectionWatcher(QString interfaceName, QObject *parent = nullptr);
    ~ConnectionWatcher() override;

    const QString &interfaceName() const { return m_name; }
    // Starts listening and reads the interface's state now. False (and
    // error() says why) where the kernel's reports cannot be had.
    bool watch();
    QString error() const { return m_error; }
    bool isUp() const { return m_up; }

    // Takes one report: the interface's state follows it.
    void take(const Link &link);

signals:
    void connected();
    void disconnected();

private:
    Link current() const; // as the system says now
    void readReports();
    void setUp(bool up);

    QString m_name;
    int m_index = 0; // the interface's link, while it exists
    bool m_up = false;
    int m_socket = -1;
    QSocketNotifier *m_notifier = nullptr;
    QString m_error;
};
