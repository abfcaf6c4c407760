#pragma once

#include "foundations/disk.h"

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

// The value of the `Count` decimal digits at `at` of a line at least that
// long, or -1 where one is not a digit.
template<int Count>
inline int digitsAt(QByteArrayView text, qsizetype at)
{
    int value = 0;
    for (int i = 0; i < Count; ++i) {
        const char c = text.data()[at + i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}
QString fromWindows1252(QByteArrayView bytes);

// A folder held by this process through a descriptor while the object
// lives: its files are found and written through the descriptor, whatever
// becomes of its name, so that a meter never writes into a folder it did
// not claim (one made or restored under the same name), and a folder
// renamed while it runs is the same folder to it.
class HeldFolder
{
public:
    explicit HeldFolder(const QDir &folder);
    ~HeldFolder();
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;
    // Whether the folder's name still leads to the folder held: false once
    // it was renamed, removed or replaced.
    bool nameLeadsHere() const;

private:
    QString m_path;
    int m_fd = -1;
};
// The folder to reach `folder`'s files through: the descriptor's where it
// is held (a path under /proc/self/fd), else `folder` itself.
QDir through(const QDir &folder);
// A path as the user knows it: one through a held folder's descriptor is
// given under the folder's name.
QString shownPath(const QString &path);

// The path of the entry called `name` in `folder` whatever its letter case,
// or an empty string when there is none. An exact match wins; among other
// matches the first in name order, so the choice is the same every time.
QString findEntry(const QDir &folder, const QString &name);

// The entry that exists under `name` whatever its case, else `name` itself.
QString pathFor(const QDir &folder, const QString &name);

// Whose files are opened: the running user's alone, as for every file
// Tolvane keeps; anyone's only for the files an administrator ships beside
// a program installed for everyone, which are read to be copied.
enum class Owner { User, Anyone };

// Opens the regular file called `name` in `folder`, whatever its letter
// case, for reading. A folder, pipe or device under that name is not
// opened, nor a symbolic link, nor (unless `owner` says anyone's) a file of
// another user's; opening never waits.
bool openExisting(const QDir &folder, const QString &name, QFile &file, Owner owner = Owner::User);

// Why the entry at `path` is not to be read or written as one of the
// program's files (a symbolic link, a folder, a FIFO, a device, a file of
// another user's), or an empty string where it is a regular file of the
// user's own or there is nothing yet.
QString notWritableAsAFile(const QString &path);
// Whether the entry at `path` is a regular file of another user's.
bool belongsToAnotherUser(const QString &path);

// Whether the two paths name the same file (the same device and inode),
// whatever names, links or letter cases lead to it.
bool sameFile(const QString &a, const QString &b);

// What the name of a replacement's temporary file begins with: a point, so
// that it is hidden, and a word of Tolvane's own, so that no copy a user
// keeps beside the files ("PhoneRates.Txt.backup") is ever taken for one.
inline const QString TemporaryPrefix = QStringLiteral(".tolvane-saving-");

// The mkstemp template of a temporary file that stands in for `path` until
// it takes its name: TemporaryPrefix and the name, beside it.
QByteArray temporaryTemplate(const QString &path);

// Removes the temporary files that replacements cut short left in `folder`:
// regular files of the user's own with no other name, named TemporaryPrefix,
// the name of the file being replaced, a point and six letters or digits.
void removeTemporaries(const QDir &folder);

struct WriteResult
{
    bool ok = true;
    QString error; // the system's words for what went wrong
};

// Replaces the file at `path` with `bytes` through a temporary file beside
// it (every write checked, synced to the disk, then renamed over the old
// one): the old file stays whole unless every byte of the new one reached
// the disk. Only a regular file is replaced; it keeps its permissions.
WriteResult replaceFile(const QString &path, const QByteArray &bytes, Disk &disk = Disk::system());

// Writes `bytes` over what the regular file at `path` holds, in place, and
// syncs it: for where no new file can be made beside it (a full disk, a
// folder the user may no longer change). Where that fails, what the file
// held is written back. Not whole on a power cut half way, as replaceFile is.
WriteResult rewriteInPlace(const QString &path, const QByteArray &bytes, Disk &disk = Disk::system());

// Removes the file at `path`; the system's words for why not, or an empty string.
QString removeFile(const QString &path, Disk &disk = Disk::system());

// Copies what is left to read of `from` into a new file at `path`, whole or not at all.
WriteResult copyInto(QFile &from, const QString &path, Disk &disk = Disk::system());

// Appends `bytes` to the file at `path` (creating it) in one write and
// flushes it to the disk; on any failure the file is cut back to its old
// length (or removed again if this call created it). Only a regular file
// is appended to.
WriteResult appendDurably(const QString &path, const QByteArray &bytes, Disk &disk = Disk::system());
// Appends whole lines as appendDurably() does; where the file's last line
// was cut short (a power cut during an append), they start on a line of their own.
WriteResult appendLines(const QString &path, const QByteArray &lines, Disk &disk = Disk::system());

} // namespace TextFiles
