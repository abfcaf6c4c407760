#include "app/start/headless.h"

#include "app/faces/desktopnotices.h"
#include "app/faces/meterservice.h"
#include "app/start/exitsignals.h"
#include "app/start/singleinstance.h"
#include "foundations/terminal.h"
#include "foundations/textfiles.h"
#include "metering/callsession.h"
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
    // With no window to ask, what it would ask is a reason not to start.
    const Settings settings(folder);
    for (const Settings::Problem &problem : settings.problems())
        sayOnStderr(problem.wrong.isEmpty() ? problem.text : problem.wrong);
    for (const QString &refused : CallSession::filesNotOurs(folder))
        sayOnStderr(refused);
    if (settings.interfaceName().isEmpty()) {
        sayOnStderr(tr("with no window, Tolvane meters the calls of a connection: set its network interface in '%1' "
                       "beside the program ([Connection] Interface=ppp0), or start Tolvane with its window and choose "
                       "Options > Preferences.")
                        .arg(folder.filePath(Settings::FileName)));
        return 2;
    }
    if (!RatesFile::read(folder).complete()) {
        sayOnStderr(tr("with no window, Tolvane needs the rates in '%1': start Tolvane with its window and choose "
                       "Options > Change Rates, or write "
                       "the three rates in pounds a minute, one a line: the standard rate (weekdays 08:00 to "
                       "18:00), the evening rate (weekdays outside those hours) and the weekend rate, as "
                       "0.04, 0.015 and 0.01.")
                        .arg(folder.filePath(RatesFile::FileName)));
        return 2;
    }
    SingleInstance instance(folder);
    switch (instance.claim(SingleInstance::Asking::Not)) {
    case SingleInstance::Claim::Claimed:
        break;
    case SingleInstance::Claim::NoLock:
        sayOnStderr(instance.why());
        return 1;
    case SingleInstance::Claim::CameForward:
    case SingleInstance::Claim::HeldSilent:
        sayOnStderr(tr("Tolvane is already running for the folder '%1', so this start ends rather than meter a second "
                       "call into the same log.")
                        .arg(folder.path()));
        return 1;
    }
    TextFiles::removeTemporaries(folder);
    // Later starts in the folder find this meter answering, as a window's.
    instance.listen();

    ExitSignals exitSignals;
    CallSession session(clock, folder);
    // Failures are said on stderr by the session itself; what remains is
    // said here, in the same words the window would show.
    QObject::connect(&session, &CallSession::callsRecovered, &session, sayOnStderr);
    QObject::connect(&session, &CallSession::noticeDue, &session,
                     [](CallNotices::Kind, const QString &title, const QString &text) {
                         sayOnStderr(title + QStringLiteral(": ") + text);
                     });
    DesktopNotices notices(session);
    MeterService service(session);
    session.logCallsLeftBehind();
    session.readRates();
    if (!service.publish() && !service.whyNotPublished().isEmpty())
        sayOnStderr(service.whyNotPublished());
    QObject::connect(&exitSignals, &ExitSignals::received, &session, [&session] {
        session.end(CallSession::Ending::Asked);
        QCoreApplication::exit(session.exitCode());
    });
    session.watchConnection();
    return QCoreApplication::exec();
}
