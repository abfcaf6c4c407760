#include "app/run.h"

#include "app/singleinstance.h"
#include "metering/frmtolvane.h"

#include <QCoreApplication>

int runTolvane(Clock &clock, MessageBoxes &boxes, const QDir &appFolder)
{
    SingleInstance instance(appFolder);
    if (!instance.claim())
        return 0; // the meter already running in this folder comes forward instead
    frmTolvane window(clock, boxes, appFolder);
    if (window.hasEnded())
        return 0;
    QObject::connect(&instance, &SingleInstance::comeForward, &window, &frmTolvane::comeForward);
    QObject::connect(&window, &frmTolvane::ended, QCoreApplication::instance(), &QCoreApplication::quit);
    window.showAtStartup();
    return QCoreApplication::exec();
}
