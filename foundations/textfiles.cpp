#include "foundations/textfiles.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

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
    const QStringList entries = folder.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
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

bool openExisting(const QDir &folder, const QString &name, QFile &file)
{
    const QString path = findEntry(folder, name);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}

namespace {

bool syncToDisk(QFile &file)
{
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

} // namespace

WriteResult replaceFile(const QString &path, const QByteArray &bytes)
{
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

WriteResult appendDurably(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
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
