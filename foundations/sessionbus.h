#pragma once

#include <chrono>

// The session bus as the desktop offers it, checked before anything of
// Qt's asks it: a bus daemon that was stopped (or hangs) still takes
// connections, and Qt then waits for its answer without a limit, at the
// start, in the window's menu bar, in the screen reader's bridge. Where
// the bus gives no answer within the limit, the program goes on as with
// no bus at all: no D-Bus interface and no desktop notices, but the
// meter, its files and its signals as ever.
namespace SessionBus {

enum class Probe { Answers, Silent, NotProbed };

// Asks the bus named by DBUS_SESSION_BUS_ADDRESS (or the user's runtime
// folder's bus, where none is named) for its first word of greeting.
// Addresses that are not local sockets are not probed.
Probe probe(std::chrono::milliseconds limit);

// Where no bus is named, names the runtime folder's bus, or where there is
// none, a bus that refuses at once: no bus is ever started for the program.
void neverAutolaunch();

// Names the bus as neverAutolaunch() does, probes it and, where it is
// silent, names a bus that refuses at once in its place for the rest of
// this process. True where it did so.
bool goWithoutIfSilent();

} // namespace SessionBus
