#include "app/start/headless.h"

#include "app/faces/desktopnotices.h"
#include "app/faces/meterservice.h"
#include "app/start/meterstart.h"
#include "calllog/calllog.h"
#include "foundations/terminal.h"
#include "hangup/networkmanager.h"
#include "rates/ratesfile.h"
#include "settings/settings.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("main", text);
}

} // namespace

int runWithoutWindow(Clock &clock, const QDir &folder)
{
    MeterStart start(clock, folder);
    if (!start.claim(SingleInstance::Asking::Not)) {
        sayOnStderr(start.refusal());
        return 1;
    }
    const StartUpReport report = start.begin();
    for (const QString &line : report.saidWithoutWindow)
        sayOnStderr(line);
    CallSession &session = start.session();
    // With no window to ask, what it would ask is a reason not to start.
    if (session.preferences().interfaceName.isEmpty()) {
        sayOnStderr(tr("with no window, Tolvane meters the calls of a connection: set its network interface in '%1' "
                       "beside the program ([Connection] Interface=ppp0), or start Tolvane with its window and choose "
                       "Options > Preferences.")
                        .arg(folder.filePath(Settings::FileName)));
        return 2;
    }
    if (!report.ratesRead) {
        sayOnStderr(tr("with no window, Tolvane needs the rates in '%1': start Tolvane with its window and choose "
                       "Options > Change Rates, or write "
                       "the three rates in pounds a minute, one a line: the standard rate (weekdays 08:00 to "
                       "18:00), the evening rate (weekdays outside those hours) and the weekend rate, as "
                       "0.04, 0.015 and 0.01.")
                        .arg(folder.filePath(RatesFile::FileName)));
        return 2;
    }
    // Later starts in the folder find this meter answering, as a window's.
    start.instance().listen(SingleInstance::Face::NoWindow);

    // The faces: stderr, the notices on the desktop, the meter on the bus.
    // Failures are said on stderr by the session itself; what remains is
    // said here, in the same words the window would show.
    QObject::connect(&session, &CallSession::callsRecovered, &session, sayOnStderr);
    // With no screen the journal is where the calls are seen: a line as a
    // call starts, and one as it is logged (at the end, the ending says it).
    QObject::connect(&session, &CallSession::started, &session, [&session](int startTime) {
        const QString interfaceName = session.watchedInterface();
        sayOnStderr(tr("a call started: %1 %2%3")
                        .arg(session.meter().startDate().toString(u"dd/MM/yyyy"),
                             QTime(0, 0).addSecs(startTime).toString(u"HH:mm:ss"),
                             interfaceName.isEmpty() ? QString() : tr(", on %1").arg(interfaceName)));
    });
    QObject::connect(&session, &CallSession::callsLogged, &session, [&session] {
        if (session.hasEnded())
            return;
        const CallRecord call = session.meter().record();
        sayOnStderr(
            tr("the call was added to the log: %1").arg(CallLog::recordText(call.date, call.startTime, call.cost)));
    });
    QObject::connect(&session, &CallSession::noticeDue, &session,
                     [](CallNotices::Kind, const QString &title, const QString &text) {
                         sayOnStderr(title + QStringLiteral(": ") + text);
                     });
    DesktopNotices notices(session);
    NetworkManagerHangUp hangUp;
    QObject::connect(&session, &CallSession::hangUpDue, &hangUp, &NetworkManagerHangUp::hangUp);
    QObject::connect(&hangUp, &NetworkManagerHangUp::finished, &session, &CallSession::hangUpFinished);
    MeterService service(session);
    QObject::connect(&service, &MeterService::notPublished, &service, sayOnStderr);
    service.publish();
    QObject::connect(&start, &MeterStart::endAsked, &session, [&session] {
        session.end(CallSession::Ending::Asked);
        QCoreApplication::exit(session.exitCode());
    });
    session.watchConnection();
    return QCoreApplication::exec();
}
