#pragma once

#include <QString>

// Where the meter is found on the session bus: the name a running meter
// owns, the object it offers there, and its interface (described in
// resources/org.tolvane.Tolvane.Meter1.xml).
namespace MeterBus {

inline const QString Service = QStringLiteral("org.tolvane.Tolvane");
inline const QString Path = QStringLiteral("/org/tolvane/Tolvane");
inline const QString Interface = QStringLiteral("org.tolvane.Tolvane.Meter1");

} // namespace MeterBus
