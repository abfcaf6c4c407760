#pragma once

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// A stand-in NetworkManager for the tests: it knows one device, records
// what it is asked (and, where given, appends it to a file), and refuses a
// deactivation where told to.
class StandInDevice : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Device")
    Q_PROPERTY(QDBusObjectPath ActiveConnection READ activeConnection)

public:
    QDBusObjectPath activeConnection() const { return active; }
    QDBusObjectPath active{QStringLiteral("/org/freedesktop/NetworkManager/ActiveConnection/7")};
};

class StandInManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")

public:
    QString interfaceName = QStringLiteral("ppp9");
    bool refuse = false;
    QStringList asked;
    QString record;                    // a file each request is appended to; none where empty
    std::function<void()> deactivated; // what a deactivation does besides

    // On `bus`, at NetworkManager's paths, under its name.
    bool offerOn(QDBusConnection bus, StandInDevice &device);

public slots:
    QDBusObjectPath GetDeviceByIpIface(const QString &name);
    void DeactivateConnection(const QDBusObjectPath &active);

private:
    void ask(const QString &what);
};
