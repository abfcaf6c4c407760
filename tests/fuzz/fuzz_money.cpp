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

    const Money::Parsed leading = Money::parseLeading(bytes);
    check(leading.length <= bytes.size());
    const Money::Parsed field = Money::fromFileField(bytes);
    // A whole field that is a number is the same number as its leading part.
    if (field.reading == Money::Reading::Number) {
        check(leading.reading == Money::Reading::Number);
        check(leading.value == field.value);
    }
    // Bytes and the same text as characters read alike (bytes above 0x7F are never digits).
    const std::optional<Money> typed = Money::fromLeadingNumber(QString::fromLatin1(bytes));
    check(typed.has_value() == (leading.reading != Money::Reading::Overflow));
    if (leading.reading == Money::Reading::Number)
        check(*typed == leading.value);

    if (leading.reading == Money::Reading::Number) {
        const Money amount = leading.value;
        // The plain form (which the rates file holds) reads back as the same amount by both rules.
        const QString plain = amount.plainForm();
        check(Money::fromLeadingNumber(plain) == std::optional<Money>(amount));
        const Money::Parsed back = Money::fromFileField(plain.toLatin1());
        check(back.reading == Money::Reading::Number && back.value == amount);
        check(amount.shortForm() == u'£' + plain);
        // The two-decimal form is within half a penny of the amount.
        const QString pennies = amount.twoDecimalForm().remove(u'£');
        const Money::Parsed rounded = Money::fromFileField(pennies.toLatin1());
        check(rounded.reading == Money::Reading::Number);
        const qint64 difference = rounded.value.tenThousandths() - amount.tenThousandths();
        check(difference >= -50 && difference <= 50);
        // Adding never wraps.
        if (const std::optional<Money> twice = amount.plus(amount))
            check((twice->tenThousandths() < 0) == (amount.tenThousandths() < 0) || amount.isZero());
    }
    return 0;
}
