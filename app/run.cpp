#include "app/run.h"

#include "app/exitsignals.h"
#include "app/singleinstance.h"
#include "metering/frmtolvane.h"

#include "calllog/pendingcalls.h"
#include "rates/ratesfile.h"

#include <QApplication>
#include <QScopeGuard>

int runTolvane(Clock &clock, MessageBoxes &boxes, const QDir &appFolder, bool minimized)
{
    SingleInstance instance(appFolder);
    if (!instance.claim())
        return 0; // the meter already running in this folder comes forward instead
    // A save that was cut short leaves its temporary file; this meter holds
    // the folder now, so no save of another is under way.
    RatesFile::removeLeftovers(appFolder);
    PendingCalls::removeLeftovers(appFolder);
    // A later start brings forward whatever this one shows: the start-up
    // question while the main window is still being made, a message box,
    // or a window.
    frmTolvane *meter = nullptr;
    QObject::connect(&instance, &SingleInstance::comeForward, &instance, [&meter] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modal->show();
            modal->raise();
            modal->activateWindow();
        } else if (meter) {
            meter->comeForward();
        }
    });
    frmTolvane window(clock, boxes, appFolder);
    if (window.hasEnded())
        return window.exitCode();
    meter = &window;
    const auto forget = qScopeGuard([&meter] { meter = nullptr; });
    QObject::connect(&window, &frmTolvane::ended, QCoreApplication::instance(),
                     [&window] { QCoreApplication::exit(window.exitCode()); });
    // Asked to end by a signal or by the desktop session ending: a running
    // call is logged first, as Exit does.
    ExitSignals exitSignals;
    QObject::connect(&exitSignals, &ExitSignals::received, &window, &frmTolvane::endWithoutWindows);
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &window, &frmTolvane::endWithoutWindows);
    window.showAtStartup(minimized);
    return QCoreApplication::exec();
}
