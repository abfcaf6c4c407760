#include "app/filesfolder.h"

#include "calllog/calllog.h"
#include "foundations/textfiles.h"
#include "rates/ratesfile.h"

#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {

bool writable(const QString &folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace

QString userDataFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/tolvane");
}

QDir filesFolderInUse(const QDir &programFolder, const QString &userDataFolder)
{
    if (writable(programFolder.path()) || userDataFolder.isEmpty()
        || TextFiles::findEntry(QDir(userDataFolder), RatesFile::FileName).isEmpty())
        return programFolder;
    return QDir(userDataFolder);
}

FilesFolder chooseFilesFolder(const QDir &programFolder, const QString &userDataFolder)
{
    if (writable(programFolder.path()) || userDataFolder.isEmpty())
        return {programFolder, false, {}};
    if (!QDir().mkpath(userDataFolder) || !writable(userDataFolder))
        return {programFolder, false, {}};
    FilesFolder chosen{QDir(userDataFolder), true, {}};
    // A folder that has its rates already has been set up before: the
    // program folder's files are copied only into a new one.
    if (!TextFiles::findEntry(chosen.folder, RatesFile::FileName).isEmpty())
        return chosen;
    for (const QString &name : {RatesFile::FileName, CallLog::FileName}) {
        QFile file;
        if (!TextFiles::findEntry(chosen.folder, name).isEmpty() || !TextFiles::openExisting(programFolder, name, file))
            continue;
        if (TextFiles::copyInto(file, chosen.folder.filePath(name)).ok)
            chosen.copied << name;
    }
    return chosen;
}
