#pragma once

#include "foundations/money.h"
#include "foundations/textfiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QList>
#include <QString>

#include <optional>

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

    QDateTime start;
    QDateTime end;
    qint64 seconds = 0;
    int minutesCharged = 0;
    Money cost;
    QString startedBy; // hand, connection, d-bus
    QString endedBy;   // hand, connection, program-end, recovered, d-bus
    QString interfaceName;
    std::optional<qint64> bytesReceived;
    std::optional<qint64> bytesSent;

    // The line, with its line end.
    QByteArray line() const;
    // A line read back, or nothing where it is not one.
    static std::optional<CallDetails> fromLine(QByteArrayView line);

    // Every line of the file that can be read, in order; none where there is no file.
    static QList<CallDetails> read(const QDir &folder);
    // Appends the lines in one durable write.
    static TextFiles::WriteResult append(const QDir &folder, const QList<CallDetails> &calls,
                                         Disk &disk = Disk::system());
};
