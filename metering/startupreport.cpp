#include "metering/startupreport.h"

#include "metering/callsession.h"
#include "settings/settings.h"

#include <QCoreApplication>

StartUpReport StartUpReport::begin(CallSession &session)
{
    StartUpReport report;
    {
        // What the session says while it logs the calls left behind.
        QObject listening;
        QObject::connect(&session, &CallSession::callsRecovered, &listening, [&report](const QString &message) {
            report.messages.append({message, Severity::Information});
            report.saidWithoutWindow.append(message);
        });
        auto failed = [&report](const QString &message) { report.messages.append({message, Severity::Error}); };
        QObject::connect(&session, &CallSession::notLogged, &listening, failed);
        QObject::connect(&session, &CallSession::notKept, &listening, failed);
        session.logCallsLeftBehind();
    }
    report.ratesRead = session.readRates();

    const QList<Settings::Problem> problems = session.settingsProblems();
    if (!problems.isEmpty()) {
        QStringList lines;
        for (const Settings::Problem &problem : problems) {
            lines.append(problem.text);
            report.saidWithoutWindow.append(problem.wrong.isEmpty() ? problem.text : problem.wrong);
        }
        report.saidWithWindow.append(lines);
        report.messages.append(
            {QCoreApplication::translate("StartUpReport", "Some settings in '%1' cannot be taken as written:\r\n%2")
                 .arg(session.folder().filePath(Settings::FileName), lines.join(QStringLiteral("\r\n"))),
             Severity::Warning});
    }
    if (const QStringList notOurs = CallSession::filesNotOurs(session.folder()); !notOurs.isEmpty()) {
        report.saidWithWindow.append(notOurs);
        report.saidWithoutWindow.append(notOurs);
        report.messages.append({notOurs.join(QStringLiteral("\r\n")), Severity::Warning});
    }
    return report;
}
