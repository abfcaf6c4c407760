#include "app/run.h"

#include "app/exitsignals.h"
#include "app/singleinstance.h"
#include "metering/frmtolvane.h"

#include "calllog/pendingcalls.h"
#include "rates/ratesfile.h"

#include "foundations/messageboxes.h"
#include "foundations/program.h"

#include <QApplication>
#include <QScopeGuard>

#include <cstdio>

int runTolvane(Clock &clock, MessageBoxes &boxes, const QDir &appFolder, bool minimized)
{
    SingleInstance instance(appFolder);
    switch (instance.claim()) {
    case SingleInstance::Claim::Claimed:
        break;
    case SingleInstance::Claim::NoLock:
        std::fprintf(
            stderr, "tolvane: %s\n",
            qPrintable(
                QCoreApplication::translate(
                    "main", "no lock can be made in '%1' to keep one meter per folder; Tolvane runs all the same.")
                    .arg(appFolder.path())));
        break;
    case SingleInstance::Claim::CameForward:
        return 0; // the meter already running in this folder comes forward instead
    case SingleInstance::Claim::HeldSilent: {
        const QString why =
            QCoreApplication::translate(
                "main", "Tolvane is already running for the folder '%1', but it does not answer, so this start ends "
                        "rather than meter a second call into the same log.")
                .arg(appFolder.path());
        std::fprintf(stderr, "tolvane: %s\n", qPrintable(why));
        boxes.tell(nullptr, why, Program::Title, MessageBoxes::Icon::Error);
        return 1;
    }
    }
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
    // Asked to end by a signal or by the desktop session ending: a running
    // call is logged first, as Exit does. The signals are taken before the
    // window is made, for making it can start a call (the connection up
    // already); one that comes meanwhile is kept until the window exists.
    ExitSignals exitSignals;
    bool endAsked = false;
    const QMetaObject::Connection early =
        QObject::connect(&exitSignals, &ExitSignals::received, &exitSignals, [&endAsked] { endAsked = true; });
    frmTolvane window(clock, boxes, appFolder);
    QObject::disconnect(early);
    if (window.hasEnded())
        return window.exitCode();
    if (endAsked) {
        window.endWithoutWindows();
        return window.exitCode();
    }
    meter = &window;
    const auto forget = qScopeGuard([&meter] { meter = nullptr; });
    QObject::connect(&window, &frmTolvane::ended, QCoreApplication::instance(),
                     [&window] { QCoreApplication::exit(window.exitCode()); });
    QObject::connect(&exitSignals, &ExitSignals::received, &window, &frmTolvane::endWithoutWindows);
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, &window, &frmTolvane::endWithoutWindows);
    window.showAtStartup(minimized);
    return QCoreApplication::exec();
}
