#pragma once

#include "calllog/calldetails.h"
#include "calllog/calllog.h"

#include <QDir>
#include <QList>

#include <optional>

// Calls owed to the log: the call being metered, kept as of its last charged
// minute so that a crash, a kill or a power cut cannot lose it, and stopped
// calls whose line could not be appended yet (a full disk, a read-only
// folder). They live in "Calls.pending" beside the log, in the log's own
// record form, replaced whole at each change so that the file on disk is
// always complete; once the log durably holds them the file goes. Before
// each append the file also notes the log's size, so that the next start
// knows exactly which of its calls a crash right after the append had
// already logged, even two calls alike to the penny. Only the meter that
// holds its folder reads or writes it.
class PendingCalls
{
public:
    using Call = CallLog::Call;
    static inline const QString FileName = QStringLiteral("Calls.pending");

    // Written to `disk`.
    explicit PendingCalls(QDir folder, Disk &disk = Disk::system()) : m_folder(std::move(folder)), m_disk(disk) {}

    // Reads what an earlier run left behind: calls it could not log, less
    // those its last append had logged. A file that cannot be read whole
    // (lines that are not call records, a read that fails) is set aside
    // under another name, as it was, and that name is given; the calls
    // read from it are owed all the same. A file of another user's is not
    // read at all: its calls are not this user's to log. It is left as it
    // is, and nothing is written under its name while it is there; so is a
    // link under the name (a symbolic link, or a file with a second name,
    // which may be the log itself), whose calls are not read either.
    // Records set aside before are read again: a call in one that is
    // neither in the log nor owed is owed again, and counted.
    struct Found
    {
        QString setAside;           // the name the file was set aside under
        bool notOurs = false;       // another user's file
        bool linked = false;        // a link to a file, or a file with another name
        qsizetype fromSetAside = 0; // calls owed again from records set aside before
    };
    Found load();
    // The running call the file's bytes name, if they name one: owed calls
    // are not running.
    static std::optional<Call> runningIn(const QByteArray &contents);
    // The calls a folder's file names as owed, read without changing it, for
    // a reader that is not the meter (the command line, the Costs Summary):
    // with the running call where `withRunning` (a run that ended without
    // logging it: the next start logs it).
    static QList<Call> owedIn(const QDir &folder, bool withRunning);
    const QList<Call> &owed() const { return m_owed; }
    // The whole record of each call owed, where it has one.
    const QList<std::optional<CallDetails>> &owedDetails() const { return m_owedDetails; }

    // The call being metered, as it stands now, with its whole record as it
    // would be logged should the run be cut short now; both are written to
    // the file at once. Nothing: no call is being metered.
    TextFiles::WriteResult keepRunning(std::optional<Call> running, std::optional<CallDetails> details = {});

    struct Logged
    {
        TextFiles::WriteResult result;
        QList<Call> calls;                         // appended by this call to log(), oldest first
        QList<std::optional<CallDetails>> details; // the whole record of each, where it has one
    };
    // Appends the owed calls and then `stopped` (the call just stopped, if
    // any) to the log. Where the append fails, all of them stay owed, in the
    // file. Where it succeeds the file still names them, with the log's size
    // before, until settle().
    // The call stopped may bring its whole record, appended beside the log
    // once the call is in it; one owed keeps its record while it waits.
    Logged log(std::optional<Call> stopped = {}, std::optional<CallDetails> details = {});
    // Brings the file up to date after log(): gone where nothing is owed.
    TextFiles::WriteResult settle() { return save(); }
    // Whether the file holds every call owed and the running one, as of the
    // last change: false where it could not be written.
    bool isKept() const { return m_kept; }
    // Why the whole records of calls just logged could not be kept beside
    // the log, once: empty where they were.
    QString takeRecordsNotKept() { return std::exchange(m_recordsNotKept, QString()); }

private:
    // The calls after the log's size noted before an append were logged by it.
    void resolveAppended(std::optional<qint64> sizeBefore);
    // Appends the records of the first `count` calls owed, just logged, and
    // forgets those calls.
    void recordLogged(qsizetype count);
    // Whether a run cut short after it appended these records had appended them.
    bool alreadyRecorded(const QList<CallDetails> &records) const;
    qsizetype owedFromSetAside();
    Found loadFile();
    TextFiles::WriteResult save();
    TextFiles::WriteResult write();
    QByteArray contents() const; // the file's bytes: the note, the calls owed, the running one

    QDir m_folder;
    Disk &m_disk;
    // The whole records of the calls owed to the log, one for each (where
    // it has one), kept until they go in it with their calls.
    QList<std::optional<CallDetails>> m_owedDetails;
    QString m_leftAsItIs;      // why the entry under the name is not Tolvane's to write
    bool m_holdsCalls = false; // the file on the disk names calls owed or running
    QList<Call> m_owed;
    std::optional<Call> m_running;
    std::optional<CallDetails> m_runningDetails;
    std::optional<qint64> m_logSizeBefore;     // while an append is under way
    std::optional<qint64> m_detailsSizeBefore; // the records' file's, then
    QString m_recordsNotKept;
    bool m_kept = true;
};
