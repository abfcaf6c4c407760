#include "foundations/textfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TextFiles {

// Opening a converter costs far more than converting a record, so each
// direction keeps one; the code page is single-byte, so nothing carries over
// from one text to the next once the state is reset.
QByteArray toWindows1252(QStringView text)
{
    static thread_local QStringEncoder encoder("windows-1252");
    encoder.resetState();
    return encoder.encode(text);
}

QString fromWindows1252(QByteArrayView bytes)
{
    static thread_local QStringDecoder decoder("windows-1252");
    decoder.resetState();
    return decoder.decode(bytes);
}

namespace {

// The folders held, by their absolute paths, and their descriptors.
struct HeldFolders
{
    QMutex mutex;
    QHash<QString, int> byPath;
};
HeldFolders &heldFolders()
{
    static HeldFolders held;
    return held;
}

QString descriptorPath(int fd)
{
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

} // namespace

HeldFolder::HeldFolder(const QDir &folder) : m_path(folder.absolutePath())
{
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    HeldFolders &held = heldFolders();
    const QMutexLocker lock(&held.mutex);
    held.byPath.insert(m_path, m_fd);
}

HeldFolder::~HeldFolder()
{
    if (m_fd < 0)
        return;
    {
        HeldFolders &held = heldFolders();
        const QMutexLocker lock(&held.mutex);
        held.byPath.remove(m_path);
    }
    ::close(m_fd);
}

bool HeldFolder::nameLeadsHere() const
{
    struct stat named = {}, kept = {};
    return m_fd < 0
           || (::stat(QFile::encodeName(m_path).constData(), &named) == 0 && ::fstat(m_fd, &kept) == 0
               && named.st_dev == kept.st_dev && named.st_ino == kept.st_ino);
}

QDir through(const QDir &folder)
{
    HeldFolders &held = heldFolders();
    const QMutexLocker lock(&held.mutex);
    if (held.byPath.isEmpty())
        return folder;
    const int fd = held.byPath.value(folder.absolutePath(), -1);
    return fd < 0 ? folder : QDir(descriptorPath(fd));
}

QString shownPath(const QString &path)
{
    if (!path.startsWith(QLatin1String("/proc/self/fd/")))
        return path;
    HeldFolders &held = heldFolders();
    const QMutexLocker lock(&held.mutex);
    for (auto it = held.byPath.cbegin(); it != held.byPath.cend(); ++it) {
        const QString prefix = descriptorPath(it.value());
        if (path == prefix || path.startsWith(prefix + u'/'))
            return it.key() + path.sliced(prefix.size());
    }
    return path;
}

QString findEntry(const QDir &named, const QString &name)
{
    const QDir folder = through(named);
    if (QFileInfo::exists(folder.filePath(name)))
        return folder.filePath(name);
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    }
    return {};
}

QString pathFor(const QDir &folder, const QString &name)
{
    const QString existing = findEntry(folder, name);
    return existing.isEmpty() ? through(folder).filePath(name) : existing;
}

namespace {

// Opens without following a link or waiting on whatever is there (a FIFO
// would block the open) and keeps the descriptor only where it is a regular
// file, of the user's own unless anyone's will do.
int openRegular(const QString &path, int flags, Owner owner = Owner::User)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat st = {};
    const bool stated = ::fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode) || (owner == Owner::User && st.st_uid != ::geteuid())) {
        ::close(fd);
        errno = stated && S_ISREG(st.st_mode) ? EPERM : EINVAL;
        return -1;
    }
    // Reads and writes of a regular file never wait; the flag is dropped
    // so that a full write is never cut short.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

bool openExisting(const QDir &folder, const QString &name, QFile &file, Owner owner)
{
    const QString path = findEntry(folder, name);
    if (path.isEmpty())
        return false;
    const int fd = openRegular(path, O_RDONLY, owner);
    if (fd < 0)
        return false;
    file.setFileName(path);
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat first = {};
    struct stat second = {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
           && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

QByteArray temporaryTemplate(const QString &path)
{
    const QFileInfo file(path);
    return QFile::encodeName(file.dir().filePath(TemporaryPrefix + file.fileName())) + ".XXXXXX";
}

void removeTemporaries(const QDir &named)
{
    const QDir folder = through(named);
    static const QRegularExpression temporary(
        QStringLiteral("^%1.+\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(TemporaryPrefix)));
    for (const QString &entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        struct stat st = {};
        const QByteArray path = QFile::encodeName(folder.filePath(entry));
        if (temporary.match(entry).hasMatch() && ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == ::geteuid() && st.st_nlink == 1)
            ::unlink(path.constData());
    }
}

bool belongsToAnotherUser(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid != ::geteuid();
}

QString notWritableAsAFile(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()))
        return {};
    const QString name = QFileInfo(path).fileName();
    if (S_ISREG(st.st_mode))
        return QCoreApplication::translate("TextFiles", "'%1' belongs to another user; Tolvane reads and writes only "
                                                        "files of your own and leaves this as it is.")
            .arg(name);
    const char *what = S_ISLNK(st.st_mode)    ? QT_TRANSLATE_NOOP("TextFiles", "'%1' is a symbolic link")
                       : S_ISDIR(st.st_mode)  ? QT_TRANSLATE_NOOP("TextFiles", "'%1' is a folder")
                       : S_ISFIFO(st.st_mode) ? QT_TRANSLATE_NOOP("TextFiles", "'%1' is a named pipe (FIFO)")
                       : S_ISSOCK(st.st_mode) ? QT_TRANSLATE_NOOP("TextFiles", "'%1' is a socket")
                                              : QT_TRANSLATE_NOOP("TextFiles", "'%1' is a device");
    return QCoreApplication::translate("TextFiles", what).arg(name)
           + QCoreApplication::translate("TextFiles", ", not a file; Tolvane writes only to a file of its own "
                                                      "and leaves this as it is.");
}

namespace {

// Writes every byte, however many calls that takes; false with errno set
// where the disk refuses.
bool writeAll(Disk &disk, int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t wrote = disk.write(fd, data, size_t(size));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            if (wrote == 0)
                errno = ENOSPC;
            return false;
        }
        data += wrote;
        size -= wrote;
    }
    return true;
}

bool syncToDisk(Disk &disk, int fd)
{
    return disk.fsync(fd) == 0;
}

// Closes a file written to: false with errno set where the system reports
// a write that failed late (a network file system does so at the close).
bool closeFile(Disk &disk, int fd)
{
    return disk.close(fd) == 0;
}

QString systemError(int error)
{
    return qt_error_string(error);
}

// A replacement under way: a new file beside the old one, which takes the
// old one's name only once every byte of it is on the disk. Until then the
// old file is as it was; should the program be cut short, the temporary
// file (".tolvane-saving-name.XXXXXX") is what is left, and the next start
// removes it.
class Replacement
{
public:
    Replacement(const QString &path, Disk &disk) : m_disk(disk), m_path(QFile::encodeName(path))
    {
        if (const QString refused = notWritableAsAFile(path); !refused.isEmpty()) {
            m_error = refused;
            return;
        }
        // A file replaced keeps the permissions it had; a new one gets the usual ones.
        struct stat old = {};
        const bool existed = ::stat(m_path.constData(), &old) == 0;
        m_temporary = temporaryTemplate(path);
        m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
        if (m_fd < 0) {
            fail(errno);
            return;
        }
        mode_t mode = 0666;
        if (existed) {
            mode = old.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode &= ~mask;
        }
        if (::fchmod(m_fd, mode) != 0)
            fail(errno);
    }
    ~Replacement() { cancel(); }
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    WriteResult result() const { return {ok(), m_error}; }

    bool write(const char *data, qint64 size)
    {
        if (ok() && !writeAll(m_disk, m_fd, data, size))
            fail(errno);
        return ok();
    }

    WriteResult commit()
    {
        if (ok() && !syncToDisk(m_disk, m_fd))
            fail(errno);
        if (ok()) {
            if (!closeFile(m_disk, std::exchange(m_fd, -1)))
                fail(errno);
        }
        if (ok() && m_disk.rename(m_temporary.constData(), m_path.constData()) != 0)
            fail(errno);
        if (!ok())
            return result();
        m_temporary.clear();
        // The new name lasts once the folder is on the disk too; a file
        // system that cannot sync a folder has nothing more to do. One that
        // fails to is told: the new text is in place, but may not outlast
        // a power cut.
        const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(m_path)).path());
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return {};
        const bool synced = syncToDisk(m_disk, dir) || errno == EINVAL || errno == EROFS;
        const int error = errno;
        ::close(dir);
        return synced ? WriteResult{} : WriteResult{false, systemError(error)};
    }

private:
    void fail(int error)
    {
        if (m_error.isEmpty())
            m_error = systemError(error);
        cancel();
    }
    void cancel()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
        if (!m_temporary.isEmpty())
            ::unlink(std::exchange(m_temporary, QByteArray()).constData());
    }

    Disk &m_disk;
    QByteArray m_path;
    QByteArray m_temporary;
    int m_fd = -1;
    QString m_error;
};

} // namespace

QString removeFile(const QString &path, Disk &disk)
{
    if (disk.unlink(QFile::encodeName(path).constData()) != 0)
        return systemError(errno);
    return {};
}

WriteResult replaceFile(const QString &path, const QByteArray &bytes, Disk &disk)
{
    Replacement file(path, disk);
    file.write(bytes.constData(), bytes.size());
    return file.commit();
}

WriteResult rewriteInPlace(const QString &path, const QByteArray &bytes, Disk &disk)
{
    const int fd = openRegular(path, O_RDWR);
    if (fd < 0)
        return {false, systemError(errno)};
    // The files written so are a few records long.
    QByteArray old(1 << 16, Qt::Uninitialized);
    const ssize_t got = ::pread(fd, old.data(), old.size(), 0);
    if (got < 0 || got == old.size()) {
        const int error = got < 0 ? errno : EFBIG;
        ::close(fd);
        return {false, systemError(error)};
    }
    old.truncate(got);
    auto writeOver = [fd, &disk](const QByteArray &with) {
        return ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(disk, fd, with.constData(), with.size())
               && ::ftruncate(fd, with.size()) == 0 && syncToDisk(disk, fd);
    };
    int error = 0;
    if (!writeOver(bytes)) {
        error = errno;
        writeOver(old);
    }
    if (!closeFile(disk, fd) && error == 0)
        error = errno;
    return error == 0 ? WriteResult{} : WriteResult{false, systemError(error)};
}

WriteResult copyInto(QFile &from, const QString &path, Disk &disk)
{
    Replacement file(path, disk);
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (qint64 got = 0; file.ok() && (got = from.read(chunk.data(), chunk.size())) != 0;) {
        if (got < 0)
            return {false, from.errorString()};
        file.write(chunk.constData(), got);
    }
    return file.commit();
}

WriteResult appendLines(const QString &path, const QByteArray &lines, Disk &disk)
{
    QFile file(path);
    const bool cutShort = QFileInfo(path).isFile() && file.size() > 0 && file.open(QIODevice::ReadOnly)
                          && file.seek(file.size() - 1) && file.read(1) != "\n";
    file.close();
    return appendDurably(path, cutShort ? LineEnd + lines : lines, disk);
}

WriteResult appendDurably(const QString &path, const QByteArray &bytes, Disk &disk)
{
    if (const QString refused = notWritableAsAFile(path); !refused.isEmpty())
        return {false, refused};
    const bool existed = QFileInfo::exists(path);
    const int fd = openRegular(path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        return {false,
                errno == EINVAL || errno == ELOOP || errno == EPERM ? notWritableAsAFile(path) : systemError(errno)};
    struct stat before = {};
    ::fstat(fd, &before);
    // A write the disk takes only part of is followed by one for the rest,
    // which fails with the system's reason ("No space left on device").
    int error = 0;
    if (!writeAll(disk, fd, bytes.constData(), bytes.size()) || !syncToDisk(disk, fd))
        error = errno;
    if (error == 0) {
        ::close(fd);
        return {};
    }
    // No half record may stay behind, nor a file that was not there before.
    if (::ftruncate(fd, before.st_size) == 0)
        ::fsync(fd);
    ::close(fd);
    if (!existed)
        QFile::remove(path);
    return {false, systemError(error)};
}

} // namespace TextFiles
