/*
 * Turns top-ups into lines of text and back, and keeps them in a file that is added to at its end.
 * line and fromLine are a pair, so what one writes the other must accept. read goes on past lines
 * it cannot use and counts them, while append checks the path before it writes. amountFrom takes
 * what a person types and shares its final check with fromLine.
 */
#include "spending/topups.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A top-up file larger than this is no file of Tolvane's: a top-up a day
// for a lifetime is a few megabytes.
constexpr qint64 MostBytesRead = qint64(16) << 20;

// Stricter than fromFileField alone: zero, negative amounts, spaces and a leading plus are
// refused, so typed and stored amounts alike come through as plain figures above zero.
std::optional<Money> exactAmount(QByteArrayView text)
{
    const Money::Parsed parsed = Money::fromFileField(text);
    if (parsed.reading != Money::Reading::Number || parsed.value <= Money() || text.contains(' ')
        || text.startsWith('+'))
        return std::nullopt;
    return parsed.value;
}

} // namespace

// fromLine splits at spaces, so no value written here may contain one.
QByteArray TopUp::line() const
{
    QByteArray line = "added=" + added.isoText() + " amount=" + exactPounds(amount).toLatin1();
    if (!currency.isPounds())
        line += " currency=" + currency.recordText();
    if (expires.isValid())
        line += " expires=" + expires.toString(Qt::ISODate).toLatin1();
    return line + TextFiles::LineEnd;
}

// Fields may come in any order, and one given twice keeps its last value. A bad value in a known
// field rejects the whole line, rather than yield a top-up with the wrong amount, currency or last
// day.
std::optional<TopUp> TopUp::fromLine(QByteArrayView line)
{
    TopUp topUp;
    bool hasAdded = false;
    bool hasAmount = false;
    for (const QByteArrayView field : QByteArrayView(line.trimmed()).toByteArray().split(' ')) {
        if (field.isEmpty())
            continue;
        const qsizetype equals = field.indexOf('=');
        if (equals <= 0)
            return std::nullopt;
        const QByteArrayView name = field.first(equals);
        const QByteArrayView value = field.sliced(equals + 1);
        if (name == "added") {
            const std::optional<CallMoment> added = CallMoment::fromIsoText(value);
            if (!added)
                return std::nullopt;
            topUp.added = *added;
            hasAdded = true;
        } else if (name == "amount") {
            const std::optional<Money> amount = exactAmount(value);
            if (!amount)
                return std::nullopt;
            topUp.amount = *amount;
            hasAmount = true;
        } else if (name == "currency") {
            const std::optional<Currency> currency = Currency::fromRecordText(value);
            if (!currency)
                return std::nullopt;
            topUp.currency = *currency;
        } else if (name == "expires") {
            topUp.expires = QDate::fromString(QString::fromLatin1(value), Qt::ISODate);
            // The length check holds the date to its full ten characters, as in 2027-06-15.
            if (!topUp.expires.isValid() || value.size() != 10)
                return std::nullopt;
        }
        // A field of a later version is passed over.
    }
    // Currency and expiry may be absent, because line leaves them out for pounds and for a top-up
    // that never expires.
    if (!hasAdded || !hasAmount)
        return std::nullopt;
    return topUp;
}

namespace TopUps {

ReadResult read(const QDir &folder)
{
    ReadResult result;
    QFile file;
    if (!TextFiles::openExisting(folder, TopUp::FileName, file)) {
        // An entry that is there but did not open is an error; with no entry the result is empty
        // and carries no error.
        const QString path = TextFiles::findEntry(folder, TopUp::FileName);
        if (!path.isEmpty())
            result.error = TextFiles::belongsToAnotherUser(path)
                               ? QCoreApplication::translate("TopUps", "the top-ups '%1' belong to another user, so "
                                                                       "Tolvane does not read them.")
                                     .arg(TextFiles::shownPath(path))
                               : QCoreApplication::translate("TopUps", "the top-ups '%1' cannot be read.")
                                     .arg(TextFiles::shownPath(path));
        return result;
    }
    // Checked before readAll, so that a file over 16,777,216 bytes is not taken into memory.
    if (file.size() > MostBytesRead) {
        result.error = QCoreApplication::translate("TopUps", "the top-ups '%1' are too large to read.")
                           .arg(TextFiles::shownPath(file.fileName()));
        return result;
    }
    const QByteArray bytes = file.readAll();
    for (QByteArrayView line : QByteArrayView(bytes).toByteArray().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        if (const std::optional<TopUp> topUp = TopUp::fromLine(line))
            result.topUps.append(*topUp);
        else
            ++result.linesLeftOut;
    }
    return result;
}

TextFiles::WriteResult append(const QDir &folder, const TopUp &topUp, Disk &disk)
{
    const QString path = TextFiles::pathFor(folder, TopUp::FileName);
    if (const QString why = TextFiles::notWritableAsAFile(path); !why.isEmpty())
        return {false, why};
    return TextFiles::appendLines(path, topUp.line(), disk);
}

// The symbol may stand before the number with or without a space. why is written only on a
// refusal, and must then point to a string.
std::optional<Money> amountFrom(const QString &text, const Currency &currency, QString *why)
{
    QString number = text.trimmed();
    if (number.startsWith(currency.symbol))
        number = number.sliced(currency.symbol.size()).trimmed();
    static const QRegularExpression Form(QStringLiteral("^\\d{1,9}(\\.\\d+)?$"));
    const QRegularExpressionMatch match = Form.match(number);
    // The captured part includes the point, hence one less: 20.50 captures .50, three characters,
    // and has two decimals. Trailing zeros count, so 20.0 is refused in a currency without
    // decimals.
    const qsizetype decimals = match.hasMatch() && match.capturedLength(1) > 0 ? match.capturedLength(1) - 1 : 0;
    const std::optional<Money> amount = match.hasMatch() ? exactAmount(number.toLatin1()) : std::nullopt;
    if (!amount || decimals > currency.decimals) {
        *why = currency.decimals == 0
                   ? QCoreApplication::translate("TopUps", "'%1' is not an amount: write a whole number above 0, "
                                                           "such as %2.")
                         .arg(text, QStringLiteral("20"))
                   : QCoreApplication::translate("TopUps", "'%1' is not an amount: write a number above 0 with at "
                                                           "most %2 decimals, such as %3.")
                         .arg(text)
                         .arg(currency.decimals)
                         .arg(currency.decimals == 1 ? QStringLiteral("20.5") : QStringLiteral("20.00"));
        return std::nullopt;
    }
    return amount;
}

} // namespace TopUps
