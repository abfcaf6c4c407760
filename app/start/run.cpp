#include "app/start/run.h"

#include "app/faces/desktopnotices.h"
#include "app/faces/frmtolvane.h"
#include "app/faces/meterservice.h"
#include "app/start/meterstart.h"
#include "hangup/networkmanager.h"

#include "foundations/messageboxes.h"
#include "foundations/program.h"
#include "foundations/terminal.h"

#include <QApplication>
#include <QTimer>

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
    MeterStart start(clock, appFolder);
    if (!start.claim(SingleInstance::Asking::ToComeForward)) {
        if (start.refusal().isEmpty())
            return 0; // the meter already running in this folder comes forward instead
        sayOnStderr(start.refusal());
        return tellAndEnd(boxes, start.refusal());
    }
    // The program ends when the meter has ended, not when its last window
    // closes: a message box may be the only window for a while at the start.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const StartUpReport report = start.begin();
    for (const QString &line : report.saidWithWindow)
        sayOnStderr(line);
    CallSession &session = start.session();

    // The faces: the notices on the desktop, the window (with its status
    // icon), and the meter on the session bus for panels and scripts.
    DesktopNotices notices(session);
    NetworkManagerHangUp hangUp;
    QObject::connect(&session, &CallSession::hangUpDue, &hangUp, &NetworkManagerHangUp::hangUp);
    QObject::connect(&hangUp, &NetworkManagerHangUp::finished, &session, &CallSession::hangUpFinished);
    frmTolvane window(session, boxes);
    QObject::connect(&notices, &DesktopNotices::unanswered, &window,
                     [&window](const QString &, const QString &text) { window.noticeUnanswered(text); });
    // A later start brings forward whatever this one shows: a message box
    // of the start, or a window.
    QObject::connect(&start.instance(), &SingleInstance::comeForward, &window, [&window] {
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
        [&session] { QCoreApplication::exit(session.exitCode()); }, Qt::QueuedConnection);
    QObject::connect(&start, &MeterStart::endAsked, &window, &frmTolvane::endWithoutWindows);
    // The rest of the start runs in the event loop, so that an ending it
    // leads to (No to the question about the rates) ends the loop. Later
    // starts are listened for a moment after, once the window is on screen:
    // a later start asks again until this one answers.
    QMetaObject::invokeMethod(
        &window,
        [&session, &window, &report, minimized] {
            session.watchConnection();
            window.startUp(report, true, minimized);
        },
        Qt::QueuedConnection);
    MeterService service(session);
    QTimer::singleShot(ListenAfterMs, &start, [&start, &service] {
        start.instance().listen(SingleInstance::Face::Window);
        QObject::connect(&service, &MeterService::notPublished, &service, sayOnStderr);
        service.publish();
    });
    return QCoreApplication::exec();
}
