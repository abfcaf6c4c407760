#include "app/start/programfolder.h"

#include <QFile>

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray() : slash == 0 ? QByteArray("/") : path.left(slash);
}

bool isTheExecutable(int folder, const QByteArray &name)
{
    struct stat exe = {}, found = {};
    return ::stat("/proc/self/exe", &exe) == 0 && ::fstatat(folder, name.constData(), &found, 0) == 0
           && exe.st_dev == found.st_dev && exe.st_ino == found.st_ino;
}

} // namespace

std::optional<QDir> programFolder(const char *argv0)
{
    QByteArray folder;
    QByteArray name;
    QByteArray link(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink("/proc/self/exe", link.data(), size_t(link.size()));
    if (length > 0 && length < link.size() && link.startsWith('/')) {
        link.truncate(length);
        folder = folderOf(link);
        name = link.mid(folder.size() + 1);
    } else if (argv0 && std::strchr(argv0, '/')) {
        // The kernel cannot give a path longer than PATH_MAX; the program was
        // started by one relative to a folder it is in, which leads there.
        const QByteArray given(argv0);
        folder = folderOf(given);
        name = given.mid(folder.size() + 1);
    } else {
        return std::nullopt;
    }
    const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    if (!isTheExecutable(fd, name)) {
        ::close(fd);
        return std::nullopt;
    }
    const QString decoded = QFile::decodeName(folder);
    if (folder.startsWith('/') && QFile::encodeName(decoded) == folder && QDir(decoded).exists()) {
        ::close(fd);
        return QDir(decoded);
    }
    // Kept open: the folder is reached through it from now on.
    return QDir(QStringLiteral("/proc/self/fd/%1").arg(fd));
}
