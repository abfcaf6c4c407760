#pragma once

#include "calllog/pendingcalls.h"
#include "foundations/callrecord.h"
#include "foundations/currency.h"
#include "foundations/money.h"
#include "spending/topups.h"

#include <QDate>
#include <QDir>
#include <QList>
#include <QString>

#include <optional>

// A prepaid balance: the top-ups in one currency, each call in it taken
// from them as the log holds its cost, oldest top-up first. A call is paid
// from the top-ups recorded before it began that may still be spent on the
// day it began; what none of them covers is spent past the balance. What
// a top-up has left when its last day is over is lost.
namespace Prepaid {

struct TopUpState
{
    TopUp topUp;
    Money spent;
    Money left;           // not lost: what it still had when it expired
    bool expired = false; // its last day is over
};

struct Balance
{
    Currency currency;
    QList<TopUpState> topUps; // in this currency, in the order they were recorded
    Money left;               // of the top-ups not expired
    Money pastIt;             // calls no top-up covered
    QDate nextExpiry;         // the first day some of what is left expires after; none where none does
    Money expiringNext;       // what is left of the top-ups that expire then

    bool any() const { return !topUps.isEmpty(); }
    // "£27.60 left; £7.60 of it expires after 01/03/2027"
    QString text() const;
    // "£20.00 topped up on 15 Dec 2026, to be spent by 15 Jun 2027: £12.40 spent, £7.60 left"
    static QString topUpText(const TopUpState &state, const Currency &currency);
    // "Prepaid balance: " and text(), then each top-up on a line of its own
    // after `indent`; none where no top-up was recorded.
    QStringList lines(const QString &indent) const;
};

// The log's calls that began on `first` or later, in its order.
QList<CallRecord> loggedSince(const QDir &folder, QDate first);
// The day the first of the top-ups was recorded; none where there are none.
QDate firstDay(const QList<TopUp> &topUps);

// The calls are the log's, in its order, each at the amount it holds.
Balance balanceOf(const QList<TopUp> &topUps, const QList<CallRecord> &calls, const Currency &currency, QDate today);

// The notices a balance calls for, and which have been told: each level it
// falls below (once until a top-up lifts it above that level again), and
// the days before some of it expires (once a day).
struct Notice
{
    bool used = false;   // the balance is used up: nothing left
    bool expiry = false; // some of it expires soon
    QString title;
    QString text;
};
class BalanceNotices
{
public:
    // Levels in the balance's currency, highest first or not.
    void watch(QList<Money> levels, int daysBeforeExpiry);
    // At the start of a call: the lowest level the balance is below, or that it is used up; and an expiry near.
    QList<Notice> dueAtStart(const Balance &balance, QDate today);
    // During a call: each level passed since the last look.
    QList<Notice> due(const Balance &balance);
    // The balance changed by other than a charge (a top-up): looked at from here on.
    void lookFrom(const Balance &balance) { m_lastLeft = balance.left; }

private:
    static Notice levelNotice(const Balance &balance, std::optional<Money> level);
    QList<Money> m_levels;
    int m_daysBeforeExpiry = 0;
    std::optional<Money> m_lastLeft;
    QDate m_expiryToldOn;
};

} // namespace Prepaid

// The balance as every face asks it: the folder's top-ups against the log's
// calls, the calls owed to the log and the running call. The log is read
// once (or again after forget()) and only where there are top-ups; the
// calls logged since are added as they go in. The top-ups file is small
// and read afresh at each question, so that a top-up recorded from the
// command line counts at once.
class PrepaidSpending
{
public:
    PrepaidSpending(QDir folder, const PendingCalls &pending) : m_folder(std::move(folder)), m_pending(pending) {}

    // The balance in `currency` as of `today`, `running` taken from it last.
    Prepaid::Balance balance(const Currency &currency, QDate today,
                             const std::optional<CallRecord> &running = std::nullopt) const;
    void forget() { m_calls.reset(); }
    void logged(const QList<CallRecord> &calls);

private:
    QDir m_folder;
    const PendingCalls &m_pending;
    mutable std::optional<QList<CallRecord>> m_calls;
};
