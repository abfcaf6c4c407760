// nm_standin RECORD: answers as NetworkManager on the system bus
// ($DBUS_SYSTEM_BUS_ADDRESS) for ppp9, appends each request to RECORD, and
// ends the link when asked to deactivate its connection, as NetworkManager
// would. Prints "ready" once it answers.
#include "nmstandin.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: nm_standin RECORD\n", stderr);
        return 2;
    }
    StandInManager manager;
    StandInDevice device;
    manager.record = QString::fromLocal8Bit(argv[1]);
    manager.deactivated = [&manager] {
        QProcess::execute(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("del"), manager.interfaceName});
    };
    if (!manager.offerOn(QDBusConnection::systemBus(), device)) {
        std::fputs("nm_standin: cannot answer on the system bus\n", stderr);
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
