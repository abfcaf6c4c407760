#include "foundations/terminal.h"

#include <cstdio>

void sayOnStderr(const QString &text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    std::fprintf(stderr, "tolvane: %s\n", qPrintable(line));
}
