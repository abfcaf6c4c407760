#include "app/run.h"

#include "app/exitsignals.h"
#include "app/singleinstance.h"
#include "metering/frmtolvane.h"

#include <QGuiApplication>

int runTolvane(Clock &clock, MessageBoxes &boxes, const QDir &appFolder)
{
    SingleInstance instance(appFolder);
    if (!instance.claim())
        return 0; // the meter already running in this folder comes forward instead
    frmTolvane window(clock, boxes, appFolder);
    if (window.hasEnded())
        return window.exitCode();
    QObject::connect(&instance, &SingleInstance::comeForward, &window, &frmTolvane::comeForward);
    QObject::connect(&window, &frmTolvane::ended, QCoreApplication::instance(),
                     [&window] { QCoreApplication::exit(window.exitCode()); });
    // Asked to end by a signal or by the desktop session ending: a running
    // call is logged first, as Exit does.
    ExitSignals exitSignals;
    QObject::connect(&exitSignals, &ExitSignals::received, &window, &frmTolvane::endWithoutWindows);
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &window, &frmTolvane::endWithoutWindows);
    window.showAtStartup();
    return QCoreApplication::exec();
}
