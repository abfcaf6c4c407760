#pragma once

#include "calllog/calldetails.h"
#include "calllog/calllog.h"

#include <QByteArray>
#include <QDir>
#include <QList>

// The calls as CSV (RFC 4180): UTF-8, a header row, one row per call with
// the date in ISO form, the start time and the cost as a plain number in
// pounds (these three first, as they have always been; where some call is
// in another currency, each cost is in the call's own, which a last column
// names), then from the
// call's whole record where it has one: the end date and time, the length
// as h:mm:ss and in seconds, the minutes charged, the bytes received and
// sent, and how the call started and ended; empty where not known. CR LF
// after every row. No field Tolvane writes holds a comma, a quote or a line
// break; a record edited by hand might, and such a field is quoted.
namespace CallsCsv {

// `currencies`: the calls are not all in pounds (a last column names each one's currency).
QByteArray header(bool currencies = false);
QByteArray row(const CallLog::Call &call, const std::optional<CallDetails> &details = {}, bool currencies = false);
// The calls, each with its whole record in `details` where it has one.
QByteArray format(const QList<CallLog::Call> &calls, CallDetailsOfLog *details = nullptr);

// The log in `logFolder` as CSV, or why it cannot be.
struct OfLog
{
    bool ok = false;
    QString error;
    QByteArray csv;
    qsizetype calls = 0;
    qsizetype unreadable = 0; // lines of the log that are not calls, left out
};
OfLog ofLog(const QDir &logFolder);

// Why the CSV may not be written at `path`, or an empty string where it may:
// never over the program itself, nor over a file Tolvane keeps (the log,
// the rates, the settings, the running call's record, the lock, and the
// temporary and set-aside files beside them), in `logFolder` or beside the
// program, whatever name or link leads to it.
QString refusedTarget(const QDir &logFolder, const QString &path);

// Which file already at the path an export may replace: only a CSV Tolvane
// wrote (not executable, beginning with its header), or any regular file
// the user has said may go (the file dialog's question, --force).
enum class Replace { OnlyCsv, Any };

// The one writer of CSV files: the log in `logFolder` written to `path`
// through a temporary file and a rename, so that a full disk or any failed
// write leaves a file that was there before whole. Only a regular file or a
// new name is written, and never one of the program's own files.
OfLog exportLog(const QDir &logFolder, const QString &path, Replace replace, Disk &disk = Disk::system());

} // namespace CallsCsv
