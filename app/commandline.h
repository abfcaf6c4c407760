#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. Tolvane is a window; the command line
// only tells about it, and nothing here needs a display.
struct CommandLine
{
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString error; // for Error: what was wrong, as the user should read it
};

CommandLine readCommandLine(const QStringList &arguments);

// Prints what the command line asked for and gives the exit status. Needs
// a QCoreApplication.
int carryOut(const CommandLine &command);
