#include "foundations/sessionbus.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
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

// The first message every connection sends once it is let in: Hello to
// the bus itself, whose reply gives the connection its name.
QByteArray helloMessage()
{
    QByteArray message("l\x01\x00\x01", 4); // little-endian, a method call, version 1
    auto align = [&message](int to) {
        while (message.size() % to != 0)
            message.append('\0');
    };
    auto number = [&message](quint32 value) {
        for (int i = 0; i < 4; ++i)
            message.append(char(value >> (8 * i) & 0xff));
    };
    number(0); // no body
    number(1); // the serial
    const qsizetype fieldsLength = message.size();
    number(0); // the fields' length, filled in below
    const qsizetype fieldsStart = message.size();
    const std::pair<char, QByteArray> fields[] = {
        {1, "o/org/freedesktop/DBus"}, {6, "sorg.freedesktop.DBus"}, {2, "sorg.freedesktop.DBus"}, {3, "sHello"}};
    for (const auto &[code, typed] : fields) {
        align(8);
        message.append(code);
        message.append('\x01');
        message.append(typed.front());
        message.append('\0');
        align(4);
        number(quint32(typed.size() - 1));
        message.append(typed.sliced(1));
        message.append('\0');
    }
    const quint32 length = quint32(message.size() - fieldsStart);
    for (int i = 0; i < 4; ++i)
        message[fieldsLength + i] = char(length >> (8 * i) & 0xff);
    align(8);
    return message;
}

// Waits until `fd` has something to read, or the deadline; false where it did not.
bool readable(int fd, std::chrono::steady_clock::time_point deadline)
{
    int ready;
    do {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waiting{fd, POLLIN, 0};
        ready = ::poll(&waiting, 1, int(std::max<qint64>(0, left.count())));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool greets(const Socket &bus, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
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
        // The whole of what a connection asks before it can be used, within
        // the one limit: a nul byte and a request to be known by this
        // process's user id (in hex digits), answered "OK <guid>"; then, let
        // in, Hello, answered with the connection's name. A bus that answers
        // the first and stalls at the second holds every caller all the same.
        const QByteArray hello =
            QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
        QByteArray reply;
        if (::send(fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) == hello.size()) {
            char bytes[256];
            ssize_t got = 0;
            while (!reply.contains('\n') && readable(fd, deadline) && (got = ::recv(fd, bytes, sizeof bytes, 0)) > 0)
                reply.append(bytes, got);
        }
        if (!reply.startsWith("OK ")) {
            // Refused, or a bus of another kind: it answers, and the bus
            // library says the rest.
            answered = !reply.isEmpty();
        } else {
            const QByteArray begin = "BEGIN\r\n" + helloMessage();
            char byte;
            answered = ::send(fd, begin.constData(), size_t(begin.size()), MSG_NOSIGNAL) == begin.size()
                       && readable(fd, deadline) && ::recv(fd, &byte, 1, 0) > 0;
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
