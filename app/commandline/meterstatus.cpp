/*
 * Builds a snapshot of a folder's meter from its files and words it as one line of text or as a
 * JSON object. The fromFiles function settles the state first, because the balance and the month's
 * figures both depend on whether a call runs and in which currency. The balance is worked out on
 * every request, the month only when asked for. Both count the calls still owed to the log and add
 * the running call's cost once.
 */
#include "app/commandline/meterstatus.h"

#include "calllog/costssummary.h"
#include "calllog/pendingcalls.h"
#include "foundations/clockvalues.h"
#include "foundations/terminal.h"
#include "foundations/textfiles.h"
#include "settings/settings.h"
#include "spending/prepaidbalance.h"
#include "tariffs/tarifffile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace {

// The running call's record is rewritten at the end of every charged minute;
// one left alone for longer than this is no running call's.
constexpr qint64 RecordFreshSeconds = 90;

// MeterStatus is a plain struct with no tr() of its own, so its texts are looked up here under its
// name as the context.
QString tr(const char *text)
{
    return QCoreApplication::translate("MeterStatus", text);
}

// An absent amount becomes JSON null, so the key is still there for a script to find.
QJsonValue amountOrNull(const std::optional<Money> &amount)
{
    return amount ? QJsonValue(exactPounds(*amount)) : QJsonValue();
}

QJsonValue shownOrNull(const std::optional<Money> &amount, const Currency &currency)
{
    return amount ? QJsonValue(currency.shown(*amount)) : QJsonValue();
}

} // namespace

QString MeterStatus::line(const QDateTime &now) const
{
    QString line = stateLine(now);
    if (balance)
        line += tr("; %1 prepaid left").arg(currency.shown(balance->left));
    return line;
}

QString MeterStatus::stateLine(const QDateTime &now) const
{
    switch (state) {
    case State::Call:
        // Whole minutes, rounded down: 779 seconds online reads as 12 min. A clock set back to
        // before the start would give a negative count, so it is held at 0.
        return tr("%1, %2 min online").arg(currency.shown(cost)).arg(std::max<qint64>(0, started.secsTo(now) / 60));
    case State::Waiting:
        return tr("waiting for %1").arg(shownOnTerminal(waitingFor));
    case State::Idle:
        return tr("idle");
    case State::NotRunning:
        break;
    }
    return tr("not running");
}

QByteArray MeterStatus::json(const QDateTime &now) const
{
    // Indexed by the value of State, so the order must match the enum's: a state added or moved
    // there needs the same change here.
    static const char *const States[] = {"not running", "idle", "waiting", "call"};
    const bool call = state == State::Call;
    QJsonObject object{
        {QStringLiteral("state"), QString::fromLatin1(States[int(state)])},
        {QStringLiteral("started"), call ? QJsonValue(isoTime(started)) : QJsonValue()},
        {QStringLiteral("cost"), call ? QJsonValue(exactPounds(cost)) : QJsonValue()},
        {QStringLiteral("cost_shown"), call ? QJsonValue(currency.shown(cost)) : QJsonValue()},
        {QStringLiteral("minutes_online"),
         call ? QJsonValue(qint64(std::max<qint64>(0, started.secsTo(now) / 60))) : QJsonValue()},
        {QStringLiteral("waiting_for"), state == State::Waiting ? QJsonValue(waitingFor) : QJsonValue()},
        {QStringLiteral("next_unit_at"), call && nextUnitAt.isValid() ? QJsonValue(isoTime(nextUnitAt)) : QJsonValue()},
        {QStringLiteral("next_unit_cost"), amountOrNull(call ? nextUnitCost : std::nullopt)},
        {QStringLiteral("month_spent"), amountOrNull(monthSpent)},
        {QStringLiteral("month_spent_shown"), shownOrNull(monthSpent, currency)},
        {QStringLiteral("monthly_limit"), amountOrNull(monthlyLimit)},
        {QStringLiteral("monthly_limit_shown"), shownOrNull(monthlyLimit, currency)},
        {QStringLiteral("balance_left"), amountOrNull(balance ? std::optional(balance->left) : std::nullopt)},
        {QStringLiteral("balance_left_shown"),
         shownOrNull(balance ? std::optional(balance->left) : std::nullopt, currency)},
        {QStringLiteral("balance_next_expiry"), balance && balance->nextExpiry.isValid()
                                                    ? QJsonValue(balance->nextExpiry.toString(Qt::ISODate))
                                                    : QJsonValue()},
        {QStringLiteral("balance_expiring"),
         amountOrNull(balance && balance->nextExpiry.isValid() ? std::optional(balance->expiring) : std::nullopt)},
    };
    // Said only where it is not pounds, so that a pounds status reads as it always has.
    if (!currency.isPounds())
        object.insert(QStringLiteral("currency"), currency.symbol);
    // Compact form has no line breaks of its own, so each status is exactly one line of output.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Needs state, started, cost and currency already set, since a running call is counted from those
// fields.
void MeterStatus::addBalanceFromFiles(const QDir &folder, const QDateTime &now, bool meterRunning)
{
    // Where no top-up was recorded, nothing more is read.
    const QList<TopUp> topUps = TopUps::read(folder).topUps;
    if (topUps.isEmpty())
        return;
    const bool call = state == State::Call;
    // A running call has brought its own currency from the record; otherwise the tariff's is
    // needed before the balance can be worked out.
    if (!call)
        currency = TariffFile::currencyIn(folder);
    // Calls before the first top-up's day cannot have been paid from one, so the log is read from
    // that day only.
    QList<CallRecord> calls = Prepaid::loggedSince(folder, Prepaid::firstDay(topUps));
    calls += PendingCalls::owedIn(folder, !meterRunning);
    // The running call is not in the log yet; it is added as a record with its start in seconds
    // since midnight, so 01:00:05 gives 3605.
    if (call)
        calls.append({started.date(), started.time().msecsSinceStartOfDay() / 1000, cost, currency});
    const Prepaid::Balance of = Prepaid::balanceOf(topUps, calls, currency, now.date());
    // With nothing to report the balance stays unset: the line leaves it out and the JSON shows
    // null.
    if (of.any())
        balance = Balance{of.left, of.nextExpiry, of.expiringNext};
}

MeterStatus MeterStatus::fromFiles(const QDir &folder, bool meterRunning, const QDateTime &now, bool withMonth)
{
    MeterStatus status;
    const Settings settings(folder);
    for (const Settings::Problem &problem : settings.problems())
        if (problem.setting == Settings::Setting::File)
            status.error = problem.text;
    if (meterRunning) {
        // Waiting is assumed where an interface is set, until a fresh record below proves a call.
        status.state = settings.interfaceName().isEmpty() ? State::Idle : State::Waiting;
        status.waitingFor = settings.interfaceName();
        QFile record;
        struct stat st = {};
        // The age is taken from the opened file itself, so it belongs to the same file that is
        // read next. A record 60 seconds old passes, one 91 seconds old does not.
        if (TextFiles::openExisting(folder, PendingCalls::FileName, record) && ::fstat(record.handle(), &st) == 0
            && QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).secsTo(now) <= RecordFreshSeconds) {
            // At most 1 MiB is read, so an oversized file cannot hold up a status request.
            if (const std::optional<CallLog::Call> call = PendingCalls::runningIn(record.read(1 << 20))) {
                status.state = State::Call;
                status.started = QDateTime(call->date, QTime(0, 0).addSecs(call->startTime));
                status.cost = call->cost;
                status.currency = call->currency;
            }
        }
    }
    // Comes before the early return, so that the plain line has the balance too.
    status.addBalanceFromFiles(folder, now, meterRunning);
    if (!withMonth)
        return status;
    // Between calls the month's figures are in the currency of the tariff
    // in force, read only where they are asked for: a panel's plain line
    // every few seconds reads no tariff.
    if (status.state != State::Call)
        status.currency = TariffFile::currencyIn(folder);
    // The running call's month while it runs, as its meter counts it; the
    // calls owed to the log count as it will hold them, and so does a call
    // a run left running (no meter runs to count it apart).
    const bool call = status.state == State::Call;
    // The bill month is that of the call's start: with bills from the 1st, a call begun on 31
    // January and still running after midnight is shown against January.
    const SummaryOfLog logged = summarizeLog(folder, call ? status.started.date() : now.date(), settings.billFirstDay(),
                                             PendingCalls::owedIn(folder, !meterRunning));
    // A log that does not exist yet counts as no calls; one that is there but unreadable is an
    // error, and the month's figures stay unset rather than showing a false zero.
    if (logged.tooLarge > 0 || (!logged.ok && QFileInfo::exists(TextFiles::pathFor(folder, CallLog::FileName)))) {
        status.error = CallLog::cannotBeRead(folder, logged.tooLarge);
        return status;
    }
    Money spent = logged.summary.thisMonth.costIn(status.currency);
    // The log's total lacks the running call: £4.10 logged and £0.45 so far give £4.55.
    if (status.state == State::Call)
        spent = addedUp(spent, status.cost);
    status.monthSpent = spent;
    status.monthlyLimit = settings.monthlyLimit();
    return status;
}
