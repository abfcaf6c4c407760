#pragma once

#include <QString>

// What the program calls itself: the main window's title, the title of its
// messages and notices, and the application's name.
namespace Program {

inline const QString Title = QStringLiteral("Tolvane");
// The desktop entry's name, which notices and the window class refer to.
inline const QString DesktopId = QStringLiteral("org.tolvane.Tolvane");
// The file beside the rates and the log whose lock keeps one meter a folder.
inline const QString LockFileName = QStringLiteral(".tolvane.lock");

} // namespace Program
