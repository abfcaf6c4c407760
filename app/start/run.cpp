#include "app/start/run.h"

#include "app/faces/frmtolvane.h"
#include "app/faces/meterservice.h"
#include "app/start/exitsignals.h"
#include "app/start/singleinstance.h"

#include "foundations/messageboxes.h"
#include "foundations/program.h"
#include "foundations/terminal.h"
#include "foundations/textfiles.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int tellAndEnd(MessageBoxes &boxes, const QString &why)
{
    boxes.tell(nullptr, why, Program::Title, MessageBoxes::Icon::Error, {}, nullptr, [] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    });
    return QCoreApplication::exec();
}

namespace {

// How long after the start the meter begins to answer later starts.
constexpr int ListenAfterMs = 200;

} // namespace

int runTolvane(Clock &clock, MessageBoxes &boxes, const QDir &appFolder, bool minimized)
{
    SingleInstance instance(appFolder);
    switch (instance.claim()) {
    case SingleInstance::Claim::Claimed:
        break;
    case SingleInstance::Claim::NoLock:
        sayOnStderr(instance.why());
        return tellAndEnd(boxes, instance.why());
    case SingleInstance::Claim::CameForward:
        return 0; // the meter already running in this folder comes forward instead
    case SingleInstance::Claim::HeldSilent: {
        const QString why =
            QCoreApplication::translate(
                "main", "Tolvane is already running for the folder '%1', but it does not answer, so this start ends "
                        "rather than meter a second call into the same log.")
                .arg(appFolder.path());
        sayOnStderr(why);
        return tellAndEnd(boxes, why);
    }
    }
    // A save that was cut short leaves its temporary file; this meter holds
    // the folder now, so no save of another is under way.
    TextFiles::removeTemporaries(appFolder);
    // The program ends when the meter has ended, not when its last window
    // closes: a message box may be the only window for a while at the start.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Asked to end by a signal or by the desktop session ending: a running
    // call is logged first, as Exit does. The signals are taken before the
    // window is made; nothing of the start waits, so one that comes at any
    // moment after is handled at once, whatever is on screen.
    ExitSignals exitSignals;
    frmTolvane window(clock, boxes, appFolder);
    // A later start brings forward whatever this one shows: a message box
    // of the start, or a window.
    QObject::connect(&instance, &SingleInstance::comeForward, &window, [&window] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modal->show();
            modal->raise();
            modal->activateWindow();
        } else {
            window.comeForward();
        }
    });
    QObject::connect(
        &window, &frmTolvane::ended, QCoreApplication::instance(),
        [&window] { QCoreApplication::exit(window.exitCode()); }, Qt::QueuedConnection);
    QObject::connect(&exitSignals, &ExitSignals::received, &window, &frmTolvane::endWithoutWindows);
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &window, &frmTolvane::endWithoutWindows);
    // The start runs in the event loop, so that an ending it leads to (No to
    // the question about the rates) ends the loop. Later starts are listened
    // for a moment after, once the window is on screen: a later start asks
    // again until this one answers.
    QMetaObject::invokeMethod(
        &window, [&window, minimized] { window.startUp(true, minimized); }, Qt::QueuedConnection);
    // The meter on the session bus, for panels and scripts, from the same moment.
    MeterService service(window.session());
    QTimer::singleShot(ListenAfterMs, &instance, [&instance, &service] {
        instance.listen();
        if (!service.publish() && !service.whyNotPublished().isEmpty())
            sayOnStderr(service.whyNotPublished());
    });
    return QCoreApplication::exec();
}
