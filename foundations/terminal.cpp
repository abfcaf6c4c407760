/*
 * Turns control characters into visible hex escapes, and prints messages on stderr by escaping
 * each line apart and joining them again.
 */
#include "foundations/terminal.h"

#include <QStringList>
#include <algorithm>

#include <cstdio>

namespace {

bool isControl(char16_t unit)
{
    return unit < 0x20 || (unit >= 0x7f && unit < 0xa0);
}

} // namespace

void sayOnStderr(const QString &text)
{
    QString line = text;
    // Done before the split: a carriage return left at a line's end would be shown as \x0d.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // A line feed of the message's own is kept: it reads as it was written.
    const QStringList lines = line.split(u'\n');
    QStringList shown;
    for (const QString &part : lines)
        shown.append(shownOnTerminal(part));
    std::fprintf(stderr, "tolvane: %s\n", qPrintable(shown.join(u'\n')));
}

QString shownOnTerminal(const QString &text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString shown;
    shown.reserve(text.size() + 8);
    for (const QChar c : text) {
        // Two hex digits are enough, as isControl() accepts nothing above 0x9f: a tab becomes
        // \x09.
        if (isControl(c.unicode()))
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}
