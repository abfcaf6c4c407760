/*
 * Checks that amounts counted in ten-thousandths of a pound add, read and print exactly, right up
 * to the ends of the signed 64-bit range. Where a case comes as rows, a slot ending in _data fills
 * the table and its namesake runs once for each row. The lenient text reader and the strict file
 * field reader are tested apart, and then both read back what the plain form wrote.
 */
#include "foundations/money.h"

#include <QtTest>

#include <limits>

namespace {
// Builds an amount from its raw count, so the expected values do not lean on the text readers:
// tt(500) is £0.05.
Money tt(qint64 count)
{
    return Money::fromTenThousandths(count);
}
constexpr qint64 Max = std::numeric_limits<qint64>::max();
// One further from zero than Max, so negating it, or building its digits as a positive qint64,
// would overflow.
constexpr qint64 Min = std::numeric_limits<qint64>::min();
} // namespace

class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    void addsExactly()
    {
        Money sum = tt(500);
        for (int i = 0; i < 4; ++i)
            sum = *sum.plus(tt(500));
        QCOMPARE(sum, tt(2500));
        QCOMPARE(sum.shortForm(), QStringLiteral("£0.25"));

        // A million pennies added one by one are exactly ten thousand pounds.
        Money total;
        // Starts from a default Money, which must therefore be zero. A million steps of 100 reach
        // 100,000,000 ten-thousandths, where repeated addition of 0.01 in binary floating point
        // would drift.
        for (int i = 0; i < 1'000'000; ++i)
            total = *total.plus(tt(100));
        QCOMPARE(total.plainForm(), QStringLiteral("10000"));
    }

    void reportsOverflow_data()
    {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<bool>("fits");
        QTest::newRow("largest plus nothing") << Max << qint64(0) << true;
        QTest::newRow("largest plus a ten-thousandth") << Max << qint64(1) << false;
        QTest::newRow("largest plus a call") << Max - 400 << qint64(500) << false;
        QTest::newRow("smallest minus a ten-thousandth") << Min << qint64(-1) << false;
        // Operands of opposite sign cannot overflow: this sum is -1.
        QTest::newRow("smallest plus largest") << Min << Max << true;
    }
    void reportsOverflow()
    {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(bool, fits);
        // Signed overflow is undefined in C++, so plus has to detect it and return an empty
        // optional instead of a wrapped sum.
        QCOMPARE(tt(a).plus(tt(b)).has_value(), fits);
    }

    // The lenient reader takes the longest number at the start, skipping leading blanks, and
    // ignores what follows. Text with no number there gives zero, not an empty optional.
    void readsLeadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("pounds") << "12" << qint64(120000);
        QTest::newRow("pence") << "0.04" << qint64(400);
        QTest::newRow("point first") << ".5" << qint64(5000);
        QTest::newRow("two points") << "1.2.3" << qint64(12000);
        QTest::newRow("trailing point") << "5." << qint64(50000);
        QTest::newRow("rounded to a ten-thousandth") << "0.123456" << qint64(1235);
        QTest::newRow("too small to count") << "0.00004" << qint64(0);
        QTest::newRow("exact half rounds away from zero") << "0.00005" << qint64(1);
        QTest::newRow("exact half with zeros after") << "0.000050000" << qint64(1);
        // The value is 0.499999 of a unit. Rounding has to happen once, on the exact digits:
        // rounding to fewer places first would make it a half and then 1.
        QTest::newRow("just under half") << "0.0000499999" << qint64(0);
        QTest::newRow("negative half") << "-0.00005" << qint64(-1);
        // 9999.5 units round up to 10000, so the carry runs through all four decimals into the
        // pounds.
        QTest::newRow("half carries into pounds") << "0.99995" << qint64(10000);
        QTest::newRow("leading blanks") << "  \t0.04" << qint64(400);
        QTest::newRow("sign") << "-1.5" << qint64(-15000);
        QTest::newRow("plus sign") << "+2" << qint64(20000);
        QTest::newRow("letters") << "abc" << qint64(0);
        QTest::newRow("letters after") << "0.04p" << qint64(400);
        QTest::newRow("point alone") << "." << qint64(0);
        QTest::newRow("sign alone") << "-" << qint64(0);
        QTest::newRow("sign then blank") << "- 5" << qint64(0);
        QTest::newRow("pound sign first") << "£1" << qint64(0);
        QTest::newRow("leading zeros") << "000000000000000000000000000012" << qint64(120000);
        QTest::newRow("largest") << "922337203685477.5807" << Max;
        QTest::newRow("largest by rounding") << "922337203685477.58069" << Max;
        QTest::newRow("smallest") << "-922337203685477.5808" << Min;
    }
    void readsLeadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        const std::optional<Money> value = Money::fromLeadingNumber(text);
        QVERIFY(value);
        QCOMPARE(value->tenThousandths(), expected);
    }

    void leadingNumberBeyondRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one past largest") << "922337203685477.5808";
        // The decimals come to 5807.5, and the half rounds away from zero to 5808, one more than
        // Max. The range check therefore has to follow the rounding.
        QTest::newRow("rounds past largest") << "922337203685477.58075";
        QTest::newRow("one past smallest") << "-922337203685477.5809";
        QTest::newRow("many digits") << QString(5000, u'9');
        QTest::newRow("twenty digits") << "12345678901234567890";
    }
    void leadingNumberBeyondRange()
    {
        QFETCH(QString, text);
        QVERIFY(!Money::fromLeadingNumber(text).has_value());
    }

    // The file reader is strict: after blanks at both ends are dropped, the entire field has to be
    // a number. Empty fields and trailing letters, which the lenient reader accepts as zero or a
    // prefix, are refused. In refused rows the expected count is a filler that is not compared.
    void readsFileField_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("plain") << QByteArray("0.04") << true << qint64(400);
        QTest::newRow("no zero before point") << QByteArray(".05") << true << qint64(500);
        QTest::newRow("blanks around") << QByteArray("  0.04 \t") << true << qint64(400);
        QTest::newRow("trailing point") << QByteArray("5.") << true << qint64(50000);
        QTest::newRow("negative") << QByteArray("-0.01") << true << qint64(-100);
        QTest::newRow("empty") << QByteArray("") << false << qint64(0);
        QTest::newRow("blanks only") << QByteArray("   ") << false << qint64(0);
        QTest::newRow("letters") << QByteArray("abc") << false << qint64(0);
        QTest::newRow("letters after number") << QByteArray("0.04p") << false << qint64(0);
        QTest::newRow("two points") << QByteArray("1.2.3") << false << qint64(0);
        QTest::newRow("point then point") << QByteArray(".5.") << false << qint64(0);
        // The literal is split because a hex escape swallows the hex digits that follow it, so the
        // 0 of 0.04 would join \xA3.
        QTest::newRow("pound sign") << QByteArray("\xA3"
                                                  "0.04")
                                    << false << qint64(0);
        QTest::newRow("high byte after") << QByteArray("0.04\xA3") << false << qint64(0);
        // The explicit length of 5 keeps the NUL in the field; built from the pointer alone, the
        // array would end before it and read as 0.04.
        QTest::newRow("NUL after") << QByteArray("0.04\0", 5) << false << qint64(0);
    }
    void readsFileField()
    {
        QFETCH(QByteArray, field);
        QFETCH(bool, isNumber);
        QFETCH(qint64, expected);
        const Money::Parsed parsed = Money::fromFileField(field);
        QCOMPARE(parsed.reading == Money::Reading::Number, isNumber);
        if (isNumber)
            QCOMPARE(parsed.value.tenThousandths(), expected);
    }

    void fileFieldBeyondRange()
    {
        QCOMPARE(Money::fromFileField("99999999999999999999").reading, Money::Reading::Overflow);
    }

    // Three ways to print one count: plain drops trailing zeros, short puts £ before that, and the
    // two-decimal form rounds to the penny with halves away from zero.
    void textForms_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("shortForm");
        QTest::addColumn<QString>("twoDecimal");
        QTest::newRow("zero") << qint64(0) << "0"
                              << "£0"
                              << "£0.00";
        QTest::newRow("call charge") << qint64(500) << "0.05"
                                     << "£0.05"
                                     << "£0.05";
        QTest::newRow("tenth") << qint64(1000) << "0.1"
                               << "£0.1"
                               << "£0.10";
        QTest::newRow("pounds") << qint64(20000) << "2"
                                << "£2"
                                << "£2.00";
        QTest::newRow("one and a half") << qint64(15000) << "1.5"
                                        << "£1.5"
                                        << "£1.50";
        QTest::newRow("four decimals") << qint64(12345) << "1.2345"
                                       << "£1.2345"
                                       << "£1.23";
        QTest::newRow("under a penny") << qint64(125) << "0.0125"
                                       << "£0.0125"
                                       << "£0.01";
        QTest::newRow("three quarters of a penny up") << qint64(1275) << "0.1275"
                                                      << "£0.1275"
                                                      << "£0.13";
        QTest::newRow("rounds to the penny") << qint64(123475) << "12.3475"
                                             << "£12.3475"
                                             << "£12.35";
        QTest::newRow("exact half penny") << qint64(1250) << "0.125"
                                          << "£0.125"
                                          << "£0.13";
        QTest::newRow("just under half penny") << qint64(1249) << "0.1249"
                                               << "£0.1249"
                                               << "£0.12";
        QTest::newRow("half penny carries") << qint64(99950) << "9.995"
                                            << "£9.995"
                                            << "£10.00";
        QTest::newRow("ten pounds") << qint64(100000) << "10"
                                    << "£10"
                                    << "£10.00";
        // The sign stands after the £ in the short form but before it in the two-decimal form.
        QTest::newRow("negative") << qint64(-400) << "-0.04"
                                  << "£-0.04"
                                  << "-£0.04";
        QTest::newRow("negative half penny") << qint64(-50) << "-0.005"
                                             << "£-0.005"
                                             << "-£0.01";
        // A hundredth of a penny rounds to nothing, and the minus sign goes with it.
        QTest::newRow("tiny negative") << qint64(-1) << "-0.0001"
                                       << "£-0.0001"
                                       << "£0.00";
        // Adding half a penny to this count before dividing would overflow, so the rounding must
        // work another way.
        QTest::newRow("largest") << Max << "922337203685477.5807"
                                 << "£922337203685477.5807"
                                 << "£922337203685477.58";
        QTest::newRow("smallest") << Min << "-922337203685477.5808"
                                  << "£-922337203685477.5808"
                                  << "-£922337203685477.58";
    }
    void textForms()
    {
        QFETCH(qint64, count);
        QFETCH(QString, plain);
        QFETCH(QString, shortForm);
        QFETCH(QString, twoDecimal);
        const Money money = tt(count);
        QCOMPARE(money.plainForm(), plain);
        QCOMPARE(money.shortForm(), shortForm);
        QCOMPARE(money.twoDecimalForm(), twoDecimal);
        // What is written reads back as the same amount.
        QCOMPARE(Money::fromLeadingNumber(plain), std::optional<Money>(money));
        // The plain form holds only ASCII digits, point and minus, so Latin-1 loses nothing. The
        // two-decimal form is not read back, as it may have been rounded.
        QCOMPARE(Money::fromFileField(plain.toLatin1()).value, money);
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
