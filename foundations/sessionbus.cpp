#include "foundations/sessionbus.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>

#include <optional>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace SessionBus {

namespace {

// How long a bus may take to greet: far more than a live one ever needs.
constexpr std::chrono::milliseconds Limit(2000);

// An address no connection can be made to, whatever the machine has.
constexpr char RefusingAddress[] = "unix:path=/dev/null";

struct Socket
{
    QByteArray path;
    bool abstract = false;
};

// The first local socket among the addresses ("unix:path=…" or
// "unix:abstract=…", values escaped with %XX), if the first address is one.
std::optional<Socket> localSocket(const QByteArray &addresses)
{
    const QByteArray first = addresses.split(';').value(0);
    if (!first.startsWith("unix:"))
        return std::nullopt;
    for (const QByteArray &pair : first.mid(5).split(',')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = pair.left(equals);
        if (equals > 0 && (key == "path" || key == "abstract"))
            return Socket{QByteArray::fromPercentEncoding(pair.mid(equals + 1)), key == "abstract"};
    }
    return std::nullopt;
}

bool greets(const Socket &bus, std::chrono::milliseconds limit)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const qsizetype offset = bus.abstract ? 1 : 0;
    if (bus.path.isEmpty() || bus.path.size() + offset >= qsizetype(sizeof address.sun_path))
        return true; // not one this can reach: left to the bus library
    std::memcpy(address.sun_path + offset, bus.path.constData(), size_t(bus.path.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + bus.path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return true;
    bool answered = false;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0) {
        // The greeting every bus must answer: a nul byte, then a request
        // to be known by this process's user id, spelled in hex digits.
        const QByteArray hello =
            QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
        if (::send(fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) == hello.size()) {
            pollfd waiting{fd, POLLIN, 0};
            int ready;
            do
                ready = ::poll(&waiting, 1, int(limit.count()));
            while (ready < 0 && errno == EINTR);
            char reply[64];
            answered = ready > 0 && ::recv(fd, reply, sizeof reply, 0) > 0;
        }
    } else {
        // Nothing listens there: the bus library finds that out at once.
        // A listener whose queue of connections is full does not answer.
        answered = errno != EAGAIN;
    }
    ::close(fd);
    return answered;
}

} // namespace

Probe probe(std::chrono::milliseconds limit)
{
    QByteArray addresses = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (addresses.isEmpty() && qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        addresses = "unix:path=" + qgetenv("XDG_RUNTIME_DIR") + "/bus";
    const std::optional<Socket> bus = localSocket(addresses);
    if (!bus)
        return Probe::NotProbed;
    return greets(*bus, limit) ? Probe::Answers : Probe::Silent;
}

void neverAutolaunch()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    // The bus library looks in the runtime folder next, and where there is
    // no bus there either, starts one of its own (dbus-launch --autolaunch)
    // that outlives the program: the runtime folder's bus is named here,
    // or none.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info = {};
    if (!runtime.isEmpty() && ::stat((runtime + "/bus").constData(), &info) == 0 && S_ISSOCK(info.st_mode))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/bus");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", RefusingAddress);
}

bool goWithoutIfSilent()
{
    neverAutolaunch();
    if (probe(Limit) != Probe::Silent)
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", RefusingAddress);
    return true;
}

} // namespace SessionBus
