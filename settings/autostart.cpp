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

// A path as the entry writes it. A line break, a carriage return and a tab
// are the entry's escapes (\n, \r, \t), so that no name can add a line of
// its own to the entry. As the quoted argument of Exec, a double quote,
// backquote, dollar sign and backslash are escaped with a backslash, and
// every backslash of that is doubled again as the entry's strings are
// read; a percent sign is doubled. As a plain string (TryExec), only a
// backslash is doubled.
QString written(const QString &executable, bool execArgument)
{
    QString text;
    for (const QChar c : executable) {
        if (c == u'\n')
            text += QStringLiteral("\\n");
        else if (c == u'\r')
            text += QStringLiteral("\\r");
        else if (c == u'\t')
            text += QStringLiteral("\\t");
        else if (execArgument && (c == u'"' || c == u'`' || c == u'$'))
            text += QStringLiteral("\\\\") + c;
        else if (c == u'\\')
            text += execArgument ? QStringLiteral("\\\\\\\\") : QStringLiteral("\\\\");
        else if (execArgument && c == u'%')
            text += QStringLiteral("%%");
        else
            text += c;
    }
    return text;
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
    // TryExec names the program too: once it is uninstalled, the desktop
    // passes over the entry it leaves behind in the user's own folder,
    // which no uninstall can reach.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tolvane\n"
                          "Comment=Meter the cost of a dial-up call by the minute\n"
                          "Icon=org.tolvane.Tolvane\n"
                          "TryExec=%2\n"
                          "Exec=\"%1\" --minimized\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(written(executable, true), written(executable, false))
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
