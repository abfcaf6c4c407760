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

qint64 logSize(const QDir &folder)
{
    const QFileInfo log(TextFiles::pathFor(folder, CallLog::FileName));
    return log.isFile() ? log.size() : 0;
}

} // namespace

PendingCalls::Found PendingCalls::load()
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
    const CallLog::Records records = CallLog::Records::split(file.isOpen() ? file.read(MostBytesRead) : QByteArray());
    std::optional<qint64> sizeBefore;
    for (qsizetype i = 0; i < records.count(); ++i) {
        const QByteArrayView record = records.bytes(i);
        if (const std::optional<Call> call = CallLog::parseRecord(record)) {
            m_owed.append(*call);
            m_owedDetails.append(std::nullopt);
        } else if (std::optional<CallDetails> details = CallDetails::fromLine(record);
                   details && !m_owedDetails.isEmpty() && !m_owedDetails.constLast()) {
            // The whole record of the call above it.
            m_owedDetails.last() = std::move(details);
        } else if (record == QByteArrayView(RunningNote)) {
            // The call a run was metering is owed like the others now.
        } else if (record.startsWith(LogSizeNote)) {
            bool ok = false;
            const qint64 size = record.sliced(qsizetype(sizeof(LogSizeNote) - 1)).toLongLong(&ok);
            if (ok && size >= 0)
                sizeBefore = size;
            else
                whole = false;
        } else {
            whole = false;
        }
    }
    file.close();
    // What could not be read is set aside as it was, never overwritten or
    // deleted: the calls read from it are owed as usual.
    QString setAside;
    if (!whole) {
        setAside = path + QStringLiteral(".unreadable");
        for (int n = 2; QFileInfo::exists(setAside); ++n)
            setAside = path + QStringLiteral(".unreadable-%1").arg(n);
        if (!QFile::rename(path, setAside))
            setAside.clear();
        else if (!m_owed.isEmpty())
            save();
    }
    resolveAppended(sizeBefore);
    return {setAside, false};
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
    // be kept costs the call's length, never the call.
    QList<CallDetails> records;
    for (qsizetype i = 0; i < count; ++i)
        if (m_owedDetails[i])
            records.append(*m_owedDetails[i]);
    if (!records.isEmpty())
        CallDetails::append(m_folder, records, m_disk);
    m_owed.remove(0, count);
    m_owedDetails.remove(0, count);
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
    const CallLog::Records records = CallLog::Records::split(contents);
    qsizetype last = records.count() - 1;
    if (last >= 0 && CallDetails::fromLine(records.bytes(last)))
        --last; // the running call's whole record, below it
    if (last < 1 || records.bytes(last - 1) != QByteArrayView(RunningNote))
        return std::nullopt;
    return CallLog::parseRecord(records.bytes(last));
}

QList<PendingCalls::Call> PendingCalls::owedIn(const QDir &folder, bool withRunning)
{
    QList<Call> owed;
    QFile file;
    if (TextFiles::belongsToAnotherUser(TextFiles::pathFor(folder, FileName))
        || !TextFiles::openExisting(folder, FileName, file))
        return owed;
    const CallLog::Records records = CallLog::Records::split(file.read(MostBytesRead));
    bool running = false;
    for (qsizetype i = 0; i < records.count(); ++i) {
        if (records.bytes(i) == QByteArrayView(RunningNote))
            running = true;
        else if (const std::optional<Call> call = CallLog::parseRecord(records.bytes(i));
                 call && (withRunning || !running))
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
    if (const TextFiles::WriteResult noted = save(); !noted.ok && m_holdsCalls) {
        m_logSizeBefore.reset();
        return {noted, {}, {}};
    }
    Logged result{CallLog::append(m_folder, m_owed, m_disk), m_owed, m_owedDetails};
    m_logSizeBefore.reset();
    if (result.result.ok) {
        recordLogged(m_owed.size());
    } else {
        result.calls.clear();
        result.details.clear();
        // The append was cut back: the calls are kept for the next try.
        save();
    }
    return result;
}
