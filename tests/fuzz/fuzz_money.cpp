// Amounts read from any text format back to themselves, whichever reader took them.
#include "foundations/money.h"

#include <QString>

#include <cstdlib>

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const ParsedMoney leading = Money::parseLeading(bytes);
    check(leading.length <= bytes.size());
    const ParsedMoney field = Money::fromFileField(bytes);
    // A whole field that is a number is the same number as its leading part.
    if (field.reading == MoneyReading::Number) {
        check(leading.reading == MoneyReading::Number);
        check(leading.value == field.value);
    }
    // Bytes and the same text as characters read alike (bytes above 0x7F are never digits).
    const std::optional<Money> typed = Money::fromLeadingNumber(QString::fromLatin1(bytes));
    check(typed.has_value() == (leading.reading != MoneyReading::Overflow));
    if (leading.reading == MoneyReading::Number)
        check(*typed == leading.value);

    if (leading.reading == MoneyReading::Number) {
        const Money amount = leading.value;
        // The plain and file forms read back as the same amount by both rules.
        const QString plain = amount.plainForm();
        check(Money::fromLeadingNumber(plain) == std::optional<Money>(amount));
        const ParsedMoney back = Money::fromFileField(amount.fileForm().toLatin1());
        check(back.reading == MoneyReading::Number && back.value == amount);
        check(amount.shortForm() == u'£' + plain);
        // The two-decimal form is within half a penny of the amount.
        const QString pennies = amount.twoDecimalForm().remove(u'£');
        const ParsedMoney rounded = Money::fromFileField(pennies.toLatin1());
        check(rounded.reading == MoneyReading::Number);
        const qint64 difference = rounded.value.tenThousandths() - amount.tenThousandths();
        check(difference >= -50 && difference <= 50);
        // Adding never wraps.
        if (const std::optional<Money> twice = amount.plus(amount))
            check((twice->tenThousandths() < 0) == (amount.tenThousandths() < 0) || amount.isZero());
    }
    return 0;
}
