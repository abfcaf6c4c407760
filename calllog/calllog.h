#pragma once

#include "foundations/callrecord.h"
#include "foundations/money.h"
#include "foundations/textfiles.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QList>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

// The call log: one quoted line per stopped call (date, start time, cost),
// appended whole and flushed to the disk, never left half written.
namespace CallLog {

inline const QString FileName = QStringLiteral("Calls.log");
// Six blanks, a dash, six blanks.
inline constexpr char Separator[] = "      -      ";

using Call = CallRecord;

// The bytes of one record as Stop writes it: the quotes, the date, the
// time, two separators, a cost of "£0.00" and the line end. A larger cost
// takes a digit more for each tenfold.
inline constexpr qint64 RecordBytes =
    1 + 10 + qint64(sizeof(Separator) - 1) + 8 + qint64(sizeof(Separator) - 1) + 5 + 1 + 2;

// The amount the log holds for a call of this exact cost: its pennies, as
// the record writes them. A period's spend counts each call owed to the log
// at this amount, so that it is the same before the call is logged, after,
// and after a restart.
Money asLogged(Money exact, const Currency &currency = {});

// A record's text: the date (dd/mm/yyyy), the separator, the start time's
// time of day (hh:mm:ss, 24-hour) the separator and the cost to the penny.
// A call in another currency has that currency's symbol and decimals in
// place of the pound's: "€0.40", "¥120".
QString recordText(QDate date, int startTime, Money cost, const Currency &currency = {});
// The quoted record and its line end, in the file's code page.
QByteArray record(QDate date, int startTime, Money cost, const Currency &currency = {});

inline QByteArray record(const Call &call)
{
    return record(call.date, call.startTime, call.cost, call.currency);
}

// A record's text read back as a call, or nothing where it is not exactly
// what the log writes (a hand-made or damaged line is never guessed at).
std::optional<Call> parseRecord(QByteArrayView text);

// What is said wherever the log is read and some of its lines are not
// calls: "1 line of the log is not a call and is left out."
QString linesLeftOut(qsizetype count);
// What is said where the log is there but cannot be read, with the reason
// where it is another user's file or too large (its size given).
QString cannotBeRead(const QDir &folder, qint64 tooLarge = 0);

// Appends the calls' records in one durable write. Where the log's last
// line was cut short (a power cut during an append), they start on a line of their own.
TextFiles::WriteResult append(const QDir &appFolder, const QList<Call> &calls, Disk &disk = Disk::system());

// Moves the log, whatever the letter case of its name, into the desktop's
// trash, so that it can be put back, and each call's record beside it
// (Calls.details) with it. Where no trash takes it, both are left as they
// are: deleting them for good is the user's choice.
enum class Removal { Trashed, NoTrash, NoLog };
Removal moveToTrash(const QDir &appFolder);
// Whether there is a trash that can take the log.
bool trashUsable();
// Deletes the log and each call's record for good; false when there was no
// log or it could not be deleted.
bool deleteForGood(const QDir &appFolder);

// Splits bytes into records by the reader's field rules, calling
// record(start, length) for the text of each, in order. Blanks before a
// field are skipped; a field that begins with a double quote runs to the
// next one (the quotes are not part of it) and the rest of its line is
// skipped up to a comma or line end; any other field runs to a comma or
// line end. `complete` is false when the bytes stop short of the file's
// end: a record cut off there is left out.
template<typename Record>
void splitRecords(QByteArrayView bytes, bool complete, Record &&record)
{
    const char *const data = bytes.data();
    const qint64 size = bytes.size();
    auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
    // Steps over one separator: a comma, CR LF, or a lone CR or LF.
    auto skipSeparator = [&](qint64 i) {
        if (i < size && data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
            return i + 2;
        return i < size ? i + 1 : i;
    };
    auto fieldEnd = [&](qint64 from) {
        while (from < size && data[from] != ',' && !isLineEnd(data[from]))
            ++from;
        return from;
    };
    qint64 i = 0;
    while (i < size) {
        while (i < size && (data[i] == ' ' || data[i] == '\t'))
            ++i;
        if (i == size)
            break;
        qint64 start = 0;
        qint64 end = 0;
        bool terminated = true;
        if (data[i] == '"') {
            start = i + 1;
            const void *quote = std::memchr(data + start, '"', size_t(size - start));
            end = quote ? static_cast<const char *>(quote) - data : size;
            terminated = quote != nullptr;
            i = terminated ? fieldEnd(end + 1) : size;
        } else {
            start = i;
            end = fieldEnd(i);
            terminated = end < size;
            i = end;
        }
        if (!terminated && !complete)
            break; // cut off by a read failure: not a record that was read
        record(start, end - start);
        i = skipSeparator(i);
    }
}

// The log's records as the reader's field rules split it, kept as the
// file's bytes and the place of each record's text in them, so that a log
// of a million records is read and indexed without building a string for each.
struct ReadResult;
class Records
{
public:
    Records() = default;
    // Splits the bytes into records. `complete` is false when the bytes
    // stop short of the file's end: a record cut off there is left out.
    static Records split(QByteArray bytes, bool complete = true);

    qsizetype count() const { return qsizetype(m_start.size()); }
    bool isEmpty() const { return m_start.empty(); }
    QByteArrayView bytes(qsizetype i) const { return QByteArrayView(m_bytes).sliced(m_start[i], m_length[i]); }
    // Whether record i is the first on its line (a line may hold several,
    // split at commas).
    bool startsLine(qsizetype i) const;
    QString text(qsizetype i) const;
    // Every record followed by CR LF: what the Costs Log window shows.
    QString joined() const;

private:
    QByteArray m_bytes;
    std::vector<qint64> m_start;
    std::vector<qint64> m_length;
};

// The largest log the Costs Log reads: some five million calls, more than
// a lifetime of dial-up, in well under the memory of any machine it runs on.
inline constexpr qint64 MostBytesShown = qint64(256) << 20;

struct ReadResult
{
    bool ok = false;
    Records records;     // what was read before any failure
    qint64 tooLarge = 0; // the size of a log too large to read, which is not read
    qint64 size = 0;     // the log's size when it was read
};

// The one reader of the log: its records, or where `tailBytes` is given
// only the records that lie wholly in its last so many bytes (a record cut
// by the start of the tail is left out). No log, or anything but a regular
// file under its name, is not ok; an empty log is ok and has no records.
ReadResult read(const QDir &appFolder, qint64 tailBytes = -1);

// The whole log for a reader that is done with each record at once (the
// summary, the list): its bytes through a memory map where it can be had,
// so that a million calls are summed in a third of the time, and no index
// of the records is built, so that a file of a million commas takes no
// more memory than one of a few calls.
class WholeLog
{
public:
    explicit WholeLog(const QDir &appFolder);
    bool ok() const { return m_ok; }
    qint64 tooLarge() const { return m_tooLarge; }
    // Hands each record to onRecord(text, startsLine) in order: its text,
    // and whether it is the first on its line (a line may hold several,
    // split at commas). Empty records (a comma after a comma, a blank line)
    // hold nothing and are passed over.
    template<typename OnRecord>
    void forEachRecord(OnRecord &&onRecord) const
    {
        const QByteArrayView bytes = m_bytes;
        qint64 lastEnd = 0;
        bool first = true;
        splitRecords(bytes, m_ok, [&](qint64 start, qint64 length) {
            if (length == 0)
                return;
            const QByteArrayView between = bytes.sliced(lastEnd, start - lastEnd);
            const bool startsLine = first || between.contains('\n') || between.contains('\r');
            first = false;
            lastEnd = start + length;
            onRecord(bytes.sliced(start, length), startsLine);
        });
    }

private:
    QFile m_file;
    QByteArray m_bytes; // a memory map of the file, or a copy of it
    bool m_ok = false;
    qint64 m_tooLarge = 0;
};

} // namespace CallLog
