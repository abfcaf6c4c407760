#pragma once

#include "foundations/textfiles.h"

#include <QString>

// Starting Tolvane when the user logs in: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart, usually ~/.config/autostart) that names this
// executable by its full path and starts it minimised. This is its one writer.
namespace Autostart {

// Where the entry is, or an empty string where there is no home to keep it in.
QString entryPath();
bool isOn();
// The entry's text for the executable at this path.
QByteArray entryText(const QString &executable);
TextFiles::WriteResult turnOn(const QString &executable);
TextFiles::WriteResult turnOff();

} // namespace Autostart
