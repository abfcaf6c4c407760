/*
 * Checks a prepaid balance from the top-ups recorded to the words shown to the user. balanceOf
 * takes calls from top-ups, keeping a spent and left figure for each, and BalanceNotices turns
 * successive balances into warnings, remembering what it has told. The text forms are checked too:
 * a top-up's line, an amount as typed, and the TopUps.txt file those lines are kept in. Last,
 * PrepaidSpending joins the pieces in one folder, working from the call log, the top-up file and a
 * call still running. Dates are fixed and today is passed in, so results do not depend on the
 * clock.
 */
#include "spending/prepaidbalance.h"
#include "spending/topups.h"

#include "testdata.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Prepaid;

namespace {

// A default Currency is pounds: £ and two decimals.
const Currency Pounds;
// The symbol, then the number of decimals the currency is written to.
const Currency Euros{QStringLiteral("€"), 2};

// A top-up recorded at `at` ("2026-12-01 10:00") of `amount`, spendable until `expires` (empty: never).
TopUp topUp(const char *at, const char *amount, const char *expires = "", const Currency &currency = Pounds)
{
    // The text must fit the pattern exactly, zeros included, or the date and time come out invalid
    // without an error.
    const QDateTime added = QDateTime::fromString(QString::fromLatin1(at), u"yyyy-MM-dd HH:mm");
    // The time is held as seconds since midnight: 10:00 becomes 36000. An empty `expires` parses
    // to an invalid QDate, and that is what stands for no expiry.
    return {CallMoment{added.date(), added.time().msecsSinceStartOfDay() / 1000, 0}, pounds(amount), currency,
            QDate::fromString(QString::fromLatin1(expires), Qt::ISODate)};
}

// A call begun at `at`, in the same form as for topUp, so that the two can be set to the same
// minute or a minute apart.
CallRecord call(const char *at, const char *cost, const Currency &currency = Pounds)
{
    const QDateTime start = QDateTime::fromString(QString::fromLatin1(at), u"yyyy-MM-dd HH:mm");
    return {start.date(), start.time().msecsSinceStartOfDay() / 1000, pounds(cost), currency};
}

// "spent/left" of each top-up, and "(expired)" after an expired one's.
QString eachTopUp(const Balance &balance)
{
    // Keeps the order of balance.topUps, so a row also checks which top-up was drawn on first.
    // Amounts come without padding: "1.5/8.5", not "1.50/8.50".
    QStringList each;
    for (const TopUpState &state : balance.topUps)
        each << exactPounds(state.spent) + u'/' + exactPounds(state.left)
                    + (state.expired ? QStringLiteral("(expired)") : QString());
    return each.join(u' ');
}

} // namespace

// The helpers above let a row be written as plain dates and amounts. The first test covers the
// arithmetic of a balance; the later ones rely on it for notices, files and the log.
class TestPrepaid : public QObject
{
    Q_OBJECT

private slots:
    // Top-ups and calls across expiries: each call taken from the top-ups
    // recorded before it began that may still be spent on its day, oldest
    // first; what none covers is past the balance; an expired top-up's
    // rest is lost.
    void callsTakenFromTheTopUps_data()
    {
        // Both views of one balance are checked: `each` for how the calls were shared out, `text`
        // for the total as the user reads it.
        QTest::addColumn<QList<TopUp>>("topUps");
        QTest::addColumn<QList<CallRecord>>("calls");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("each");
        QTest::addColumn<QString>("text");
        const QDate dec20(2026, 12, 20);
        // 1.25 and 0.75 come to 2 of the 20, and both calls are on one top-up.
        QTest::newRow("one top-up, two calls")
            << QList{topUp("2026-12-01 10:00", "20")}
            << QList{call("2026-12-02 09:00", "1.25"), call("2026-12-03 09:00", "0.75")} << dec20 << "2/18"
            << "£18.00 left";
        // The minute decides, not the day: 09:59 is too early and 10:00 counts. The earlier 5 and
        // 3 are not reported as spent past the balance either, since no top-up had yet been made.
        QTest::newRow("a call before the top-up is not taken from it")
            << QList{topUp("2026-12-01 10:00", "20")}
            << QList{call("2026-11-30 09:00", "5"), call("2026-12-01 09:59", "3"), call("2026-12-01 10:00", "1")}
            << dec20 << "1/19"
            << "£19.00 left";
        // The first call takes 4 of the 5. The second takes the last 1 and then 2 from the next
        // top-up, giving 5/0 and 2/8. The text passes over January, as nothing is left to lose by
        // then.
        QTest::newRow("oldest first, a call across two top-ups")
            << QList{topUp("2026-12-01 10:00", "5", "2027-01-31"), topUp("2026-12-05 10:00", "10", "2027-06-30")}
            << QList{call("2026-12-02 09:00", "4"), call("2026-12-06 09:00", "3")} << dec20 << "5/0 2/8"
            << "£8.00 left (£8.00 of it to be spent by 30 Jun 2027)";
        // The oldest is spent first even where a newer one expires sooner.
        QTest::newRow("oldest first whatever the expiry")
            << QList{topUp("2026-12-01 10:00", "10"), topUp("2026-12-02 10:00", "10", "2026-12-31")}
            << QList{call("2026-12-03 09:00", "4")} << dec20 << "4/6 0/10"
            << "£16.00 left (£10.00 of it to be spent by 31 Dec 2026)";
        // An expiry date is itself a day for spending, up to its last minute, and the rest still
        // counts while today is that date.
        QTest::newRow("spent on its last day") << QList{topUp("2026-12-01 10:00", "10", "2026-12-10")}
                                               << QList{call("2026-12-10 23:59", "4")} << QDate(2026, 12, 10) << "4/6"
                                               << "£6.00 left (£6.00 of it to be spent by 10 Dec 2026)";
        // The same top-up and call as above, seen one day later. The state still records the 6
        // that was left, but the balance no longer counts it.
        QTest::newRow("its rest lost the day after")
            << QList{topUp("2026-12-01 10:00", "10", "2026-12-10")} << QList{call("2026-12-10 23:59", "4")}
            << QDate(2026, 12, 11) << "4/6(expired)"
            << "£0.00 left";
        // Midnight of 11 December is already past the first top-up's last day, so the 3 comes from
        // the second although the first had 9 unspent.
        QTest::newRow("a call after an expiry is taken from the next")
            << QList{topUp("2026-12-01 10:00", "10", "2026-12-10"), topUp("2026-12-02 10:00", "10")}
            << QList{call("2026-12-03 09:00", "1"), call("2026-12-11 00:00", "3")} << dec20 << "1/9(expired) 3/7"
            << "£7.00 left";
        // A call begun on the last day is paid from it, its end after midnight too.
        QTest::newRow("a call begun before the expiry, costing more than is left")
            << QList{topUp("2026-12-01 10:00", "2", "2026-12-10"), topUp("2026-12-02 10:00", "10")}
            << QList{call("2026-12-10 23:50", "3.50")} << dec20 << "2/0(expired) 1.5/8.5"
            << "£8.50 left";
        // 1.50 leaves 0.50, so 0.70 of the second call's 1.20 is uncovered. It is told apart from
        // what is left, which never goes below nought.
        QTest::newRow("calls past the balance")
            << QList{topUp("2026-12-01 10:00", "2")}
            << QList{call("2026-12-02 09:00", "1.50"), call("2026-12-03 09:00", "1.20")} << dec20 << "2/0"
            << "£0.00 left; £0.70 spent past it";
        // The uncovered 0.50 stays as it was, and the new 5 pays for the later call alone. This is
        // why both an amount left and an amount past it can be shown together.
        QTest::newRow("a top-up after the balance ran out does not pay what went past it")
            << QList{topUp("2026-12-01 10:00", "1"), topUp("2026-12-04 10:00", "5")}
            << QList{call("2026-12-02 09:00", "1.50"), call("2026-12-05 09:00", "1")} << dec20 << "1/0 1/4"
            << "£4.00 left; £0.50 spent past it";
        // Asked in pounds, the balance leaves out the euro top-up altogether, so `each` has one
        // entry, and the 7 euros are not counted against the pounds.
        QTest::newRow("other currencies apart")
            << QList{topUp("2026-12-01 10:00", "10"), topUp("2026-12-01 10:00", "50", "", Euros)}
            << QList{call("2026-12-02 09:00", "1"), call("2026-12-02 10:00", "7", Euros)} << dec20 << "1/9"
            << "£9.00 left";
        // The log holds a call to the penny: so does the balance.
        QTest::newRow("each call as the log holds it")
            << QList{topUp("2026-12-01 10:00", "10")}
            << QList{call("2026-12-02 09:00", "0.2399"), call("2026-12-02 10:00", "0.1449")} << dec20 << "0.38/9.62"
            << "£9.62 left";
        // What is left of top-ups sharing the soonest date is added up: 5 + 7 = 12. The 9 with a
        // later date is in the total but not in the brackets.
        QTest::newRow("two expiring on the same day")
            << QList{topUp("2026-12-01 10:00", "5", "2027-01-31"), topUp("2026-12-02 10:00", "7", "2027-01-31"),
                     topUp("2026-12-03 10:00", "9", "2027-03-01")}
            << QList<CallRecord>() << dec20 << "0/5 0/7 0/9"
            << "£21.00 left (£12.00 of it to be spent by 31 Jan 2027)";
    }
    void callsTakenFromTheTopUps()
    {
        QFETCH(QList<TopUp>, topUps);
        QFETCH(QList<CallRecord>, calls);
        QFETCH(QDate, today);
        // Costs are brought to the penny one call at a time before they are summed: 0.2399 and
        // 0.1449 count as 0.24 and 0.14, so 0.38. Rounding the sum of 0.3848 would happen to
        // agree, but longer lists could drift from the log.
        const Balance balance = balanceOf(topUps, calls, Pounds, today);
        // QTEST compares with the named column of the current row, so these columns need no
        // QFETCH.
        QTEST(eachTopUp(balance), "each");
        QTEST(balance.text(), "text");
    }

    void aTopUpAsTheUserReadsIt_data()
    {
        QTest::addColumn<TopUp>("topUp");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QList<CallRecord>>("calls");
        QTest::addColumn<QString>("text");
        // The calls come from the balance, not from the top-up: 20 - 12.40 leaves 7.60.
        QTest::newRow("spendable") << topUp("2026-12-15 10:00", "20", "2027-06-15") << QDate(2026, 12, 20)
                                   << QList{call("2026-12-16 10:00", "12.40")}
                                   << "£20.00 topped up on 15 Dec 2026, to be spent by 15 Jun 2027: £12.40 spent, "
                                      "£7.60 left";
        QTest::newRow("no expiry") << topUp("2026-12-15 10:00", "20") << QDate(2026, 12, 20) << QList<CallRecord>()
                                   << "£20.00 topped up on 15 Dec 2026, no expiry: £0.00 spent, £20.00 left";
        // The same figures one day after the expiry. The 7.60 is now called lost, and the date is
        // worded as past.
        QTest::newRow("expired") << topUp("2026-12-15 10:00", "20", "2026-12-19") << QDate(2026, 12, 20)
                                 << QList{call("2026-12-16 10:00", "12.40")}
                                 << "£20.00 topped up on 15 Dec 2026, expired after 19 Dec 2026: £12.40 spent, £7.60 "
                                    "lost";
    }
    void aTopUpAsTheUserReadsIt()
    {
        QFETCH(TopUp, topUp);
        QFETCH(QDate, today);
        QFETCH(QList<CallRecord>, calls);
        const Balance balance = balanceOf({topUp}, calls, Pounds, today);
        // topUpText is given one top-up's state and the currency, so a single top-up is enough to
        // check the sentence.
        QTEST(Balance::topUpText(balance.topUps.first(), Pounds), "text");
    }

    // The notices: each level passed once, the balance used up, and an
    // expiry near at the start of a call, once a day.
    void theBalancesNotices()
    {
        BalanceNotices notices;
        // Two levels, £1 and £5, and expiries told from 7 days ahead. The expiry on the 24th is 4
        // days from the 20th, so it falls within that.
        notices.watch({pounds("1"), pounds("5")}, 7);
        const QList<TopUp> topUps{topUp("2026-12-01 10:00", "10", "2026-12-24")};
        // Builds a fresh balance each time with all the spending as one call, so the argument is
        // the total spent and not a further amount. What is left is 10 less that figure.
        auto after = [&](const char *spent) {
            return balanceOf(topUps, {call("2026-12-02 09:00", spent)}, Pounds, QDate(2026, 12, 20));
        };
        // Joins title and text so that one comparison covers both, and also how many notices came
        // and in what order.
        auto titles = [](const QList<Notice> &told) {
            QStringList each;
            for (const Notice &notice : told)
                each << notice.title + QStringLiteral(": ") + notice.text;
            return each;
        };
        // £6.00 is above both levels, so the expiry is the one thing to tell.
        QCOMPARE(titles(notices.dueAtStart(after("4"), QDate(2026, 12, 20))),
                 QStringList{"Prepaid balance expires soon: £6.00 of your prepaid balance is to be spent by 24 Dec "
                             "2026 (its last day is in 4 days), or it is lost."});
        // £5.01 is left, a penny above the upper level.
        QCOMPARE(titles(notices.due(after("4.99"))), QStringList());
        // At the level is not below it.
        QCOMPARE(titles(notices.due(after("5"))), QStringList());
        // £4.99 is left, the first amount below £5.
        QCOMPARE(titles(notices.due(after("5.01"))),
                 QStringList{"Prepaid balance low: £4.99 of your prepaid balance is left, below the £5.00 you set."});
        // £4.00 is left, still between the levels, and the £5 one has been told.
        QCOMPARE(titles(notices.due(after("6"))), QStringList());
        // Two levels passed between two looks are told as the lower one.
        notices.dueAtStart(after("4"), QDate(2026, 12, 20));
        // The dueAtStart just before begins a new call at £6.00, which makes both levels due
        // again. £0.50 is below both, and the £1 one alone is told.
        QCOMPARE(titles(notices.due(after("9.50"))),
                 QStringList{"Prepaid balance low: £0.50 of your prepaid balance is left, below the £1.00 you set."});
        // 10.20 spent of 10 leaves nought and 0.20 past it. Being used up is a notice of its own,
        // after the levels.
        QCOMPARE(titles(notices.due(after("10.20"))),
                 QStringList{"Prepaid balance used up: Your prepaid balance is used up: £0.00 left. Calls have spent "
                             "£0.20 past it."});
        // Going further past the balance is not told again during the same call.
        QCOMPARE(titles(notices.due(after("10.40"))), QStringList());
        // A call started below a level hears it at once; the expiry was told today already.
        QCOMPARE(titles(notices.dueAtStart(after("9.50"), QDate(2026, 12, 20))),
                 QStringList{"Prepaid balance low: £0.50 of your prepaid balance is left, below the £1.00 you set."});
        // A new day lets the expiry be told again. The day given here counts, not the one the
        // balance was worked out for: the balance is still of the 20th, yet the text says today is
        // the last day. £9.00 is above both levels.
        QCOMPARE(titles(notices.dueAtStart(after("1"), QDate(2026, 12, 24))),
                 QStringList{"Prepaid balance expires soon: £9.00 of your prepaid balance is to be spent by 24 Dec "
                             "2026 (today is its last day), or it is lost."});
        // No top-ups: nothing to tell.
        QCOMPARE(notices.dueAtStart(balanceOf({}, {}, Pounds, QDate(2026, 12, 20)), QDate(2026, 12, 20)).size(), 0);
    }

    void theLineOfATopUp_data()
    {
        // The third column is compared just for lines that can be read, so refused ones leave it
        // empty.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QByteArray>("writtenAgain");
        // line() ends with \r\n though the line read had no ending, so what it gives can go
        // straight into the file.
        QTest::newRow("pounds with an expiry")
            << QByteArray("added=2026-12-15T17:20:00+00:00 amount=20 expires=2027-06-15") << true
            << QByteArray("added=2026-12-15T17:20:00+00:00 amount=20 "
                          "expires=2027-06-15\r\n");
        // A \r left over from splitting at \n is accepted. The UTC offset is kept as written, and
        // the currency is its symbol percent-encoded in UTF-8, then its decimals; pounds are
        // written without that field.
        QTest::newRow("euros, no expiry") << QByteArray("added=2026-12-15T17:20:00+01:00 amount=12.5 "
                                                        "currency=%E2%82%AC/2\r")
                                          << true
                                          << QByteArray("added=2026-12-15T17:20:00+01:00 amount=12.5 "
                                                        "currency=%E2%82%AC/2\r\n");
        // The unknown field does not stop the reading, but it is not kept: writing the top-up
        // again drops it.
        QTest::newRow("a field of a later version is passed over")
            << QByteArray("added=2026-12-15T17:20:00+00:00 amount=20 card=1234") << true
            << QByteArray("added=2026-12-15T17:20:00+00:00 amount=20\r\n");
        // The amount is required, whereas the expiry and the currency may be absent.
        QTest::newRow("no amount") << QByteArray("added=2026-12-15T17:20:00+00:00") << false << QByteArray();
        QTest::newRow("an amount of nought")
            << QByteArray("added=2026-12-15T17:20:00+00:00 amount=0") << false << QByteArray();
        QTest::newRow("a negative amount")
            << QByteArray("added=2026-12-15T17:20:00+00:00 amount=-5") << false << QByteArray();
        // A bad expiry refuses the whole line. Taking it as absent would turn the top-up into one
        // that never expires.
        QTest::newRow("no such day") << QByteArray("added=2026-12-15T17:20:00+00:00 amount=5 expires=2027-02-30")
                                     << false << QByteArray();
        QTest::newRow("cut short") << QByteArray("added=2026-12-15T17:2") << false << QByteArray();
        // A word without = refuses the line, unlike an unknown name that has one.
        QTest::newRow("not a field") << QByteArray("added=2026-12-15T17:20:00+00:00 amount=5 hello") << false
                                     << QByteArray();
    }
    void theLineOfATopUp()
    {
        QFETCH(QByteArray, line);
        const std::optional<TopUp> read = TopUp::fromLine(line);
        // A mismatch ends the function here, before the result is used.
        QTEST(read.has_value(), "read");
        if (read)
            QTEST(read->line(), "writtenAgain");
    }

    void anAmountTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Currency>("currency");
        QTest::addColumn<QString>("amount"); // empty: refused
        QTest::newRow("whole") << "20" << Pounds << "20";
        QTest::newRow("pence") << "20.05" << Pounds << "20.05";
        // The currency's own symbol is accepted in front. The amount comes back as 7.5, for
        // exactPounds does not pad it to two decimals.
        QTest::newRow("with the symbol") << "£7.5" << Pounds << "7.5";
        // A space between the symbol and the number is accepted as well.
        QTest::newRow("euros with theirs") << "€ 12" << Euros << "12";
        // Refused, not rounded to the penny, so the amount recorded is what was typed.
        QTest::newRow("too many decimals") << "5.555" << Pounds << "";
        QTest::newRow("nought") << "0" << Pounds << "";
        QTest::newRow("below nought") << "-5" << Pounds << "";
        QTest::newRow("not a number") << "ten" << Pounds << "";
        // Refused outright and not guessed at, as it could be taken for 5.50 or for 550.
        QTest::newRow("a decimal comma") << "5,50" << Pounds << "";
        // The decimals allowed follow the currency: none here, so 120 is accepted and 120.5 below
        // is not.
        QTest::newRow("whole yen") << "120" << Currency{QStringLiteral("¥"), 0} << "120";
        QTest::newRow("yen have no decimals") << "120.5" << Currency{QStringLiteral("¥"), 0} << "";
    }
    void anAmountTyped()
    {
        QFETCH(QString, typed);
        QFETCH(Currency, currency);
        QString why;
        const std::optional<Money> amount = TopUps::amountFrom(typed, currency, &why);
        QTEST(amount ? exactPounds(*amount) : QString(), "amount");
        // Holds both ways: a refusal must give a reason, and an accepted amount must leave the
        // reason empty.
        QCOMPARE(why.isEmpty(), amount.has_value());
    }

    // The file: read back as written, a damaged line left out and counted,
    // and a top-up added after a line cut short starts a line of its own.
    void theFileKeepsEachTopUp()
    {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        {
            // The inner block destroys the QFile, which flushes and closes it, before TopUps opens
            // the same file.
            QFile file(folder.filePath(QStringLiteral("TopUps.txt")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One good line, one that is no top-up, and one broken off in the middle with no line
            // end, as after an interrupted write.
            file.write("added=2026-12-01T10:00:00+00:00 amount=20 expires=2027-06-01\r\n"
                       "rubbish\r\n"
                       "added=2026-12-02T10:00:00+00:00 amo");
        }
        const TopUp more = topUp("2026-12-03 10:00", "5");
        // Has to end the broken line before writing its own. Joined to "amo", the new top-up would
        // be unreadable and lost.
        QVERIFY(TopUps::append(folder, more).ok);
        const TopUps::ReadResult read = TopUps::read(folder);
        QCOMPARE(read.topUps.size(), 2);
        QCOMPARE(read.topUps[0].amount, pounds("20"));
        // The whole value is compared, so the date, time, amount, currency and absent expiry must
        // all survive the file.
        QCOMPARE(read.topUps[1], more);
        // The rubbish and the broken line. They are counted here and do not set the error, so the
        // good top-ups stay usable.
        QCOMPARE(read.linesLeftOut, 2);
        QVERIFY(read.error.isEmpty());
    }

    void aLinkIsNeitherReadNorWritten()
    {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        // The target is in another folder and holds a valid top-up, so following the link would
        // show up as one top-up read.
        QTemporaryDir elsewhere;
        QFile target(QDir(elsewhere.path()).filePath(QStringLiteral("other")));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("added=2026-12-01T10:00:00+00:00 amount=20\r\n");
        target.close();
        QVERIFY(QFile::link(target.fileName(), folder.filePath(QStringLiteral("TopUps.txt"))));
        const TopUps::ReadResult read = TopUps::read(folder);
        QCOMPARE(read.topUps.size(), 0);
        // The refusal has to be told; an empty list alone would look like a folder with no
        // top-ups.
        QVERIFY(!read.error.isEmpty());
        QVERIFY(!TopUps::append(folder, topUp("2026-12-03 10:00", "5")).ok);
        // The target is read again directly, to show that the failed append left its bytes as they
        // were.
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("added=2026-12-01T10:00:00+00:00 amount=20\r\n"));
    }

    // The balance asked during a call: the log read once, the calls owed
    // to it and the running call, and a top-up recorded meanwhile counted at once.
    void theBalanceAsTheMeterAsks()
    {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        {
            QFile log(folder.filePath(QStringLiteral("Calls.log")));
            QVERIFY(log.open(QIODevice::WriteOnly));
            // The 9.00 call is dated the day before the top-up, so it must not be taken from it.
            // If it were, nothing would be left.
            log.write(logLine("30/11/2026", "10:00:00", "9.00") + logLine("02/12/2026", "10:00:00", "1.00"));
        }
        QVERIFY(TopUps::append(folder, topUp("2026-12-01 10:00", "10")).ok);
        PendingCalls pending(folder);
        PrepaidSpending spending(folder, pending);
        const QDate today(2026, 12, 20);
        // 10 less the 1.00 call of 2 December.
        QCOMPARE(spending.balance(Pounds, today).left, pounds("9"));
        // The running call is given with the question and counts for that one answer: 9 - 0.25.
        QCOMPARE(spending.balance(Pounds, today, call("2026-12-20 09:00", "0.25")).left, pounds("8.75"));
        // The call has ended and is handed over without being written to Calls.log by this test,
        // so its cost must come from what spending now holds.
        spending.logged({call("2026-12-20 09:00", "0.25")});
        // 8.75 again and not 8.50: the running call of the earlier question was not kept, so it is
        // counted once.
        QCOMPARE(spending.balance(Pounds, today).left, pounds("8.75"));
        // Written to the folder without telling spending, which has to notice the changed file by
        // itself.
        QVERIFY(TopUps::append(folder, topUp("2026-12-20 10:00", "5")).ok);
        // 8.75 + 5. The 0.25 call began at 09:00, before this top-up, and stays on the first one.
        QCOMPARE(spending.balance(Pounds, today).left, pounds("13.75"));
        // With no euro top-up there is no balance to speak of, which any() tells apart from one
        // that has run down to nought.
        QCOMPARE(spending.balance(Euros, today).any(), false);
    }
};

// No graphical application is created; these tests need files and dates alone. The .moc include
// must follow the class it was generated from.
QTEST_GUILESS_MAIN(TestPrepaid)
#include "tst_prepaid.moc"
