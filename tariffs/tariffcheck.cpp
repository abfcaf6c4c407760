/*
 * Builds the text that explains a tariff: each set of rules in words, then example calls with
 * their cost and what it is made up of. described goes through the sets of rules twice, first
 * handing each to describeRules and its small text helpers, then pricing the examples. The amounts
 * come from costOf, so no charging arithmetic is done here. Separately, mistakes turns the errors
 * of a reading into one line each. Nothing is kept between calls.
 */
#include "tariffs/tariffcheck.h"

#include "foundations/clockvalues.h"

#include <QCoreApplication>
#include <QTimeZone>

namespace TariffCheck {

namespace {

// There is no QObject here to translate through, so texts are looked up under one fixed context
// name; translations are tied to that name.
QString tr(const char *text)
{
    return QCoreApplication::translate("TariffCheck", text);
}

// Indexed by the bit number in PriceBand::days, so Monday must stay first.
const char *const DayShortNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

QString timeText(int seconds)
{
    // Seconds are written only where there are some: 28800 gives 08:00 and 30615 gives 08:30:15.
    const QTime time = QTime(0, 0).addSecs(seconds);
    return time.toString(time.second() ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

QString secondsText(qint64 seconds)
{
    // Takes the largest unit that divides the span exactly, so nothing is rounded: 7200 gives 2
    // hours, 5400 gives 90 min and 90 gives 90 s.
    if (seconds % 3600 == 0)
        return seconds == 3600 ? tr("1 hour") : tr("%1 hours").arg(seconds / 3600);
    if (seconds % 60 == 0)
        return tr("%1 min").arg(seconds / 60);
    return tr("%1 s").arg(seconds);
}

// "Mon-Fri", "Sat, Sun", "every day", with ", bank holidays".
QString daysText(const PriceBand &band)
{
    QStringList parts;
    if (band.days == 0x7f) {
        parts << tr("every day");
    } else {
        // Each pass names one run of neighbouring days and leaves day just past it. Bits 0 to 4
        // and 6 (0x5f) give "Mon-Fri, Sun". A run does not go round the week's end, so Sunday with
        // Monday gives "Mon, Sun".
        for (int day = 0; day < 7;) {
            if (!(band.days & (1u << day))) {
                ++day;
                continue;
            }
            int last = day;
            while (last + 1 < 7 && (band.days & (1u << (last + 1))))
                ++last;
            // Only three or more days are written as a range; a run of two is written as two
            // names, the second added just below.
            parts << (last - day >= 2 ? QStringLiteral("%1-%2").arg(QLatin1String(DayShortNames[day]),
                                                                    QLatin1String(DayShortNames[last]))
                                      : QLatin1String(DayShortNames[day]));
            if (last - day == 1)
                parts << QLatin1String(DayShortNames[last]);
            day = last + 1;
        }
    }
    if (band.holidays)
        parts << tr("bank holidays");
    if (band.days == 0 && band.holidays)
        parts.removeFirst(); // nothing but holidays: "every day" was never said
    return parts.join(QStringLiteral(", "));
}

QString bandText(const PriceBand &band, const Currency &currency)
{
    QString text = tr("band \"%1\": %2").arg(band.name, daysText(band));
    if (band.from != band.to)
        text += tr(", %1-%2").arg(timeText(band.from), timeText(band.to))
                + (band.from > band.to ? tr(" (across midnight)") : QString());
    else
        text += tr(", all day");
    if (band.firstDate.isValid())
        text += tr(", %1 to %2").arg(band.firstDate.toString(Qt::ISODate), band.lastDate.toString(Qt::ISODate));
    return text + tr(": %1 a unit").arg(currency.exact(band.price));
}

// Appends to the caller's list. A connection charge, allowance or minimum of zero gets no line, so
// silence about them means zero.
void describeRules(QStringList &lines, const TariffRules &rules, const Currency &currency)
{
    const QString in = QStringLiteral("  ");
    if (!rules.connection.isZero())
        lines << in + tr("when the call starts: %1").arg(currency.exact(rules.connection));
    lines << in
                 + tr("unit: %1, paid when it %2")
                       .arg(secondsText(rules.unitSeconds), rules.paidWhenBegins
                                                                ? tr("begins (a call pays for every unit it begins)")
                                                                : tr("ends (only whole units are paid)"));
    // A first unit of the usual length without a price of its own is charged like the rest, so it
    // is not mentioned.
    if (rules.firstUnitSeconds > 0 && (rules.firstUnitSeconds != rules.unitSeconds || rules.firstUnitPrice)) {
        // Without its own price the first unit is given as a number of ordinary units: 180 s with
        // units of 60 s is 3 units' price. The division leaves nothing over for a tariff read by
        // TariffFile, which refuses other lengths.
        lines << in
                     + (rules.firstUnitPrice
                            ? tr("first unit: %1, at %2 whatever the band")
                                  .arg(secondsText(rules.firstUnitSeconds), currency.exact(*rules.firstUnitPrice))
                            : tr("first unit: %1, at %2 units' price")
                                  .arg(secondsText(rules.firstUnitSeconds))
                                  .arg(rules.firstUnitSeconds / rules.unitSeconds));
    }
    if (rules.bands.isEmpty())
        lines << in + tr("price: %1 a unit").arg(currency.exact(rules.price));
    else
        lines << in + tr("price where no band is in force: %1 a unit").arg(currency.exact(rules.price));
    // Listed in stored order, because the first band in force wins and sorting would hide which
    // one that is.
    for (const PriceBand &band : rules.bands)
        lines << in + bandText(band, currency);
    if (!rules.bands.isEmpty())
        lines << in
                     + (rules.bandAtStart ? tr("the band in force at the call's start holds for the whole call")
                                          : tr("each unit is charged at the band in force when it is paid"));
    // A sorted copy, as the rules are const and the file may give its lengths in any order.
    QList<LengthPrice> lengths = rules.lengths;
    std::sort(lengths.begin(), lengths.end(),
              [](const LengthPrice &a, const LengthPrice &b) { return a.fromSecond < b.fromSecond; });
    for (const LengthPrice &length : lengths)
        lines << in
                     + (length.price.isZero()
                            ? tr("units that begin after %1 of the call: nothing").arg(secondsText(length.fromSecond))
                            : tr("units that begin after %1 of the call: %2 a unit, whatever the band")
                                  .arg(secondsText(length.fromSecond), currency.exact(length.price)));
    if (rules.volume) {
        const VolumePrice &volume = *rules.volume;
        QString text = tr("volume (sent and received): %1 for each %2")
                           .arg(currency.exact(volume.price), TariffFile::bytesText(volume.per));
        // A step of one byte rounds nothing and a minimum of zero asks for nothing, so neither is
        // mentioned.
        if (volume.step > 1)
            text += tr(", counted up to a whole %1").arg(TariffFile::bytesText(volume.step));
        if (volume.minimum > 0)
            text += tr(", at least %1 a call").arg(TariffFile::bytesText(volume.minimum));
        lines << in + text;
    }
    if (rules.allowance.seconds > 0)
        lines << in + tr("included each bill month: %1 online").arg(secondsText(rules.allowance.seconds));
    if (rules.allowance.bytes > 0)
        lines << in + tr("included each bill month: %1").arg(TariffFile::bytesText(rules.allowance.bytes));
    if (!rules.minimum.isZero())
        lines << in + tr("a call costs at least %1").arg(currency.exact(rules.minimum));
}

// Gives `from` itself if it is already that weekday, otherwise a date at most six days later. The
// date must be valid: an invalid one has weekday 0, which matches none.
QDate nextWeekday(QDate from, int dayNumber) // 1 Monday ... 7 Sunday
{
    QDate date = from;
    while (date.dayOfWeek() != dayNumber)
        date = date.addDays(1);
    return date;
}

} // namespace

QString lengthText(qint64 seconds)
{
    // Hours are neither padded nor wrapped at a day: 3661 gives 1:01:01 and 90000 gives 25:00:00.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString described(const Tariff &tariff, QDate examplesFrom, const Holidays &holidays)
{
    QStringList lines;
    lines << tr("Tariff \"%1\", amounts in %2 with %3 decimals shown")
                 .arg(tariff.name, tariff.currency.symbol)
                 .arg(tariff.currency.decimals);
    QList<QDate> starts;
    for (const TariffRules &rules : tariff.rules) {
        lines << (rules.from.isValid() ? tr("For calls from %1:").arg(rules.from.toString(Qt::ISODate))
                                       : tr("For calls from any date:"));
        describeRules(lines, rules, tariff.currency);
    }
    // Example calls on each set of rules: a Wednesday at 10:00 and a Saturday at 20:00.
    lines << tr("What calls cost:");
    for (const TariffRules &rules : tariff.rules) {
        // Rules that begin in the future get examples from their own first day; undated or older
        // rules get them from examplesFrom.
        const QDate from = rules.from.isValid() && rules.from > examplesFrom ? rules.from : examplesFrom;
        // The loop must take the rules by reference: their address tells the last set from the
        // others and gives the index of the set that follows.
        if (&rules != &tariff.rules.last()) {
            // Only where these rules are still the ones in force.
            if (tariff.rules[&rules - tariff.rules.data() + 1].from <= from)
                continue;
        }
        for (const QDateTime &start :
             {QDateTime(nextWeekday(from, 3), QTime(10, 0)), QDateTime(nextWeekday(from, 6), QTime(20, 0))}) {
            // The lengths lie around the edges of a one-minute unit. With units of 60 s, a call of
            // 61 s pays one unit if paid at the end and two if paid at the beginning.
            for (const qint64 seconds : {qint64(21), qint64(60), qint64(61), qint64(600), qint64(3600)}) {
                // What the month used before stays at zero, so each example finds the allowance
                // untouched.
                CallUse call;
                call.start = start;
                call.seconds = seconds;
                // Supposes 1 MB carried a minute, cut to whole bytes: 21 s carries 350000 and 61 s
                // carries 1016666.
                call.bytes = rules.volume ? seconds * 1000000 / 60 : 0;
                const CallCost cost = costOf(tariff, call, holidays);
                // The C locale keeps the weekday's name in English on every system.
                QString line = tr("  %1 %2, %3")
                                   .arg(QLocale::c().toString(start.date(), QStringLiteral("ddd yyyy-MM-dd")),
                                        start.time().toString(QStringLiteral("HH:mm")), lengthText(seconds));
                if (rules.volume)
                    line += tr(" and %1").arg(TariffFile::bytesText(call.bytes));
                line += tr(": %1").arg(tariff.currency.shown(cost.total));
                QStringList parts;
                if (!cost.connection.isZero())
                    parts << tr("%1 to connect").arg(tariff.currency.exact(cost.connection));
                parts << (cost.unitsPaid == 1
                              ? tr("1 unit %1").arg(tariff.currency.exact(cost.time))
                              : tr("%1 units %2").arg(cost.unitsPaid).arg(tariff.currency.exact(cost.time)));
                if (rules.volume)
                    parts << tr("volume %1").arg(tariff.currency.exact(cost.volume));
                if (cost.minimumCharged)
                    parts << tr("the minimum");
                lines << line + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + u')';
            }
        }
    }
    return lines.join(u'\n') + u'\n';
}

QString mistakes(const QString &shownName, const QList<TariffFile::Mistake> &mistakes)
{
    QStringList lines;
    for (const TariffFile::Mistake &mistake : mistakes)
        lines << (mistake.line > 0 ? QStringLiteral("%1:%2: %3").arg(shownName).arg(mistake.line).arg(mistake.text)
                                   : QStringLiteral("%1: %2").arg(shownName, mistake.text));
    return lines.join(u'\n') + u'\n';
}

} // namespace TariffCheck
