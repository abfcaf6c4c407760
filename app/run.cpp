#include "app/run.h"

#include "metering/frmtolvane.h"

#include <QCoreApplication>

int runTolvane(Clock &clock, MessageBoxes &boxes, const QDir &appFolder)
{
    frmTolvane window(clock, boxes, appFolder);
    if (window.hasEnded())
        return 0;
    QObject::connect(&window, &frmTolvane::ended, QCoreApplication::instance(), &QCoreApplication::quit);
    window.showAtStartup();
    return QCoreApplication::exec();
}
