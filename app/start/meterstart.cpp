#include "app/start/meterstart.h"

#include "foundations/textfiles.h"

#include <QCoreApplication>
#include <QGuiApplication>

MeterStart::MeterStart(Clock &clock, QDir folder)
    : m_clock(clock), m_folder(std::move(folder)), m_held(m_folder), m_instance(m_folder)
{
}

MeterStart::~MeterStart() = default;

bool MeterStart::claim(SingleInstance::Asking asking)
{
    switch (m_instance.claim(asking)) {
    case SingleInstance::Claim::Claimed:
        return true;
    case SingleInstance::Claim::NoLock:
        m_refusal = m_instance.why();
        return false;
    case SingleInstance::Claim::CameForward:
        if (asking == SingleInstance::Asking::ToComeForward)
            return false; // the meter already running in this folder comes forward instead
        break;
    case SingleInstance::Claim::HeldWithoutWindow:
        // The service's meter, or one started by hand: it has no window to
        // show, and a second meter would log each call twice.
        m_refusal = QCoreApplication::translate(
                        "main", "Tolvane is already metering for the folder '%1' with no window (tolvane --no-window, "
                                "as its service starts it), so this start ends rather than meter a second call into "
                                "the same log. To see its call, run:\n  tolvane --status\nTo have the window "
                                "instead, stop that meter first (where the service runs it):\n  systemctl --user "
                                "stop tolvane\nthen start Tolvane again.")
                        .arg(m_folder.path());
        return false;
    case SingleInstance::Claim::HeldSilent:
        if (asking == SingleInstance::Asking::ToComeForward) {
            m_refusal =
                QCoreApplication::translate(
                    "main", "Tolvane is already running for the folder '%1', but it does not answer, so this start "
                            "ends rather than meter a second call into the same log.")
                    .arg(m_folder.path());
            return false;
        }
        break;
    }
    m_refusal = QCoreApplication::translate("main", "Tolvane is already running for the folder '%1', so this start "
                                                    "ends rather than meter a second call into the same log.")
                    .arg(m_folder.path());
    return false;
}

StartUpReport MeterStart::begin()
{
    // A save that was cut short leaves its temporary file; this meter holds
    // the folder now, so no save of another is under way.
    TextFiles::removeTemporaries(m_folder);
    // A running call is logged first, whatever asks the program to end.
    // The signals are taken before the session is made; nothing of the
    // start waits, so one that comes at any moment after is handled at once.
    m_exitSignals = std::make_unique<ExitSignals>();
    connect(m_exitSignals.get(), &ExitSignals::received, this, &MeterStart::endAsked);
    // The desktop session ends only where there is one (not for --no-window).
    if (auto *desktop = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(desktop, &QGuiApplication::commitDataRequest, this, &MeterStart::endAsked);
    m_session = std::make_unique<CallSession>(m_clock, m_folder);
    // A folder moved, removed or replaced under the meter is told at once:
    // it goes on in the folder it claimed, never in another of that name.
    m_folderCheck.setInterval(2000);
    connect(&m_folderCheck, &QTimer::timeout, this, &MeterStart::checkFolder);
    m_folderCheck.start();
    return StartUpReport::begin(*m_session);
}

void MeterStart::checkFolder()
{
    if (m_folderLostTold || m_held.nameLeadsHere())
        return;
    m_folderLostTold = true;
    m_folderCheck.stop();
    m_session->tellFolderLost();
}
