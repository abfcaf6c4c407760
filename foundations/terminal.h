#pragma once

#include <QString>

// A message for the terminal, as "tolvane: …" on stderr: the line breaks
// of a message box's text (CR LF) become spaces, and any control character
// but a line feed is written as shownOnTerminal() writes it.
void sayOnStderr(const QString &text);

// The text with every control character a terminal would obey (those below
// a blank, DEL, and U+0080 to U+009F) written as "\x1b", so that a name
// taken from a file or the system ("ESC[2J") is shown, never run.
QString shownOnTerminal(const QString &text);
