#include "calllog/pendingcalls.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using CallLog::Call;

// The file is a few records long; anything much larger is not ours.
constexpr qint64 MostBytesRead = 1 << 20;

// The line that notes the log's size before an append. It is no call
// record, so a reader of the records alone leaves it out.
constexpr char LogSizeNote[] = "Calls.log bytes before: ";
// The line before the running call's record: the calls before it are owed,
// stopped but not yet logged.
constexpr char RunningNote[] = "The call below is running";

// The line that notes the size of the calls' whole records before they
// are appended, so that a run cut short after that append does not append
// them again.
constexpr char DetailsSizeNote[] = "Calls.details bytes before: ";

qint64 sizeOf(const QDir &folder, const QString &name)
{
    const QFileInfo file(TextFiles::pathFor(folder, name));
    return file.isFile() ? file.size() : 0;
}

qint64 logSize(const QDir &folder)
{
    return sizeOf(folder, CallLog::FileName);
}

// The file's lines, without their line ends, leaving out empty ones. A line
// is never split at a comma: a record's values may hold one ("interface=a,b").
QList<QByteArrayView> linesOf(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        QByteArrayView line = end < 0 ? bytes : bytes.first(end);
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            lines.append(line);
    }
    return lines;
}

// A line that is a call's record as the log writes it, quotes and all.
std::optional<Call> callOn(QByteArrayView line)
{
    line = line.trimmed();
    if (line.size() < 2 || !line.startsWith('"') || !line.endsWith('"'))
        return std::nullopt;
    return CallLog::parseRecord(line.sliced(1, line.size() - 2));
}

// A whole number noted after `note` on the line, or -1.
template<size_t N>
qint64 notedSize(QByteArrayView line, const char (&)[N])
{
    bool ok = false;
    const qint64 size = line.sliced(qsizetype(N - 1)).toLongLong(&ok);
    return ok && size >= 0 ? size : -1;
}

} // namespace

PendingCalls::Found PendingCalls::load()
{
    Found found = loadFile();
    if (m_leftAsItIs.isEmpty()) {
        found.fromSetAside = owedFromSetAside();
        if (found.fromSetAside > 0)
            save();
    }
    return found;
}

PendingCalls::Found PendingCalls::loadFile()
{
    m_owed.clear();
    m_owedDetails.clear();
    m_leftAsItIs.clear();
    m_holdsCalls = false;
    // Anything but a regular file of the user's own with one name is not
    // ours: it is left as it is, and writing the record is refused (and
    // told) instead. Judged before it is opened, so that a file the user
    // cannot read is not taken for one that cannot be read whole.
    const QString path = TextFiles::findEntry(m_folder, FileName);
    struct stat st = {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    const QString name = QFileInfo(path).fileName();
    if (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1)) {
        m_leftAsItIs = QCoreApplication::translate("PendingCalls", "'%1' is a link to a file that has another name, "
                                                                   "and is left as it is")
                           .arg(name);
        return {{}, false, true};
    }
    if (!S_ISREG(st.st_mode))
        return {};
    if (st.st_uid != ::geteuid()) {
        m_leftAsItIs =
            QCoreApplication::translate("PendingCalls", "'%1' belongs to another user, and is left as it is").arg(name);
        return {{}, true};
    }
    QFile file;
    bool whole = TextFiles::openExisting(m_folder, FileName, file) && file.size() <= MostBytesRead;
    m_holdsCalls = file.isOpen();
    const QByteArray bytes = file.isOpen() ? file.read(MostBytesRead) : QByteArray();
    std::optional<qint64> sizeBefore;
    for (const QByteArrayView line : linesOf(bytes)) {
        if (const std::optional<Call> call = callOn(line)) {
            m_owed.append(*call);
            m_owedDetails.append(std::nullopt);
        } else if (std::optional<CallDetails> details = CallDetails::fromLine(line);
                   details && !m_owedDetails.isEmpty() && !m_owedDetails.constLast()) {
            // The whole record of the call above it.
            m_owedDetails.last() = std::move(details);
        } else if (line == QByteArrayView(RunningNote)) {
            // The call a run was metering is owed like the others now.
        } else if (line.startsWith(LogSizeNote) && notedSize(line, LogSizeNote) >= 0) {
            sizeBefore = notedSize(line, LogSizeNote);
        } else if (line.startsWith(DetailsSizeNote) && notedSize(line, DetailsSizeNote) >= 0) {
            m_detailsSizeBefore = notedSize(line, DetailsSizeNote);
        } else {
            whole = false;
        }
    }
    // What could not be read is set aside as it was, never overwritten or
    // deleted: the calls read from it are owed as usual. A copy is made
    // first and the file is replaced by what was read only then, so that a
    // run cut short half way leaves the file as it was, to be read again.
    QString setAside;
    if (!whole && file.isOpen()) {
        setAside = path + QStringLiteral(".unreadable");
        for (int n = 2; QFileInfo::exists(setAside); ++n)
            setAside = path + QStringLiteral(".unreadable-%1").arg(n);
        if (file.seek(0) && TextFiles::copyInto(file, setAside, m_disk).ok) {
            if (!m_owed.isEmpty() ? !save().ok : !TextFiles::removeFile(path, m_disk).isEmpty()) {
                // Not replaced: the copy goes, and the file is read again next time.
                QFile::remove(setAside);
                setAside.clear();
            }
        } else if (QFile::rename(path, setAside)) {
            // No room for a copy: moved aside, as no room is needed for that.
            if (!m_owed.isEmpty())
                save();
        } else {
            setAside.clear();
        }
    }
    file.close();
    resolveAppended(sizeBefore);
    return {setAside, false};
}

qsizetype PendingCalls::owedFromSetAside()
{
    // Records set aside by earlier runs are read again at each start: a call
    // in one that is neither in the log nor owed (a run cut short as it set
    // the record aside) is owed again, never dropped unsaid.
    const QString prefix = QFileInfo(TextFiles::pathFor(m_folder, FileName)).fileName() + QStringLiteral(".unreadable");
    const QDir folder = TextFiles::through(m_folder);
    const QStringList names = folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden, QDir::Name);
    if (names.isEmpty())
        return 0;
    // A call in several of them (a copy made again by a run cut short) is
    // one call: each is owed as often as the file that holds it most does.
    QList<std::pair<Call, std::optional<CallDetails>>> found;
    QHash<QByteArray, qsizetype> mostInAFile; // each call's count in `found`
    for (const QString &name : names) {
        if (!name.startsWith(prefix) || TextFiles::belongsToAnotherUser(folder.filePath(name)))
            continue;
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.read(MostBytesRead);
        QList<std::pair<Call, std::optional<CallDetails>>> inFile;
        for (const QByteArrayView line : linesOf(bytes)) {
            if (const std::optional<Call> call = callOn(line))
                inFile.append({*call, std::nullopt});
            else if (std::optional<CallDetails> details = CallDetails::fromLine(line);
                     details && !inFile.isEmpty() && !inFile.constLast().second)
                inFile.last().second = std::move(details);
        }
        QHash<QByteArray, qsizetype> seen;
        for (auto &entry : inFile) {
            const QByteArray record = CallLog::record(entry.first);
            qsizetype &most = mostInAFile[record];
            if (++seen[record] > most) {
                ++most;
                found.append(std::move(entry));
            }
        }
    }
    if (found.isEmpty())
        return 0;
    // The calls the log holds and those owed, each counted as often as it is there.
    QHash<QByteArray, qsizetype> known;
    CallLog::WholeLog(m_folder).forEachRecord([&known](QByteArrayView record, bool) {
        if (const std::optional<Call> call = CallLog::parseRecord(record))
            ++known[CallLog::record(*call)];
    });
    for (const Call &call : std::as_const(m_owed))
        ++known[CallLog::record(call)];
    qsizetype added = 0;
    for (auto &[call, details] : found) {
        qsizetype &count = known[CallLog::record(call)];
        if (count > 0) {
            --count;
            continue;
        }
        m_owed.append(call);
        m_owedDetails.append(std::move(details));
        ++added;
    }
    return added;
}

void PendingCalls::resolveAppended(std::optional<qint64> sizeBefore)
{
    // The last run was appending these calls: the records after the size
    // it noted are those the append wrote before the run was cut short.
    if (!sizeBefore || m_owed.isEmpty())
        return;
    const qint64 size = logSize(m_folder);
    if (size <= *sizeBefore)
        return;
    const CallLog::ReadResult appended = CallLog::read(m_folder, size - *sizeBefore);
    qsizetype logged = 0;
    for (qsizetype i = 0; i < appended.records.count() && logged < m_owed.size(); ++i) {
        if (CallLog::parseRecord(appended.records.bytes(i)) != m_owed[logged])
            break;
        ++logged;
    }
    if (logged > 0) {
        recordLogged(logged);
        save();
    }
}

void PendingCalls::recordLogged(qsizetype count)
{
    // The records follow their calls into their own file; one that cannot
    // be kept costs the call's length, never the call, and is told.
    QList<CallDetails> records;
    for (qsizetype i = 0; i < count; ++i)
        if (m_owedDetails[i])
            records.append(*m_owedDetails[i]);
    if (!records.isEmpty() && !alreadyRecorded(records)) {
        const TextFiles::WriteResult recorded = CallDetails::append(m_folder, records, m_disk);
        if (!recorded.ok)
            m_recordsNotKept = recorded.error;
    }
    m_detailsSizeBefore.reset();
    m_owed.remove(0, count);
    m_owedDetails.remove(0, count);
}

bool PendingCalls::alreadyRecorded(const QList<CallDetails> &records) const
{
    // A run cut short after it appended them, before it noted that it had:
    // the file holds exactly these records after the size it noted.
    if (!m_detailsSizeBefore)
        return false;
    QFile file;
    if (!TextFiles::openExisting(m_folder, CallDetails::FileName, file) || !file.seek(*m_detailsSizeBefore))
        return false;
    QByteArray expected;
    for (const CallDetails &record : records)
        expected += record.line();
    return file.read(expected.size() + 1) == expected;
}

TextFiles::WriteResult PendingCalls::save()
{
    const TextFiles::WriteResult saved = write();
    m_kept = saved.ok;
    return saved;
}

QByteArray PendingCalls::contents() const
{
    QByteArray bytes;
    if (m_logSizeBefore)
        bytes += LogSizeNote + QByteArray::number(*m_logSizeBefore) + TextFiles::LineEnd;
    if (m_detailsSizeBefore)
        bytes += DetailsSizeNote + QByteArray::number(*m_detailsSizeBefore) + TextFiles::LineEnd;
    // Each call's whole record, where it has one, on the line below it.
    for (qsizetype i = 0; i < m_owed.size(); ++i) {
        bytes += CallLog::record(m_owed[i]);
        if (m_owedDetails[i])
            bytes += m_owedDetails[i]->line();
    }
    if (m_running) {
        bytes += QByteArray(RunningNote) + TextFiles::LineEnd + CallLog::record(*m_running);
        if (m_runningDetails)
            bytes += m_runningDetails->line();
    }
    return bytes;
}

std::optional<PendingCalls::Call> PendingCalls::runningIn(const QByteArray &contents)
{
    const QList<QByteArrayView> lines = linesOf(contents);
    qsizetype last = lines.size() - 1;
    if (last >= 0 && CallDetails::fromLine(lines[last]))
        --last; // the running call's whole record, below it
    if (last < 1 || lines[last - 1] != QByteArrayView(RunningNote))
        return std::nullopt;
    return callOn(lines[last]);
}

QList<PendingCalls::Call> PendingCalls::owedIn(const QDir &folder, bool withRunning)
{
    QList<Call> owed;
    QFile file;
    if (TextFiles::belongsToAnotherUser(TextFiles::pathFor(folder, FileName))
        || !TextFiles::openExisting(folder, FileName, file))
        return owed;
    bool running = false;
    const QByteArray bytes = file.read(MostBytesRead);
    for (const QByteArrayView line : linesOf(bytes)) {
        if (line == QByteArrayView(RunningNote))
            running = true;
        else if (const std::optional<Call> call = callOn(line); call && (withRunning || !running))
            owed.append(*call);
    }
    return owed;
}

TextFiles::WriteResult PendingCalls::write()
{
    const QString path = TextFiles::pathFor(m_folder, FileName);
    if (!m_leftAsItIs.isEmpty())
        return {false, m_leftAsItIs};
    if (m_owed.isEmpty() && !m_running) {
        if (!QFileInfo::exists(path)) {
            m_holdsCalls = false;
            return {};
        }
        const QString error = TextFiles::removeFile(path, m_disk);
        if (error.isEmpty()) {
            m_holdsCalls = false;
            return {};
        }
        // Where it cannot go, it is emptied, so that the calls just logged
        // are never logged again from it.
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return {false, error};
        const bool emptied = ::fsync(fd) == 0;
        if (::close(fd) != 0 || !emptied)
            return {false, qt_error_string(errno)};
        m_holdsCalls = false;
        return {};
    }
    TextFiles::WriteResult replaced = TextFiles::replaceFile(path, contents(), m_disk);
    // Where no new file can be made beside it (a full disk, a folder the
    // user may no longer change), the file that holds calls is brought up to
    // date in place, so that what it says stays true.
    if (!replaced.ok && m_holdsCalls && TextFiles::rewriteInPlace(path, contents(), m_disk).ok)
        replaced = {};
    if (replaced.ok)
        m_holdsCalls = true;
    return replaced;
}

TextFiles::WriteResult PendingCalls::keepRunning(std::optional<Call> running, std::optional<CallDetails> details)
{
    m_running = running;
    m_runningDetails = running ? details : std::nullopt;
    return save();
}

PendingCalls::Logged PendingCalls::log(std::optional<Call> stopped, std::optional<CallDetails> details)
{
    m_running.reset();
    m_runningDetails.reset();
    if (stopped) {
        m_owed.append(*stopped);
        m_owedDetails.append(details);
    }
    if (m_owed.isEmpty())
        return {};
    // Should the run be cut short after the append, the next start finds
    // the calls after this size in the log and does not log them twice.
    // Where the file holds calls and the note cannot be written, a kill
    // after the append would have them logged again, so none is made: the
    // calls stay owed (the file holds them as it did) and the failure is
    // the caller's to tell.
    m_logSizeBefore = logSize(m_folder);
    m_detailsSizeBefore = sizeOf(m_folder, CallDetails::FileName);
    if (const TextFiles::WriteResult noted = save(); !noted.ok && m_holdsCalls) {
        m_logSizeBefore.reset();
        m_detailsSizeBefore.reset();
        return {noted, {}, {}};
    }
    Logged result{CallLog::append(m_folder, m_owed, m_disk), m_owed, m_owedDetails};
    m_logSizeBefore.reset();
    if (result.result.ok) {
        // Appended now, not by a run before.
        m_detailsSizeBefore.reset();
        recordLogged(m_owed.size());
    } else {
        m_detailsSizeBefore.reset();
        result.calls.clear();
        result.details.clear();
        // The append was cut back: the calls are kept for the next try.
        save();
    }
    return result;
}
