#pragma once

#include "calllog/calllog.h"

#include <QByteArray>
#include <QList>

// The calls as CSV (RFC 4180): UTF-8, a header row, one row per call with
// the date in ISO form, the start time and the cost as a plain number in
// pounds, CR LF after every row.
namespace CallsCsv {

QByteArray header();
QByteArray row(const CallLog::Call &call);
QByteArray format(const QList<CallLog::Call> &calls);

} // namespace CallsCsv
