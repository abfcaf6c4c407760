#include "calllog/pendingcalls.h"

#include <QFile>

#include <algorithm>

namespace {

using CallLog::Call;

// The file is a few records long; anything much larger is not ours.
constexpr qint64 MostBytesRead = 1 << 20;

// The last records of the log, as many as could have been appended by the
// one write that a crash may have come after.
QList<Call> lastLogged(const QDir &folder, qsizetype count)
{
    QFile log;
    if (count == 0 || !TextFiles::openExisting(folder, CallLog::FileName, log))
        return {};
    const qint64 tail = std::min<qint64>(log.size(), (count + 1) * 64);
    if (!log.seek(log.size() - tail))
        return {};
    const CallLog::Records records = CallLog::Records::split(log.read(tail));
    QList<Call> calls;
    for (qsizetype i = std::max<qsizetype>(0, records.count() - count); i < records.count(); ++i)
        if (const std::optional<Call> call = CallLog::parseRecord(records.bytes(i)))
            calls.append(*call);
    return calls;
}

bool sameCall(const Call &a, const Call &b)
{
    return a.date == b.date && a.startTime == b.startTime;
}

} // namespace

void PendingCalls::load()
{
    m_owed.clear();
    QFile file;
    if (!TextFiles::openExisting(m_folder, FileName, file))
        return;
    const CallLog::Records records = CallLog::Records::split(file.read(MostBytesRead));
    for (qsizetype i = 0; i < records.count(); ++i)
        if (const std::optional<Call> call = CallLog::parseRecord(records.bytes(i)))
            m_owed.append(*call);
}

TextFiles::WriteResult PendingCalls::save()
{
    QList<Call> calls = m_owed;
    if (m_running)
        calls.append(*m_running);
    const QString path = TextFiles::pathFor(m_folder, FileName);
    if (calls.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            return {false, QFile(path).errorString()};
        return {};
    }
    QByteArray bytes;
    for (const Call &call : calls)
        bytes += CallLog::record(call);
    return TextFiles::replaceFile(path, bytes);
}

TextFiles::WriteResult PendingCalls::keepRunning(std::optional<Call> running)
{
    m_running = running;
    return save();
}

PendingCalls::Logged PendingCalls::log(std::optional<Call> stopped)
{
    m_running.reset();
    QList<Call> calls = m_owed;
    if (stopped)
        calls.append(*stopped);
    const QList<Call> logged = lastLogged(m_folder, calls.size());
    calls.removeIf([&](const Call &call) {
        return std::any_of(logged.begin(), logged.end(), [&](const Call &l) { return sameCall(l, call); });
    });
    Logged result{{}, calls};
    if (!calls.isEmpty())
        result.result = CallLog::append(m_folder, calls);
    if (result.result.ok) {
        m_owed.clear();
    } else {
        m_owed = calls;
        result.calls.clear();
    }
    // The file goes only once the log holds its calls for good; where the
    // append failed it keeps them for the next try. Should the file outlive
    // a good append, the next start finds its calls at the log's end.
    save();
    return result;
}
