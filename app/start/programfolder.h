#pragma once

#include <QDir>

#include <optional>

// The folder that holds the running executable, where the program keeps its
// files. It is found from the kernel's own link to the executable, as bytes,
// so that a folder name that is not valid UTF-8 or a path longer than
// PATH_MAX still leads to it; where its name cannot be written as a path
// Qt reads back (a name in another encoding, a path too long), the folder
// is reached through a descriptor held open for the program's lifetime.
// Nothing when the folder cannot be found: the program must then not fall
// back on the folder it was started from.
std::optional<QDir> programFolder(const char *argv0);
