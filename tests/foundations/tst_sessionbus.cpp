// The session bus probe: a bus that takes connections and never answers is
// found silent wherever the bus is named (a socket by path, an abstract
// one) and where none is named but the runtime folder has one; a bus that
// answers is not.
#include "foundations/sessionbus.h"

#include "appfolder.h"

#include <QtTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A socket that listens and never accepts: connections queue, unanswered.
int silentListener(const QByteArray &name, bool abstract)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const int offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, name.constData(), size_t(name.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + name.size());
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

class TestSessionBus : public QObject
{
    Q_OBJECT

private slots:
    void aSilentBusIsFoundWhereverItIs_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("named by its path") << "path";
        QTest::newRow("named as an abstract socket") << "abstract";
        QTest::newRow("none named, the runtime folder's") << "runtime";
    }
    void aSilentBusIsFoundWhereverItIs()
    {
        QFETCH(QString, where);
        AppFolder folder;
        const QByteArray path = QFile::encodeName(folder.path(QStringLiteral("bus")));
        const QByteArray abstractName = "tolvane-test-" + QByteArray::number(::getpid());
        const int listener = silentListener(where == QLatin1String("abstract") ? abstractName : path,
                                            where == QLatin1String("abstract"));
        QVERIFY(listener >= 0);
        const QByteArray addressBefore = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
        if (where == QLatin1String("path"))
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);
        else if (where == QLatin1String("abstract"))
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:abstract=" + abstractName + ",guid=0123");
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.dir().absolutePath()));
        const SessionBus::Probe probe = SessionBus::probe(std::chrono::milliseconds(300));
        qputenv("DBUS_SESSION_BUS_ADDRESS", addressBefore);
        qputenv("XDG_RUNTIME_DIR", runtimeBefore);
        ::close(listener);
        QCOMPARE(probe, SessionBus::Probe::Silent);
    }
};

QTEST_GUILESS_MAIN(TestSessionBus)
#include "tst_sessionbus.moc"
