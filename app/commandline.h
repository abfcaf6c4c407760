#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

// What the command line asks for. Tolvane is a window; the command line
// only tells about it, and nothing here needs a display.
struct CommandLine
{
    enum class Action { Run, Help, Version, ExportCsv, Error };
    Action action = Action::Run;
    QString error;          // for Error: what was wrong, as the user should read it
    QString exportTo;       // for ExportCsv: a file, or "-" for standard output
    bool minimized = false; // for Run: started at login
};

CommandLine readCommandLine(const QStringList &arguments);

// Prints what the command line asked for, or writes the export, and gives
// the exit status. Needs a QCoreApplication; the log is read from `folder`.
int carryOut(const CommandLine &command, const QDir &folder);
