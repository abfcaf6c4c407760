/*
 * Takes a session through its start in a fixed order: calls left behind, rates, tariff, settings,
 * then files of other users. What each step finds is sorted into boxes for a window and lines for
 * stderr, with or without one. Nothing is shown or printed here, so the caller picks the lists
 * that suit it. A problem found in one step does not stop the later ones.
 */
#include "metering/startupreport.h"

#include "metering/callsession.h"
#include "rates/ratesfile.h"
#include "settings/settings.h"

#include <QCoreApplication>

StartUpReport StartUpReport::begin(CallSession &session)
{
    // The inner block bounds the life of the listener: when it is destroyed, Qt drops the three
    // connections, so no later signal can reach a lambda that refers to this local report.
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
        // The connections must be in place before this call, or what it emits would be lost.
        session.logCallsLeftBehind();
    }
    QString ratesProblem;
    report.ratesRead = session.readRates(&ratesProblem);
    // Unread rates add no box to the messages; ratesRead alone tells a window to ask about them.
    if (!report.ratesRead) {
        // The box's words are the same for any rates file it cannot read;
        // stderr says which line, and why.
        const QString why = QCoreApplication::translate("StartUpReport", "the rates in '%1' cannot be read: %2")
                                .arg(session.folder().filePath(RatesFile::FileName), ratesProblem);
        report.saidWithWindow.append(why);
        report.saidWithoutWindow.append(why);
    }

    // An empty text means that there is nothing to tell about the tariff.
    if (const QString wrong = session.readTariff(); !wrong.isEmpty()) {
        const QString told = session.tariffNotUsedText(wrong);
        report.saidWithWindow.append(told);
        report.saidWithoutWindow.append(told);
        report.messages.append({told, Severity::Warning});
    }

    const QList<Settings::Problem> problems = session.settingsProblems();
    if (!problems.isEmpty()) {
        QStringList lines;
        for (const Settings::Problem &problem : problems) {
            lines.append(problem.text);
            // Without a window the problem's own wording is used, and its general text only where
            // that is empty.
            report.saidWithoutWindow.append(problem.wrong.isEmpty() ? problem.text : problem.wrong);
        }
        report.saidWithWindow.append(lines);
        // Two problems give one box with two lines under its heading, but two separate entries for
        // stderr.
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
