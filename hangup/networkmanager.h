#pragma once

#include <QObject>
#include <QString>

class CallSession;

// Ends the connection of a network interface through NetworkManager on the
// system bus: the active connection of the device with that interface is
// deactivated, as its own applet would. It answers the session's
// hangUpDue() with hangUpFinished(), never waiting on the bus.
class NetworkManagerHangUp : public QObject
{
    Q_OBJECT

public:
    explicit NetworkManagerHangUp(CallSession &session, QObject *parent = nullptr);

    void hangUp(const QString &interfaceName);

signals:
    void finished(bool ok, const QString &why);

private:
    void deactivate(const QString &interfaceName, const QString &device);
    void fail(const QString &why);
};
