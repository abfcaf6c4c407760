#pragma once

#include "calllog/calldetails.h"
#include "foundations/money.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

// An amount as a person writes it: pounds("0.04").
inline Money pounds(const char *text)
{
    return *Money::fromLeadingNumber(QString::fromLatin1(text));
}

// The usual rates file: 4p by day, 1.5p in the evening, 1p at the weekend.
inline const QByteArray UsualRates("0.04\r\n0.015\r\n0.01\r\n");

// A call's line in the log, as a user reads it in a text editor.
inline QByteArray logLine(const char *date, const char *time, const char *cost)
{
    return QByteArray("\"") + date + "      -      " + time + "      -      \xA3" + cost + "\"\r\n";
}

// The running call's record beside the log, as the meter keeps it: the
// line that says the call below it runs, then the call as a log line.
inline QByteArray runningRecord(const QByteArray &line)
{
    return "The call below is running\r\n" + line;
}

// The calls a record beside the log holds, without the whole records of
// calls (the "start=..." lines) below them.
inline QByteArray callsKept(const QByteArray &record)
{
    QByteArray calls;
    for (const QByteArray &line : record.split('\n'))
        if (!line.isEmpty() && !line.startsWith("start="))
            calls += line + '\n';
    return calls;
}

// Every line of a folder's "Calls.details" that is a call's whole record, in order.
inline QList<CallDetails> detailsKept(const QDir &folder)
{
    QList<CallDetails> calls;
    QFile file(folder.filePath(CallDetails::FileName));
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &line : file.readAll().split('\n'))
            if (std::optional<CallDetails> call = CallDetails::fromLine(line))
                calls.append(std::move(*call));
    return calls;
}

// How long a test waits for a window or a change to come about: it passes
// as soon as it does, and a sanitizer build on a busy machine may take
// seconds where an idle one takes none.
inline constexpr int LongWait = 30000; // ms
