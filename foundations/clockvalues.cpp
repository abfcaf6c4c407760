#include "foundations/clockvalues.h"

#include <QTime>

#include <cstdlib>

namespace ClockValues {

int weekdayNumber(QDate date)
{
    // Qt counts Monday as 1 and Sunday as 7.
    return date.dayOfWeek() % 7 + 1;
}

namespace {

// Removes every unquoted field that starts with one of `first` and goes on
// with `rest`, together with the brackets around it and the blanks and
// comma that part it from the rest of the format.
QString withoutField(QString format, QStringView first, QStringView rest)
{
    static const QString opening = QStringLiteral("([\uFF08\uFF3B");
    static const QString closing = QStringLiteral(")]\uFF09\uFF3D");
    const auto parting = [](QChar c) { return c.isSpace() || c == u','; };
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || !first.contains(c)) {
            ++i;
            continue;
        }
        qsizetype from = i;
        qsizetype to = i + 1;
        while (to < format.size() && rest.contains(format.at(to)))
            ++to;
        if (from > 0 && to < format.size() && opening.indexOf(format.at(from - 1)) >= 0
            && opening.indexOf(format.at(from - 1)) == closing.indexOf(format.at(to))) {
            --from;
            ++to;
        }
        while (from > 0 && parting(format.at(from - 1)))
            --from;
        if (from == 0)
            while (to < format.size() && format.at(to).isSpace())
                ++to;
        format.remove(from, to - from);
        i = from;
    }
    return format.trimmed();
}

} // namespace

QString timeOfDayFormat(const QLocale &locale)
{
    // The long format is the one that carries seconds; it also names the
    // time zone ("t"), which a clock on a call meter has no use for. "B", a
    // day period some locales ask for, is a field QLocale does not know and
    // would write as the letter itself.
    QString format = withoutField(locale.timeFormat(QLocale::LongFormat), u"t", u"t");
    return withoutField(format, u"B", u"B");
}

QString durationFormat(const QLocale &locale)
{
    QString format = withoutField(timeOfDayFormat(locale), u"aA", u"aApP");
    bool quoted = false;
    for (QChar &c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'h')
            c = u'H';
    }
    return format;
}

QString displayForm(int seconds, const QLocale &locale, const QString &format)
{
    return locale.toString(QTime(0, 0).addSecs(wrapped(seconds)), format);
}

} // namespace ClockValues

QString isoTime(const QDateTime &moment)
{
    // Always with its offset as digits, "+00:00" included: Qt's own form
    // writes "Z" for that one alone, which a reader of one form misses.
    const int offset = moment.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return moment.toOffsetFromUtc(offset).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))
           + QStringLiteral("%1%2:%3")
                 .arg(QChar(offset < 0 ? u'-' : u'+'))
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
