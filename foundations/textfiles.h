#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// The conventions both of the program's text files keep: single-byte
// Windows-1252 text, CR LF line ends, a fixed name found whatever its letter
// case, and writes that either complete or leave the old file as it was.
namespace TextFiles {

inline constexpr char LineEnd[] = "\r\n";

QByteArray toWindows1252(QStringView text);
QString fromWindows1252(QByteArrayView bytes);

// The path of the entry called `name` in `folder` whatever its letter case,
// or an empty string when there is none. An exact match wins; among other
// matches the first in name order, so the choice is the same every time.
QString findEntry(const QDir &folder, const QString &name);

// The entry that exists under `name` whatever its case, else `name` itself.
QString pathFor(const QDir &folder, const QString &name);

// Opens the regular file called `name` in `folder`, whatever its letter
// case, for reading. A folder or pipe under that name is not opened.
bool openExisting(const QDir &folder, const QString &name, QFile &file);

struct WriteResult
{
    bool ok = true;
    QString error; // the system's words for what went wrong
};

// Replaces the file at `path` with `bytes` through a temporary file and a
// rename: the old file stays whole unless every byte of the new one reached the disk.
WriteResult replaceFile(const QString &path, const QByteArray &bytes);

// Appends `bytes` to the file at `path` (creating it) in one write and
// flushes it to the disk; on any failure the file is cut back to its old
// length (or removed again if this call created it).
WriteResult appendDurably(const QString &path, const QByteArray &bytes);

} // namespace TextFiles
