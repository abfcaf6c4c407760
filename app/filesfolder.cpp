#include "app/filesfolder.h"

#include "calllog/calllog.h"
#include "calllog/costsettings.h"
#include "calllog/pendingcalls.h"
#include "foundations/textfiles.h"
#include "rates/ratesfile.h"

#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

bool writable(const QString &folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

// Whether the program folder is where the program keeps its files: one the
// user can write, unless a system install put it there.
bool keepsFiles(const QDir &programFolder)
{
    return writable(programFolder.path()) && !isSystemFolder(programFolder);
}

} // namespace

bool isSystemFolder(const QDir &folder)
{
    const QString path = folder.absolutePath() + u'/';
    return path.startsWith(QLatin1String("/usr/")) || path.startsWith(QLatin1String("/opt/"));
}

QString userDataFolder()
{
    // A relative XDG_DATA_HOME is ignored, as the base directory rules say:
    // it would give each folder the program is started from a log of its own.
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || QDir::isRelativePath(data)) {
        // Without HOME the user's own home is the one the system knows, so
        // that a start without it keeps to the same files as any other.
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty() || QDir::isRelativePath(home)) {
            const passwd *user = ::getpwuid(::getuid());
            home = user && user->pw_dir ? QFile::decodeName(user->pw_dir) : QString();
        }
        data = home.isEmpty() || QDir::isRelativePath(home) ? QString() : home + QStringLiteral("/.local/share");
    }
    return data.isEmpty() ? QString() : data + QStringLiteral("/tolvane");
}

QDir filesFolderInUse(const QDir &programFolder, const QString &userDataFolder)
{
    if (keepsFiles(programFolder) || userDataFolder.isEmpty())
        return programFolder;
    // The folder chooseFilesFolder would make: its nearest existing part
    // must be one the user can write.
    QString existing = userDataFolder;
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    if (!writable(existing))
        return programFolder;
    // Before the user's first start their folder is still the one named:
    // the program folder's files are never theirs to read as their own.
    return QDir(userDataFolder);
}

FilesFolder chooseFilesFolder(const QDir &programFolder, const QString &userDataFolder)
{
    if (keepsFiles(programFolder) || userDataFolder.isEmpty())
        return {programFolder, false, {}};
    if (!QDir().mkpath(userDataFolder) || !writable(userDataFolder))
        return {programFolder, false, {}};
    FilesFolder chosen{QDir(userDataFolder), true, {}};
    // A folder that has its rates already has been set up before: the
    // program folder's files are copied only into a new one.
    if (!TextFiles::findEntry(chosen.folder, RatesFile::FileName).isEmpty())
        return chosen;
    // The running call cut off there goes with the log, and the settings an
    // administrator ships (the connection's interface) with the rates.
    for (const QString &name :
         {RatesFile::FileName, CallLog::FileName, PendingCalls::FileName, CostSettings::FileName}) {
        QFile file;
        if (!TextFiles::findEntry(chosen.folder, name).isEmpty()
            || !TextFiles::openExisting(programFolder, name, file, TextFiles::Owner::Anyone))
            continue;
        if (TextFiles::copyInto(file, chosen.folder.filePath(name)).ok)
            chosen.copied << name;
    }
    return chosen;
}
