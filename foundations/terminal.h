#pragma once

#include <QString>

// A message for the terminal, as "tolvane: …" on one line of stderr: the
// line breaks of a message box's text become spaces.
void sayOnStderr(const QString &text);
