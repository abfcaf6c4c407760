#pragma once

#include <QDir>

class Clock;
class MessageBoxes;

// Runs Tolvane once the application exists: creates the main window on the
// clock and message boxes given, with its two files in appFolder, shows it
// and runs the event loop until the program ends. Returns the exit status.
// An exit chosen while the window is still being created (No to the
// start-up question) ends it at once, before any window is shown. A meter
// already running in the same folder is brought forward instead, and this
// start ends with status 0. Minimised, as when started at login, the
// window waits in the notification area or minimised.
int runTolvane(Clock &clock, MessageBoxes &boxes, const QDir &appFolder, bool minimized = false);

// Says why the program cannot run, in a message box, and ends with status 1
// once it is closed. Needs the application; runs its event loop.
int tellAndEnd(MessageBoxes &boxes, const QString &why);
