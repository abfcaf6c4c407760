#include "calllog/callscsv.h"

#include <QTime>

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
    // The cost to the penny, as the log has it, without the pound sign.
    QString cost = call.cost.twoDecimalForm();
    cost.remove(u'£');
    return field(call.date.toString(Qt::ISODate)) + ',' + field(QTime(0, 0).addSecs(call.startTime).toString(u"HH:mm:ss"))
           + ',' + field(cost) + "\r\n";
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
