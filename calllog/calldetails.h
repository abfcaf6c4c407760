#pragma once

#include "foundations/callrecord.h"
#include "foundations/currency.h"
#include "foundations/money.h"
#include "foundations/textfiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <limits>
#include <optional>

// A moment as the record holds it: the date and the time of day where the
// call was, and that place's offset from UTC then. Written and read as
// "2026-12-09T10:00:34+00:00", and nothing else.
struct CallMoment
{
    QDate date;
    int timeOfDay = 0; // seconds since midnight
    int offset = 0;    // seconds ahead of UTC

    static CallMoment of(const QDateTime &moment);
    QDateTime toDateTime() const;
    QByteArray isoText() const;
    // The same 25 characters written at `to`.
    static constexpr int IsoLength = 25;
    void writeIsoText(char *to) const;
    static std::optional<CallMoment> fromIsoText(QByteArrayView text);
    friend bool operator==(const CallMoment &, const CallMoment &) = default;
};

// The whole record of a call, kept beside the log in "Calls.details", one
// line a call that a person can read:
//
//   start=2026-12-09T10:00:34+00:00 end=2026-12-09T10:02:49+00:00 seconds=135
//   minutes=2 cost=0.13 started_by=hand ended_by=connection interface=ppp9
//   received=100352 sent=50176
//
// (one line in the file). A value not known is left out. The log stays as
// it is; a call of the log is matched to its details by its date, start
// time and cost shown, so a log line with none is a call whose length is
// not known, and details with no log line are never counted.
struct CallDetails
{
    static inline const QString FileName = QStringLiteral("Calls.details");

    CallMoment start;
    CallMoment end;
    qint64 seconds = 0;
    int minutesCharged = 0;
    Money cost;
    QString startedBy; // hand, connection, d-bus
    QString endedBy;   // hand, connection, program-end, recovered, d-bus
    QString interfaceName;
    std::optional<qint64> bytesReceived;
    std::optional<qint64> bytesSent;
    // The tariff of the user's own it was charged by ("tariff=Handset%20data",
    // its name percent-encoded); empty for the rates file's.
    QString tariff;
    // The currency it was charged in ("currency=%E2%82%AC/2", the symbol
    // percent-encoded and the decimals); pounds where it is not said.
    Currency currency;

    // Received and sent together, as far as they are counted.
    qint64 bytesCarried() const
    {
        const quint64 sum = quint64(std::max<qint64>(0, bytesReceived.value_or(0)))
                            + quint64(std::max<qint64>(0, bytesSent.value_or(0)));
        return qint64(std::min<quint64>(sum, quint64(std::numeric_limits<qint64>::max())));
    }

    // The length as h:mm:ss ("0:02:15").
    QString lengthText() const;

    // The line, with its line end.
    QByteArray line() const;
    // A line read back, or nothing where it is not one.
    static std::optional<CallDetails> fromLine(QByteArrayView line);

    // Appends the lines in one durable write.
    static TextFiles::WriteResult append(const QDir &folder, const QList<CallDetails> &calls,
                                         Disk &disk = Disk::system());
};

// The whole records of a folder's calls, each handed to the one call of the
// log it is of: the call of its date, start time and cost shown. The file
// is read once and each line is read whole only when its call asks for it,
// so that a long log is listed in a moment.
class CallDetailsOfLog
{
public:
    explicit CallDetailsOfLog(const QDir &folder);
    ~CallDetailsOfLog();

    // The record of `call`, if it has one; taken, so that it goes with this
    // one call of the log only.
    std::optional<CallDetails> take(const CallRecord &call);
    // What is said where the file is too large to read, and no call has its
    // record: empty where it is not.
    QString tooLarge() const;

private:
    struct Key
    {
        qint64 day;
        int startTime;
        qint64 pennies;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.day, key.startTime, key.pennies);
        }
    };
    static Key keyOf(const CallDetails &details);
    // Indexes the lines by their calls, once a call is not found in order.
    void index();

    QFile m_file;
    qint64 m_tooLarge = 0; // the file's size, where it is too large to read
    QString m_tooLargePath;
    QByteArray m_copy; // the file's bytes where it cannot be mapped
    QList<QByteArrayView> m_lines;
    QList<bool> m_taken;
    // Records are appended in the order of the log's calls: the next one
    // in order is tried first.
    qsizetype m_inOrder = 0;
    std::optional<CallDetails> m_inOrderRead; // that record, once read
    // Once indexed: one more than the index of the first line not yet taken
    // of each call (0: none left), and after each line the next of the same
    // call (-1: none).
    bool m_indexed = false;
    QHash<Key, qsizetype> m_byCall;
    QList<qsizetype> m_next;
};
