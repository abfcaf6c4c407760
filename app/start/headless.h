#pragma once

#include <QDir>

class Clock;

// The meter with no window and no display (tolvane --no-window), for a box
// with no screen that dials for the others: the same call session, driven by
// the connection set in "Tolvane.ini" (none set: it says so and does not
// start, status 2), logging every call, keeping the running call's record,
// its notices on stderr and to the desktop's service where a session bus
// has one, the D-Bus interface where there is a bus, one meter per folder,
// and SIGTERM (or INT, HUP) ending it with the call logged as Stop would.
// Needs a QCoreApplication; runs its event loop; returns the exit status.
int runWithoutWindow(Clock &clock, const QDir &folder);
