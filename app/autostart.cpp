#include "app/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Autostart {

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
    // entry's strings are read; a percent sign is doubled.
    QString quoted;
    for (const QChar c : executable) {
        if (c == u'"' || c == u'`' || c == u'$')
            quoted += QStringLiteral("\\\\");
        else if (c == u'\\')
            quoted += QStringLiteral("\\\\\\");
        else if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tolvane\n"
                          "Comment=Meter the cost of a dial-up call by the minute\n"
                          "Icon=org.tolvane.Tolvane\n"
                          "Exec=\"%1\" --minimized\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(quoted)
        .toUtf8();
}

TextFiles::WriteResult turnOn(const QString &executable)
{
    const QString path = entryPath();
    if (path.isEmpty())
        return {false, QStringLiteral("no home folder to keep the autostart entry in")};
    if (!QDir().mkpath(QFileInfo(path).path()))
        return {false, QStringLiteral("the folder '%1' cannot be made").arg(QFileInfo(path).path())};
    return TextFiles::replaceFile(path, entryText(executable));
}

TextFiles::WriteResult turnOff()
{
    const QString path = entryPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    QFile entry(path);
    if (!entry.remove())
        return {false, entry.errorString()};
    return {};
}

} // namespace Autostart
