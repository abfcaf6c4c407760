#pragma once

#include <QObject>
#include <QString>

// Ends the connection of a network interface through NetworkManager on the
// system bus: the active connection of the device with that interface is
// deactivated, as its own applet would. It never waits on the bus:
// finished() says how it went.
class NetworkManagerHangUp : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void hangUp(const QString &interfaceName);

signals:
    void finished(bool ok, const QString &why);

private:
    void deactivate(const QString &interfaceName, const QString &device);
    void fail(const QString &why);
};
