#include "calllog/callscsv.h"

#include <cstdio>

namespace CallsCsv {

namespace {

// A field is quoted where it holds a comma, a quote or a line break, with
// its quotes doubled. The fields written here never need it; the rule is
// kept so that a change of header cannot break a reader.
QByteArray field(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\r') || bytes.contains('\n'))
        bytes = '"' + bytes.replace("\"", "\"\"") + '"';
    return bytes;
}

} // namespace

QByteArray header()
{
    return "Date,Start time,Cost (GBP)\r\n";
}

QByteArray row(const CallLog::Call &call)
{
    // The date and time in fixed forms, written straight as digits (a log
    // of a million calls is exported in a moment); the cost to the penny, as
    // the log has it, without the pound sign.
    char when[32];
    const int time = call.startTime;
    const int length = std::snprintf(when, sizeof when, "%04d-%02d-%02d,%02d:%02d:%02d,", call.date.year(),
                                     call.date.month(), call.date.day(), time / 3600, time / 60 % 60, time % 60);
    QString cost = call.cost.twoDecimalForm();
    cost.remove(u'£');
    return QByteArray(when, length) + field(cost) + "\r\n";
}

QByteArray format(const QList<CallLog::Call> &calls)
{
    QByteArray csv = header();
    csv.reserve(csv.size() + calls.size() * 32);
    for (const CallLog::Call &call : calls)
        csv += row(call);
    return csv;
}

} // namespace CallsCsv
