#include "foundations/textfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>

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

QString findEntry(const QDir &folder, const QString &name)
{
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
    return existing.isEmpty() ? folder.filePath(name) : existing;
}

namespace {

// Opens without waiting on whatever is there (a FIFO would block the open)
// and keeps the descriptor only where it is a regular file.
int openRegular(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Reads and writes of a regular file never wait; the flag is dropped
    // so that a full write is never cut short.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

bool openExisting(const QDir &folder, const QString &name, QFile &file)
{
    const QString path = findEntry(folder, name);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    const int fd = openRegular(path, O_RDONLY);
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

void removeTemporaries(const QDir &folder, const QString &name)
{
    const QRegularExpression temporary(QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(name)),
                                       QRegularExpression::CaseInsensitiveOption);
    for (const QString &entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        struct stat st = {};
        const QString path = folder.filePath(entry);
        if (temporary.match(entry).hasMatch() && ::lstat(QFile::encodeName(path).constData(), &st) == 0
            && S_ISREG(st.st_mode))
            QFile::remove(path);
    }
}

QString notWritableAsAFile(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    const QString name = QFileInfo(path).fileName();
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

bool syncToDisk(QFile &file)
{
    return ::fsync(file.handle()) == 0;
}

} // namespace

WriteResult replaceFile(const QString &path, const QByteArray &bytes)
{
    // A save would otherwise write through a link to wherever it leads.
    if (const QString refused = notWritableAsAFile(path); !refused.isEmpty())
        return {false, refused};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, file.errorString()};
    // QSaveFile buffers: on a full disk a small write "succeeds" and, in Qt 6.4,
    // commit() can still report success after replacing the file with an empty
    // one. So every write is checked and the buffer is flushed before commit.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return {false, error};
    }
    if (!file.commit())
        return {false, file.errorString()};
    return {};
}

WriteResult copyInto(QFile &from, const QString &path)
{
    if (const QString refused = notWritableAsAFile(path); !refused.isEmpty())
        return {false, refused};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, file.errorString()};
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = from.read(chunk.data(), chunk.size());
        if (got < 0 || (got > 0 && file.write(chunk.constData(), got) != got) || !file.flush()) {
            const QString error = got < 0 ? from.errorString() : file.errorString();
            file.cancelWriting();
            return {false, error};
        }
        if (got == 0)
            break;
    }
    if (!file.commit())
        return {false, file.errorString()};
    return {};
}

WriteResult appendDurably(const QString &path, const QByteArray &bytes)
{
    if (const QString refused = notWritableAsAFile(path); !refused.isEmpty())
        return {false, refused};
    QFile file(path);
    const bool existed = file.exists();
    const int fd = openRegular(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW);
    if (fd < 0)
        return {false, errno == EINVAL || errno == ELOOP ? notWritableAsAFile(path) : qt_error_string(errno)};
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return {false, file.errorString()};
    const qint64 oldSize = file.size();
    // A write the disk takes only part of is followed by one for the rest,
    // which fails with the system's reason ("No space left on device").
    QString error;
    for (qint64 done = 0; done < bytes.size() && error.isEmpty();) {
        const qint64 wrote = file.write(bytes.constData() + done, bytes.size() - done);
        if (wrote <= 0)
            error = file.error() != QFileDevice::NoError ? file.errorString() : qt_error_string(errno);
        done += std::max<qint64>(wrote, 0);
    }
    if (error.isEmpty() && !syncToDisk(file))
        error = qt_error_string(errno);
    if (error.isEmpty())
        return {};
    // No half record may stay behind, nor a file that was not there before.
    file.resize(oldSize);
    syncToDisk(file);
    file.close();
    if (!existed)
        QFile::remove(path);
    return {false, error};
}

} // namespace TextFiles
