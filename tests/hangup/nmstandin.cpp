/*
 * Answers NetworkManager's two calls from fixed data: a client asks for the device behind an
 * interface name, reads that device's ActiveConnection property, and hands the path it finds to
 * DeactivateConnection. Both calls go through ask before they are answered, so refused requests
 * are recorded too.
 */
#include "nmstandin.h"

#include <QDBusConnection>
#include <QFile>

bool StandInManager::offerOn(QDBusConnection bus, StandInDevice &device)
{
    // The name is claimed last, so a client that sees it finds both objects in place.
    return bus.registerObject(QStringLiteral("/org/freedesktop/NetworkManager"), this, QDBusConnection::ExportAllSlots)
           && bus.registerObject(QStringLiteral("/org/freedesktop/NetworkManager/Devices/3"), &device,
                                 QDBusConnection::ExportAllProperties)
           && bus.registerService(QStringLiteral("org.freedesktop.NetworkManager"));
}

void StandInManager::ask(const QString &what)
{
    asked << what;
    if (record.isEmpty())
        return;
    QFile file(record);
    if (file.open(QIODevice::Append))
        file.write(what.toUtf8() + '\n');
}

QDBusObjectPath StandInManager::GetDeviceByIpIface(const QString &name)
{
    ask(QStringLiteral("device ") + name);
    if (name != interfaceName) {
        sendErrorReply(QStringLiteral("org.freedesktop.NetworkManager.UnknownDevice"), QStringLiteral("No device"));
        // Qt D-Bus ignores the returned value once an error reply is sent.
        return {};
    }
    return QDBusObjectPath(QStringLiteral("/org/freedesktop/NetworkManager/Devices/3"));
}

void StandInManager::DeactivateConnection(const QDBusObjectPath &active)
{
    ask(QStringLiteral("deactivate ") + active.path());
    if (refuse) {
        sendErrorReply(QStringLiteral("org.freedesktop.NetworkManager.PermissionDenied"),
                       QStringLiteral("Not authorized"));
        return;
    }
    if (deactivated)
        deactivated();
}
