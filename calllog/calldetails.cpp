#include "calllog/calldetails.h"

#include "foundations/clockvalues.h"

#include <QFile>

#include <limits>

namespace {

constexpr qint64 MostBytesRead = qint64(1) << 30;

std::optional<qint64> wholeNumber(QByteArrayView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value >= 0 ? std::optional(value) : std::nullopt;
}

} // namespace

QByteArray CallDetails::line() const
{
    QByteArray text = "start=" + isoTime(start).toLatin1() + " end=" + isoTime(end).toLatin1()
                      + " seconds=" + QByteArray::number(seconds) + " minutes=" + QByteArray::number(minutesCharged)
                      + " cost=" + exactPounds(cost).toLatin1();
    if (!startedBy.isEmpty())
        text += " started_by=" + startedBy.toLatin1();
    if (!endedBy.isEmpty())
        text += " ended_by=" + endedBy.toLatin1();
    if (!interfaceName.isEmpty())
        text += " interface=" + interfaceName.toUtf8();
    if (bytesReceived)
        text += " received=" + QByteArray::number(*bytesReceived);
    if (bytesSent)
        text += " sent=" + QByteArray::number(*bytesSent);
    return text + TextFiles::LineEnd;
}

std::optional<CallDetails> CallDetails::fromLine(QByteArrayView line)
{
    CallDetails call;
    bool hasStart = false, hasEnd = false, hasSeconds = false, hasMinutes = false, hasCost = false;
    const QList<QByteArray> fields = line.trimmed().toByteArray().split(' ');
    for (const QByteArray &field : fields) {
        const qsizetype equals = field.indexOf('=');
        if (equals <= 0)
            return std::nullopt;
        const QByteArrayView key = QByteArrayView(field).first(equals);
        const QByteArrayView value = QByteArrayView(field).sliced(equals + 1);
        if (key == "start") {
            call.start = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
            hasStart = call.start.isValid();
        } else if (key == "end") {
            call.end = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
            hasEnd = call.end.isValid();
        } else if (key == "seconds") {
            const std::optional<qint64> seconds = wholeNumber(value);
            hasSeconds = seconds.has_value();
            call.seconds = seconds.value_or(0);
        } else if (key == "minutes") {
            const std::optional<qint64> minutes = wholeNumber(value);
            hasMinutes = minutes && *minutes <= std::numeric_limits<int>::max();
            call.minutesCharged = int(minutes.value_or(0));
        } else if (key == "cost") {
            const Money::Parsed cost = Money::fromFileField(value);
            hasCost = cost.reading == Money::Reading::Number;
            call.cost = cost.value;
        } else if (key == "started_by") {
            call.startedBy = QString::fromLatin1(value);
        } else if (key == "ended_by") {
            call.endedBy = QString::fromLatin1(value);
        } else if (key == "interface") {
            call.interfaceName = QString::fromUtf8(value);
        } else if (key == "received") {
            call.bytesReceived = wholeNumber(value);
        } else if (key == "sent") {
            call.bytesSent = wholeNumber(value);
        }
    }
    if (!hasStart || !hasEnd || !hasSeconds || !hasMinutes || !hasCost)
        return std::nullopt;
    return call;
}

QList<CallDetails> CallDetails::read(const QDir &folder)
{
    QList<CallDetails> calls;
    QFile file;
    if (!TextFiles::openExisting(folder, FileName, file))
        return calls;
    const QByteArray bytes = file.read(MostBytesRead);
    for (const QByteArrayView line : bytes.split('\n'))
        if (const std::optional<CallDetails> call = fromLine(line))
            calls.append(*call);
    return calls;
}

TextFiles::WriteResult CallDetails::append(const QDir &folder, const QList<CallDetails> &calls, Disk &disk)
{
    QByteArray bytes;
    for (const CallDetails &call : calls)
        bytes += call.line();
    return TextFiles::appendDurably(TextFiles::pathFor(folder, FileName), bytes, disk);
}
