#include "calllog/calldetails.h"

#include "appfolder.h"

#include <QTimeZone>
#include <QtTest>

// The whole record of a call: each line reads back as it was written, and
// what is not a line of it is never taken for one.
class TestCallDetails : public QObject
{
    Q_OBJECT

private slots:
    void aLineReadsBackAsWritten()
    {
        CallDetails call;
        call.start = CallMoment::of(QDateTime(QDate(2026, 12, 9), QTime(10, 0, 34), QTimeZone(0)));
        call.end = CallMoment::of(call.start.toDateTime().addSecs(135));
        call.seconds = 135;
        call.minutesCharged = 2;
        call.cost = Money::fromTenThousandths(1300);
        call.startedBy = QStringLiteral("connection");
        call.endedBy = QStringLiteral("hand");
        call.interfaceName = QStringLiteral("ppp9");
        call.bytesReceived = 100352;
        call.bytesSent = 50176;
        QCOMPARE(call.line(), QByteArray("start=2026-12-09T10:00:34+00:00 end=2026-12-09T10:02:49+00:00 seconds=135 "
                                         "minutes=2 cost=0.13 started_by=connection ended_by=hand interface=ppp9 "
                                         "received=100352 sent=50176\r\n"));
        const std::optional<CallDetails> read = CallDetails::fromLine(call.line());
        QVERIFY(read);
        QCOMPARE(read->start, call.start);
        QCOMPARE(read->end, call.end);
        QCOMPARE(read->seconds, 135);
        QCOMPARE(read->minutesCharged, 2);
        QCOMPARE(read->cost, call.cost);
        QCOMPARE(read->interfaceName, call.interfaceName);
        QCOMPARE(read->bytesReceived, call.bytesReceived);
        QCOMPARE(read->bytesSent, call.bytesSent);
        QCOMPARE(read->tariff, QString());
        // The tariff of one's own it was charged by, blanks and all.
        call.tariff = QStringLiteral("Handset data 50%");
        QVERIFY(call.line().endsWith(" sent=50176 tariff=Handset%20data%2050%25\r\n"));
        QCOMPARE(CallDetails::fromLine(call.line())->tariff, call.tariff);
        // Its currency, where not pounds: the symbol and the decimals.
        call.currency = {QStringLiteral("€"), 3};
        QVERIFY(call.line().endsWith(" currency=%E2%82%AC/3\r\n"));
        QCOMPARE(CallDetails::fromLine(call.line())->currency, call.currency);
        // Decimals past 4 are no currency's: pounds, as where none is said.
        QCOMPARE(CallDetails::fromLine(call.line().replace("/3", "/5"))->currency, Currency());
    }

    // An append after a line a power cut left unfinished starts on a line
    // of its own, so that the record appended is read whole.
    void anAppendAfterALineCutShort()
    {
        AppFolder folder;
        const QByteArray cut = "start=2026-12-09T09:00:00+00:00 end=2026-12-09T09:0";
        folder.write(CallDetails::FileName, cut);
        CallDetails call;
        call.start = CallMoment::of(QDateTime(QDate(2026, 12, 9), QTime(10, 0, 34), QTimeZone(0)));
        call.end = call.start;
        call.cost = Money::fromTenThousandths(500);
        QVERIFY(CallDetails::append(folder.dir(), {call}).ok);
        QCOMPARE(folder.read(CallDetails::FileName), cut + "\r\n" + call.line());
        QVERIFY(CallDetails::append(folder.dir(), {call}).ok);
        QCOMPARE(folder.read(CallDetails::FileName), cut + "\r\n" + call.line() + call.line());
    }

    void whatIsNotALine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a log line") << QByteArray("\"09/12/2026      -      10:00:34      -      \xA3"
                                                  "0.13\"");
        QTest::newRow("no end") << QByteArray("start=2026-12-09T10:00:34+00:00 seconds=1 minutes=1 cost=0.05");
        QTest::newRow("seconds below zero")
            << QByteArray("start=2026-12-09T10:00:34+00:00 end=2026-12-09T10:00:34+00:00 seconds=-1 minutes=1 "
                          "cost=0.05");
        QTest::newRow("a cost of words") << QByteArray(
            "start=2026-12-09T10:00:34+00:00 end=2026-12-09T10:00:35+00:00 seconds=1 minutes=1 cost=five");
    }
    void whatIsNotALine()
    {
        QFETCH(QByteArray, line);
        QVERIFY(!CallDetails::fromLine(line));
    }

    // A line edited by hand: its fields in any order, one not known passed
    // over, the last of a field written twice standing; a value is read to
    // the next blank, and one that is not whole is not known.
    void linesEditedByHand_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("read");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("received"); // -1: not known
        QTest::addColumn<QString>("interfaceName");
        const QByteArray start = "start=2026-12-09T10:00:34+00:00", end = "end=2026-12-09T10:02:49+00:00";
        const QByteArray rest = " minutes=2 cost=0.13";
        QTest::newRow("in another order, with a field not known")
            << "interface=ppp0 note=a=b " + rest.trimmed() + " seconds=135 " + end + " " + start << true << qint64(135)
            << qint64(-1) << "ppp0";
        QTest::newRow("a field written twice")
            << start + " " + end + " seconds=10" + rest + " seconds=135" << true << qint64(135) << qint64(-1) << "";
        QTest::newRow("a count of 18 digits")
            << start + " " + end + " seconds=135" + rest + " received=999999999999999999" << true << qint64(135)
            << qint64(999999999999999999) << "";
        QTest::newRow("a count of 19 digits")
            << start + " " + end + " seconds=135" + rest + " received=1000000000000000000 interface=x" << true
            << qint64(135) << qint64(-1) << "x";
        QTest::newRow("a count with a letter")
            << start + " " + end + " seconds=135" + rest + " received=12k interface=x" << true << qint64(135)
            << qint64(-1) << "x";
        QTest::newRow("empty values") << start + " " + end + " seconds=135" + rest + " interface= received=5" << true
                                      << qint64(135) << qint64(5) << "";
        QTest::newRow("seconds with a letter")
            << start + " " + end + " seconds=13s" + rest << false << qint64(0) << qint64(-1) << "";
        QTest::newRow("a moment with more after it")
            << start + "Z " + end + " seconds=135" + rest << false << qint64(0) << qint64(-1) << "";
        QTest::newRow("a moment cut short")
            << start.chopped(1) + " " + end + " seconds=135" + rest << false << qint64(0) << qint64(-1) << "";
        QTest::newRow("two blanks between fields")
            << start + "  " + end + " seconds=135" + rest << false << qint64(0) << qint64(-1) << "";
        QTest::newRow("a field with no value's sign")
            << start + " " + end + " seconds=135" + rest + " sent" << false << qint64(0) << qint64(-1) << "";
    }
    void linesEditedByHand()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, read);
        QFETCH(qint64, seconds);
        QFETCH(qint64, received);
        QFETCH(QString, interfaceName);
        const std::optional<CallDetails> call = CallDetails::fromLine(line);
        QCOMPARE(call.has_value(), read);
        if (!call)
            return;
        QCOMPARE(call->seconds, seconds);
        QCOMPARE(call->bytesReceived.value_or(-1), received);
        QCOMPARE(call->interfaceName, interfaceName);
        QCOMPARE(call->start.isoText(), QByteArray("2026-12-09T10:00:34+00:00"));
        QCOMPARE(call->end.isoText(), QByteArray("2026-12-09T10:02:49+00:00"));
        QCOMPARE(call->minutesCharged, 2);
        QCOMPARE(call->cost, Money::fromTenThousandths(1300));
    }

    // Each call of the log gets the record of its date, start time and cost
    // shown, once: in order as they are written, or out of it (older calls
    // with none, a record written twice, a log edited by hand).
    void eachCallGetsItsOwnRecord_data()
    {
        QTest::addColumn<QStringList>("records"); // the start time of each, in the file's order
        QTest::addColumn<QStringList>("calls");   // the start time of each, in the log's order
        QTest::addColumn<QList<bool>>("found");
        QTest::newRow("in order") << QStringList{"10:00:00", "11:00:00"} << QStringList{"10:00:00", "11:00:00"}
                                  << QList<bool>{true, true};
        QTest::newRow("older calls first") << QStringList{"11:00:00"} << QStringList{"09:00:00", "10:00:00", "11:00:00"}
                                           << QList<bool>{false, false, true};
        QTest::newRow("a record written twice") << QStringList{"10:00:00", "10:00:00", "11:00:00"}
                                                << QStringList{"10:00:00", "11:00:00"} << QList<bool>{true, true};
        QTest::newRow("out of order") << QStringList{"11:00:00", "10:00:00"} << QStringList{"10:00:00", "11:00:00"}
                                      << QList<bool>{true, true};
        QTest::newRow("a record with no call")
            << QStringList{"08:00:00", "10:00:00"} << QStringList{"10:00:00"} << QList<bool>{true};
        QTest::newRow("two calls alike, one record")
            << QStringList{"10:00:00"} << QStringList{"10:00:00", "10:00:00"} << QList<bool>{true, false};
    }
    void eachCallGetsItsOwnRecord()
    {
        QFETCH(QStringList, records);
        QFETCH(QStringList, calls);
        QFETCH(QList<bool>, found);
        AppFolder folder;
        QByteArray lines;
        for (const QString &start : records)
            lines += "start=2026-12-09T" + start.toLatin1() + "+00:00 end=2026-12-09T" + start.toLatin1()
                     + "+00:00 seconds=60 minutes=1 cost=0.09\r\n";
        folder.write(QStringLiteral("Calls.details"), lines);
        CallDetailsOfLog details(folder.dir());
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const int start = QTime::fromString(calls[i], u"HH:mm:ss").msecsSinceStartOfDay() / 1000;
            const std::optional<CallDetails> taken =
                details.take(CallRecord{QDate(2026, 12, 9), start, Money::fromTenThousandths(900), {}});
            QCOMPARE(taken.has_value(), found[i]);
            if (taken)
                QCOMPARE(taken->start.timeOfDay, start);
        }
    }
};

QTEST_GUILESS_MAIN(TestCallDetails)
#include "tst_calldetails.moc"
