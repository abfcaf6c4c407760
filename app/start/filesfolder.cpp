#include "app/start/filesfolder.h"

#include "calllog/calllog.h"
#include "calllog/pendingcalls.h"
#include "foundations/textfiles.h"
#include "rates/ratesfile.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

namespace {

bool writable(const QString &folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

// Why files cannot be written in the folder, as the system says it (of its
// nearest part that exists, where it does not yet exist); empty where they can.
QString whyNotWritable(const QString &folder)
{
    QString existing = folder;
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    if (::access(QFile::encodeName(existing).constData(), W_OK | X_OK) == 0)
        return {};
    const QString reason = qt_error_string(errno);
    return existing == folder ? reason : QStringLiteral("%1: '%2'").arg(reason, existing);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("FilesFolder", text);
}

// Neither folder can be written: which were tried, why each failed, and what
// the user can do.
QString neitherWritable(const QDir &programFolder, const QString &userDataFolder)
{
    const QString beside = isSystemFolder(programFolder) ? tr("a system install keeps no files there")
                                                         : whyNotWritable(programFolder.path());
    const QString own = userDataFolder.isEmpty() ? tr("no home folder is known") : whyNotWritable(userDataFolder);
    return tr("Tolvane has nowhere to keep its rates and its log, so it does not start: it can write neither beside "
              "the program, in '%1' (%2), nor in your own data folder, '%3' (%4).\r\nMake one of these folders "
              "yours to write, or set XDG_DATA_HOME to a folder you can write, and start Tolvane again.")
        .arg(programFolder.path(), beside, userDataFolder.isEmpty() ? tr("none") : userDataFolder, own);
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
    return data.isEmpty() ? QString() : QDir::cleanPath(data + QStringLiteral("/tolvane"));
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
    if (keepsFiles(programFolder))
        return {programFolder, false, {}, {}};
    if (userDataFolder.isEmpty() || !QDir().mkpath(userDataFolder) || !writable(userDataFolder))
        return {programFolder, false, {}, neitherWritable(programFolder, userDataFolder)};
    FilesFolder chosen{QDir(userDataFolder), true, {}, {}};
    // A folder that has its rates already has been set up before: the
    // program folder's files are copied only into a new one.
    if (!TextFiles::findEntry(chosen.folder, RatesFile::FileName).isEmpty())
        return chosen;
    // The running call cut off there and the calls' whole records go with
    // the log, and the settings an administrator ships (the connection's
    // interface) with the rates.
    for (const QString &name :
         {RatesFile::FileName, CallLog::FileName, CallDetails::FileName, PendingCalls::FileName, Settings::FileName}) {
        QFile file;
        if (!TextFiles::findEntry(chosen.folder, name).isEmpty()
            || !TextFiles::openExisting(programFolder, name, file, TextFiles::Owner::Anyone))
            continue;
        if (TextFiles::copyInto(file, chosen.folder.filePath(name)).ok)
            chosen.copied << name;
    }
    return chosen;
}
