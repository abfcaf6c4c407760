#include "foundations/clockvalues.h"

#include <QTime>

#include <algorithm>

namespace ClockValues {

int weekdayNumber(QDate date)
{
    // Qt counts Monday as 1 and Sunday as 7.
    return date.dayOfWeek() % 7 + 1;
}

QString displayFormat(const QLocale &locale)
{
    // The long format is the one that carries seconds; it also names the time
    // zone ("t", "tt", ...), which a clock on a call meter has no use for.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            result += c;
        } else if (!quoted && c == u't') {
            while (i + 1 < format.size() && format.at(i + 1) == u't')
                ++i;
        } else {
            result += c;
        }
    }
    return result.simplified();
}

QString displayForm(int seconds, const QLocale &locale)
{
    return displayForm(seconds, locale, displayFormat(locale));
}

QString displayForm(int seconds, const QLocale &locale, const QString &format)
{
    return locale.toString(QTime(0, 0).addSecs(wrapped(seconds)), format);
}

DisplayClock::DisplayClock(const QLocale &locale) : DisplayClock(locale, displayFormat(locale)) {}

DisplayClock::DisplayClock(const QLocale &locale, const QString &format)
    : m_locale(locale), m_format(format)
{
    // Locales that write their own digits are left to QLocale.
    if (locale.zeroDigit() != QLatin1String("0"))
        return;
    bool twelveHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        switch (c.unicode()) {
        case u'h':
        case u'H':
        case u'm':
        case u's': {
            run = std::min<qsizetype>(run, 2);
            const Part part = c == u'h' ? Part::Hour12 : c == u'H' ? Part::Hour : c == u'm' ? Part::Minute : Part::Second;
            m_pieces.append({part, run == 2, {}, {}});
            break;
        }
        case u'a':
        case u'A':
            // "AP", "ap", "A" or "a": the locale's AM or PM text, in upper
            // case for A, lower case for a.
            run = i + 1 < format.size() && format.at(i + 1).toLower() == u'p' ? 2 : 1;
            if (c == u'A')
                m_pieces.append({Part::AmPm, false, locale.amText().toUpper(), locale.pmText().toUpper()});
            else
                m_pieces.append({Part::AmPm, false, locale.amText().toLower(), locale.pmText().toLower()});
            twelveHour = true;
            break;
        default:
            // Quoted text, other letters and fields (zones, milliseconds)
            // follow QLocale's own rules.
            if (c == u'\'' || (c.unicode() < 128 && c.isLetter()))
                return;
            run = 1;
            if (!m_pieces.isEmpty() && m_pieces.last().part == Part::Text)
                m_pieces.last().text += c;
            else
                m_pieces.append({Part::Text, false, QString(c), {}});
        }
        i += run;
    }
    if (!twelveHour)
        for (Piece &piece : m_pieces)
            if (piece.part == Part::Hour12)
                piece.part = Part::Hour;
    m_direct = true;
}

QString DisplayClock::operator()(int seconds) const
{
    const int s = wrapped(seconds);
    if (!m_direct)
        return displayForm(s, m_locale, m_format);
    const int hour = s / 3600;
    QString text;
    text.reserve(m_format.size() + 8);
    const auto number = [&text](int n, bool padded) {
        if (padded || n >= 10)
            text += QChar(u'0' + n / 10);
        text += QChar(u'0' + n % 10);
    };
    for (const Piece &piece : m_pieces) {
        switch (piece.part) {
        case Part::Text:
            text += piece.text;
            break;
        case Part::Hour:
            number(hour, piece.padded);
            break;
        case Part::Hour12:
            number(hour == 0 ? 12 : hour > 12 ? hour - 12 : hour, piece.padded);
            break;
        case Part::Minute:
            number(s / 60 % 60, piece.padded);
            break;
        case Part::Second:
            number(s % 60, piece.padded);
            break;
        case Part::AmPm:
            text += hour < 12 ? piece.text : piece.afternoon;
            break;
        }
    }
    return text;
}

namespace {

// Writes n as exactly `digits` decimal digits.
QChar *putDigits(QChar *out, int n, int digits)
{
    for (int i = digits - 1; i >= 0; --i, n /= 10)
        out[i] = QChar(u'0' + n % 10);
    return out + digits;
}

} // namespace

QString logTimeForm(int seconds)
{
    const int s = wrapped(seconds);
    QString text(8, u':');
    QChar *out = text.data();
    putDigits(out, s / 3600, 2);
    putDigits(out + 3, s / 60 % 60, 2);
    putDigits(out + 6, s % 60, 2);
    return text;
}

QString logDateForm(QDate date)
{
    QString text(10, u'/');
    QChar *out = text.data();
    putDigits(out, date.day(), 2);
    putDigits(out + 3, date.month(), 2);
    putDigits(out + 6, date.year(), 4);
    return text;
}

} // namespace ClockValues
