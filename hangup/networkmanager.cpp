/*
 * Ends a connection by a chain of three asynchronous D-Bus calls: find the device for the
 * interface, read its active connection, deactivate that. Each reply handler starts the next call
 * or stops the chain through fail(), and finished() is emitted once at whichever step ends it. No
 * progress is kept in members; the handlers carry what they need in their captures.
 */
#include "hangup/networkmanager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString Service = QStringLiteral("org.freedesktop.NetworkManager");
const QString ManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
constexpr int MostMs = 10000;

// A call on the system bus whose answer comes to `then`, never waited for.
template<typename Then>
void ask(QObject *owner, QDBusMessage call, Then then)
{
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call, MostMs), owner);
    // With the owner as both parent and context, destroying it drops the watcher and `then` is not
    // called on a dead object.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner, [watcher, then] {
        watcher->deleteLater();
        then(watcher->reply());
    });
}

} // namespace

void NetworkManagerHangUp::fail(const QString &why)
{
    emit finished(false, why);
}

void NetworkManagerHangUp::hangUp(const QString &interfaceName)
{
    if (interfaceName.isEmpty())
        return fail(tr("no connection is watched, and no command to end one is set"));
    if (!QDBusConnection::systemBus().isConnected())
        return fail(tr("NetworkManager cannot be reached: there is no system bus"));
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, ManagerPath, Service, QStringLiteral("GetDeviceByIpIface"));
    call << interfaceName;
    ask(this, call, [this, interfaceName](const QDBusMessage &reply) {
        // A timeout or bus error also arrives here as a message, of error type, so the type is
        // checked before the arguments are read.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return fail(tr("NetworkManager does not manage '%1' (%2)").arg(interfaceName, reply.errorMessage()));
        deactivate(interfaceName, reply.arguments().first().value<QDBusObjectPath>().path());
    });
}

void NetworkManagerHangUp::deactivate(const QString &interfaceName, const QString &device)
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        Service, device, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.NetworkManager.Device") << QStringLiteral("ActiveConnection");
    ask(this, get, [this, interfaceName](const QDBusMessage &reply) {
        // Get wraps its answer in a variant, so the object path is unwrapped from that first; a
        // failed call gives an empty path.
        const QString active =
            reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                ? reply.arguments().first().value<QDBusVariant>().variant().value<QDBusObjectPath>().path()
                : QString();
        // NetworkManager writes "/" for no object, here a device without an active connection.
        if (active.isEmpty() || active == u"/")
            return fail(tr("NetworkManager has no active connection on '%1'").arg(interfaceName));
        QDBusMessage call =
            QDBusMessage::createMethodCall(Service, ManagerPath, Service, QStringLiteral("DeactivateConnection"));
        // Sent as an object path, since a plain string would not match the method's signature.
        call << QVariant::fromValue(QDBusObjectPath(active));
        ask(this, call, [this](const QDBusMessage &done) {
            if (done.type() != QDBusMessage::ReplyMessage)
                return fail(tr("NetworkManager refused to end the connection (%1)").arg(done.errorMessage()));
            emit finished(true, {});
        });
    });
}
