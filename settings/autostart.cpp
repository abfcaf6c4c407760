#include "settings/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace Autostart {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Autostart", text);
}

// What stands at the entry's path: nothing, an entry of ours (a file or a
// link to one), or something else that is left alone.
enum class AtPath { Nothing, Replaceable, Other };

AtPath whatIsAt(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return AtPath::Nothing;
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? AtPath::Replaceable : AtPath::Other;
}

QString notAnEntry(const QString &path)
{
    return tr("'%1' is not a file, so it is left as it is; Tolvane's autostart entry cannot be kept there.").arg(path);
}

} // namespace

QString entryPath()
{
    // A relative XDG_CONFIG_HOME is ignored, as the base directory rules say.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty() || QDir::isRelativePath(home))
            return {};
        config = home + QStringLiteral("/.config");
    }
    return config + QStringLiteral("/autostart/org.tolvane.Tolvane.desktop");
}

bool isOn()
{
    const QString path = entryPath();
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QByteArray entryText(const QString &executable)
{
    // The path is one quoted argument of Exec: inside the quotes a double
    // quote, backquote, dollar sign and backslash are escaped with a
    // backslash, and every backslash of that is doubled again as the
    // entry's strings are read; a percent sign is doubled. A line break, a
    // carriage return and a tab are written as the entry's escapes (\n, \r,
    // \t), so that no name can add a line of its own to the entry.
    QString quoted;
    for (const QChar c : executable) {
        if (c == u'\n')
            quoted += QStringLiteral("\\n");
        else if (c == u'\r')
            quoted += QStringLiteral("\\r");
        else if (c == u'\t')
            quoted += QStringLiteral("\\t");
        else if (c == u'"' || c == u'`' || c == u'$')
            quoted += QStringLiteral("\\\\") + c;
        else if (c == u'\\')
            quoted += QStringLiteral("\\\\\\\\");
        else if (c == u'%')
            quoted += QStringLiteral("%%");
        else
            quoted += c;
    }
    // TryExec names the program as a plain string of the entry's: once it
    // is uninstalled, the desktop passes over the entry it leaves behind
    // in the user's own folder, which no uninstall can reach.
    QString plain;
    for (const QChar c : executable) {
        if (c == u'\n')
            plain += QStringLiteral("\\n");
        else if (c == u'\r')
            plain += QStringLiteral("\\r");
        else if (c == u'\t')
            plain += QStringLiteral("\\t");
        else if (c == u'\\')
            plain += QStringLiteral("\\\\");
        else
            plain += c;
    }
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tolvane\n"
                          "Comment=Meter the cost of a dial-up call by the minute\n"
                          "Icon=org.tolvane.Tolvane\n"
                          "TryExec=%2\n"
                          "Exec=\"%1\" --minimized\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(quoted, plain)
        .toUtf8();
}

TextFiles::WriteResult turnOn(const QString &executable)
{
    const QString path = entryPath();
    if (path.isEmpty())
        return {false, tr("There is no home folder to keep the autostart entry in.")};
    if (whatIsAt(path) == AtPath::Other)
        return {false, notAnEntry(path)};
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        return {false, tr("The folder '%1' cannot be made.").arg(folder)};
    // A link is replaced by the entry itself, never written through.
    if (whatIsAt(path) == AtPath::Replaceable && QFileInfo(path).isSymLink() && !QFile::remove(path))
        return {false, QFile(path).errorString()};
    return TextFiles::replaceFile(path, entryText(executable));
}

TextFiles::WriteResult turnOff()
{
    const QString path = entryPath();
    switch (path.isEmpty() ? AtPath::Nothing : whatIsAt(path)) {
    case AtPath::Nothing:
        return {};
    case AtPath::Other:
        return {false, notAnEntry(path)};
    case AtPath::Replaceable:
        break;
    }
    QFile entry(path);
    if (!entry.remove())
        return {false, entry.errorString()};
    // The autostart folder goes where it is left empty, as it was before
    // the entry was made; one that holds anything else stays.
    QDir().rmdir(QFileInfo(path).path());
    return {};
}

} // namespace Autostart
