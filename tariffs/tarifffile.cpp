/*
 * Reads a tariff from sectioned key = value text and gives either the Tariff or its mistakes with
 * their lines. readFile loads a limited number of bytes and read passes them to a Reader, which
 * goes line by line: a heading chooses where the following keys belong, and take checks and stores
 * each key. One set of rules is under construction at a time; a dated heading or the end of the
 * text closes it, and a later set starts as a copy of the one before. Sizes in bytes are also
 * converted here, from text and back to it.
 */
#include "tariffs/tarifffile.h"

#include "foundations/clockvalues.h"
#include "foundations/textfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <functional>

namespace TariffFile {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("TariffFile", text);
}

// In lower case and with Monday first, because daysFrom compares lowered text and uses the index
// as the bit number.
const QStringList DayNames = {QStringLiteral("monday"),   QStringLiteral("tuesday"), QStringLiteral("wednesday"),
                              QStringLiteral("thursday"), QStringLiteral("friday"),  QStringLiteral("saturday"),
                              QStringLiteral("sunday")};

// "Mon-Fri, Sat, Holidays": the days' bits and whether holidays are named.
std::optional<std::pair<quint8, bool>> daysFrom(const QString &text)
{
    quint8 days = 0;
    bool holidays = false;
    // "Mon", "Mond" or "Monday", in any case.
    const auto dayOf = [](const QString &text) -> int {
        const QString name = text.trimmed().toLower();
        // Without a least length, the empty item left by a stray comma would be the beginning of
        // every name and be read as Monday.
        for (int day = 0; day < 7; ++day)
            if (name.size() >= 3 && DayNames[day].startsWith(name))
                return day;
        return -1;
    };
    for (const QString &part : text.split(u',')) {
        const QString item = part.trimmed();
        if (item.compare(QLatin1String("holidays"), Qt::CaseInsensitive) == 0) {
            holidays = true;
            continue;
        }
        if (item.compare(QLatin1String("every day"), Qt::CaseInsensitive) == 0) {
            days = 0x7f;
            continue;
        }
        const QStringList ends = item.split(u'-');
        if (ends.size() > 2)
            return std::nullopt;
        // Both ends are checked before a bit is set, so the loop below starts and stops on a day
        // from 0 to 6.
        for (const QString &end : ends)
            if (dayOf(end) < 0)
                return std::nullopt;
        int day = dayOf(ends.first());
        const int last = dayOf(ends.last());
        // Goes on past Sunday, so "Sat-Mon" sets bits 5, 6 and 0 (0x61). The bit is set before the
        // test, so a single day, whose two ends are the same, still sets its own.
        for (;; day = (day + 1) % 7) {
            days |= quint8(1u << day);
            if (day == last)
                break;
        }
    }
    return std::pair{days, holidays};
}

// "08:00" or "8:30:15": seconds since midnight; "24:00" is the day's end.
std::optional<int> timeFrom(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    const int seconds = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
    if (minutes > 59 || seconds > 59 || hours > 24 || (hours == 24 && (minutes || seconds)))
        return std::nullopt;
    // The remainder turns 24:00 into 0. So 18:00-24:00 is held as 64800 to 0, running up to
    // midnight, and 00:00-24:00 as 0 to 0, the whole day.
    return ClockValues::timeOfDay(hours, minutes, seconds) % ClockValues::SecondsPerDay;
}

std::optional<QDate> dateFrom(const QString &text)
{
    // A day that does not exist, such as 2027-02-30, is refused just like a misspelt date.
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? std::optional(date) : std::nullopt;
}

std::optional<Money> amountFrom(const QString &text)
{
    const QString trimmed = text.trimmed();
    const Money::Parsed parsed = Money::parseLeading(QStringView(trimmed));
    // The number must fill the whole text, so anything left over after it, such as a currency,
    // refuses the amount. Amounts below zero are refused too.
    if (parsed.reading != Money::Reading::Number || parsed.length != trimmed.size() || parsed.value < Money())
        return std::nullopt;
    return parsed.value;
}

std::optional<qint64> wholeFrom(const QString &text, qint64 least)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    // Text that is no whole number, or one too large for 64 bits, gives nothing, as does a number
    // under `least`.
    return ok && number >= least ? std::optional(number) : std::nullopt;
}

// "90", "90 s", "20 seconds", "10 min", "1 hour": seconds.
std::optional<qint64> secondsFrom(const QString &text, qint64 least)
{
    // Twelve digits at most keep the product with 3600 well inside 64 bits.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,12})\\s*(s|sec|secs|second|seconds|min|mins|minute|minutes|h|hour|hours)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString unit = match.captured(2).toLower();
    // The first letter is enough, as the pattern admits no other words; a number without a unit is
    // in seconds.
    const qint64 scale = unit.startsWith(u'm') ? 60 : unit.startsWith(u'h') ? 3600 : 1;
    const qint64 seconds = match.captured(1).toLongLong() * scale;
    return seconds >= least ? std::optional(seconds) : std::nullopt;
}

// The keys each section may hold.
const QStringList TariffKeys = {QStringLiteral("name"),       QStringLiteral("currency"),
                                QStringLiteral("decimals"),   QStringLiteral("connection"),
                                QStringLiteral("unit"),       QStringLiteral("paid"),
                                QStringLiteral("first unit"), QStringLiteral("first unit price"),
                                QStringLiteral("minimum"),    QStringLiteral("band"),
                                QStringLiteral("price")};
// Name, currency and decimals are left out because they belong to the whole tariff, not to one set
// of rules.
const QStringList LaterTariffKeys = {
    QStringLiteral("connection"),       QStringLiteral("unit"),    QStringLiteral("paid"), QStringLiteral("first unit"),
    QStringLiteral("first unit price"), QStringLiteral("minimum"), QStringLiteral("band"), QStringLiteral("price")};
const QStringList BandKeys = {QStringLiteral("days"), QStringLiteral("hours"), QStringLiteral("dates"),
                              QStringLiteral("price")};
const QStringList LengthKeys = {QStringLiteral("price")};
const QStringList VolumeKeys = {QStringLiteral("price"), QStringLiteral("per"), QStringLiteral("step"),
                                QStringLiteral("minimum")};
const QStringList AllowanceKeys = {QStringLiteral("minutes"), QStringLiteral("volume")};

// Collects mistakes and reads on, so one reading can report many. m_rules is the set being built
// and m_tariff.rules holds those already closed, while m_kind, m_band and m_length say where the
// next key goes. Nothing is reset at the start of a reading, so one object reads one text.
class Reader
{
public:
    Reading read(const QByteArray &bytes);

private:
    enum class Kind { None, Tariff, Band, Length, Volume, Allowance };
    // Reports at m_line; code that speaks of an earlier line must move m_line first or append to
    // the list itself.
    void mistake(const QString &text) { m_mistakes.append({m_line, text}); }
    void beginSection(const QString &name);
    void take(const QString &key, const QString &value);
    void finishRules();
    void endSection();

    QList<Mistake> m_mistakes;
    int m_line = 0;
    // Line of the last Decimals key, or 0 if there was none; the check on pounds points to it.
    int m_decimalsLine = 0;
    Tariff m_tariff;
    TariffRules m_rules;
    // Heading line of the set being built, where mistakes about the set as a whole are reported.
    int m_rulesLine = 0;
    bool m_haveRules = false;
    Kind m_kind = Kind::None;
    // Kept as an index because appending to the list may move its items.
    qsizetype m_band = -1;   // the band the section is of
    qsizetype m_length = -1; // the length price the section is of
    int m_sectionLine = 0;
    bool m_sectionIsNew = false; // a band, length or volume not named in rules before
    QStringList m_keysSeen;
};

// Closes the set being built by appending a copy of it. m_rules is not cleared, so a later [Tariff
// from ...] inherits the charges, bands and lengths and needs to give only what changes.
void Reader::finishRules()
{
    if (!m_haveRules)
        return;
    const int line = m_line;
    m_line = m_rulesLine;
    // Waits for the end of the set, as Unit and First unit may come in either order. With units of
    // 60 s, 180 s passes as three units, while 90 s leaves 30 over and needs its own price. A unit
    // is at least 1 s, so there is no division by zero.
    if (m_rules.firstUnitSeconds > 0 && !m_rules.firstUnitPrice && m_rules.firstUnitSeconds % m_rules.unitSeconds != 0)
        mistake(tr("the first unit (%1 s) is not a whole number of units (%2 s): give it a \"First unit price\"")
                    .arg(m_rules.firstUnitSeconds)
                    .arg(m_rules.unitSeconds));
    // A first length of 0 means "like the rest", so a price given alone needs the usual unit's
    // length to take effect.
    if (m_rules.firstUnitSeconds == 0 && m_rules.firstUnitPrice)
        m_rules.firstUnitSeconds = m_rules.unitSeconds;
    // Strictly later, so two sets for one date are refused as well. The first set is undated, and
    // an unset QDate sorts before every valid one.
    if (!m_tariff.rules.isEmpty() && !(m_rules.from > m_tariff.rules.last().from))
        mistake(tr("rules from %1 come after rules from a date as late or later: give them in date order")
                    .arg(m_rules.from.toString(Qt::ISODate)));
    // Appended even after a mistake, so that reading can go on; read withholds the tariff in that
    // case.
    m_tariff.rules.append(m_rules);
    m_line = line;
}

// A band, a length or a volume price is never taken to cost nothing
// because its price was left out.
void Reader::endSection()
{
    // Only a section that added its entry must give a price. One that names a band, length or
    // volume already in the rules may leave it out and keep the earlier one.
    if (m_sectionIsNew && (m_kind == Kind::Band || m_kind == Kind::Length || m_kind == Kind::Volume)
        && !m_keysSeen.contains(QStringLiteral("price")))
        m_mistakes.append({m_sectionLine, tr("this section needs its Price")});
    m_sectionIsNew = false;
}

// m_kind goes back to None and is set again only when the heading is accepted. Once [Tariff] has
// been met, the keys under a refused heading are therefore passed over, and the heading is the one
// mistake reported.
void Reader::beginSection(const QString &name)
{
    const QString lower = name.trimmed().toLower();
    m_keysSeen.clear();
    m_kind = Kind::None;
    m_sectionLine = m_line;
    m_sectionIsNew = false;
    static const QRegularExpression laterForm(QStringLiteral("^tariff\\s+from\\s+(\\S+)$"));
    static const QRegularExpression lengthForm(QStringLiteral("^after\\s+(.+)$"));
    if (lower == QLatin1String("tariff")) {
        if (m_haveRules) {
            mistake(tr("a second [Tariff]: later rules begin with [Tariff from YYYY-MM-DD]"));
            return;
        }
        m_haveRules = true;
        m_rulesLine = m_line;
        m_kind = Kind::Tariff;
        return;
    }
    if (const QRegularExpressionMatch later = laterForm.match(lower); later.hasMatch()) {
        const std::optional<QDate> from = dateFrom(later.captured(1));
        if (!m_haveRules) {
            mistake(tr("[%1] before [Tariff]: the first rules begin with [Tariff]").arg(name.trimmed()));
            return;
        }
        if (!from) {
            mistake(tr("\"%1\" is not a date of the form 2027-01-31").arg(later.captured(1)));
            return;
        }
        // The earlier set must be closed under its own date before the new date replaces it in
        // m_rules.
        finishRules();
        m_rules.from = *from;
        m_rulesLine = m_line;
        m_kind = Kind::Tariff;
        return;
    }
    if (!m_haveRules) {
        mistake(tr("[%1] before [Tariff]: a tariff begins with [Tariff]").arg(name.trimmed()));
        return;
    }
    if (lower.startsWith(QLatin1String("band ")) || lower == QLatin1String("band")) {
        // Cut from the name as written, not from the lowered one, so the band keeps its capitals;
        // 4 is the length of "band".
        const QString bandName = name.trimmed().mid(4).trimmed();
        if (bandName.isEmpty()) {
            mistake(tr("a band needs a name: [Band Evening]"));
            return;
        }
        m_kind = Kind::Band;
        m_band = -1;
        // Case is ignored, so [Band evening] in later rules reopens an inherited "Evening" with
        // its days, hours and price instead of adding a second band.
        for (qsizetype i = 0; i < m_rules.bands.size(); ++i)
            if (m_rules.bands[i].name.compare(bandName, Qt::CaseInsensitive) == 0)
                m_band = i;
        if (m_band < 0) {
            PriceBand band;
            band.name = bandName;
            // Added at the end, so bands keep the order of the file, which decides between two
            // that are in force together.
            m_rules.bands.append(band);
            m_band = m_rules.bands.size() - 1;
            m_sectionIsNew = true;
        }
        return;
    }
    if (const QRegularExpressionMatch length = lengthForm.match(lower); length.hasMatch()) {
        // Lengths are compared in seconds: [After 60 minutes] and [After 1 hour] are both 3600 and
        // reach the same entry. Zero is refused.
        const std::optional<qint64> from = secondsFrom(length.captured(1), 1);
        if (!from) {
            mistake(
                tr("\"%1\" is not a length of call: [After 60 minutes], [After 90 seconds]").arg(length.captured(1)));
            return;
        }
        m_kind = Kind::Length;
        m_length = -1;
        for (qsizetype i = 0; i < m_rules.lengths.size(); ++i)
            if (m_rules.lengths[i].fromSecond == *from)
                m_length = i;
        if (m_length < 0) {
            m_rules.lengths.append({*from, Money()});
            m_length = m_rules.lengths.size() - 1;
            m_sectionIsNew = true;
        }
        return;
    }
    if (lower == QLatin1String("volume")) {
        m_kind = Kind::Volume;
        // A volume price already in the rules is changed key by key; the defaults apply only where
        // there was none.
        if (!m_rules.volume) {
            m_rules.volume = VolumePrice();
            m_sectionIsNew = true;
        }
        return;
    }
    // Every set of rules holds an allowance, zero unless given, so there is nothing to add and no
    // price to ask for.
    if (lower == QLatin1String("allowance")) {
        m_kind = Kind::Allowance;
        return;
    }
    mistake(tr("[%1] is not a section of a tariff (Tariff, Tariff from DATE, Band NAME, After LENGTH, Volume, "
               "Allowance)")
                .arg(name.trimmed()));
}

// A key must belong to the open section, must not have been given under the same heading before,
// and must have a readable value. A value that fails adds a mistake and leaves the field as it
// was.
void Reader::take(const QString &key, const QString &value)
{
    // Runs of blanks within the key shrink to one, so "First   Unit" is found as "first unit".
    const QString lower = key.trimmed().toLower().simplified();
    const QStringList *allowed = nullptr;
    switch (m_kind) {
    case Kind::None:
        return; // said with its section
    case Kind::Tariff:
        // No set has been closed while the first is being read, so an empty list means this is
        // [Tariff] itself.
        allowed = m_tariff.rules.isEmpty() ? &TariffKeys : &LaterTariffKeys;
        break;
    case Kind::Band:
        allowed = &BandKeys;
        break;
    case Kind::Length:
        allowed = &LengthKeys;
        break;
    case Kind::Volume:
        allowed = &VolumeKeys;
        break;
    case Kind::Allowance:
        allowed = &AllowanceKeys;
        break;
    }
    if (!allowed->contains(lower)) {
        mistake(tr("\"%1\" is not a key of this section (%2)").arg(key.trimmed(), allowed->join(QStringLiteral(", "))));
        return;
    }
    if (m_keysSeen.contains(lower)) {
        mistake(tr("\"%1\" is given twice in this section").arg(key.trimmed()));
        return;
    }
    m_keysSeen.append(lower);

    // The setter runs at once, and only for a readable amount, so the lambdas passed in may
    // capture local variables by reference.
    const auto amount = [&](const std::function<void(Money)> &set) {
        if (const std::optional<Money> money = amountFrom(value))
            set(*money);
        else
            mistake(tr("%1 \"%2\" is not an amount: write it as 0.05, without the currency")
                        .arg(key.trimmed(), value.trimmed()));
    };
    const auto size = [&](qint64 least, const std::function<void(qint64)> &set) {
        const std::optional<qint64> bytes = bytesFrom(value);
        if (bytes && *bytes >= least)
            set(*bytes);
        else
            mistake(tr("%1 \"%2\" is not a size: write it as 512 KB, 0.5 MB or 700 (bytes)")
                        .arg(key.trimmed(), value.trimmed()));
    };
    const auto seconds = [&](qint64 least, const std::function<void(qint64)> &set) {
        const std::optional<qint64> length = secondsFrom(value, least);
        // The limit of 366 days is 31622400 s, so the callers below can narrow the value to int
        // without loss.
        if (length && *length <= 366LL * 24 * 3600)
            set(*length);
        else
            mistake(tr("%1 \"%2\" is not a length of at least %3 s: write it as 20, 20 s or 1 min")
                        .arg(key.trimmed(), value.trimmed())
                        .arg(least));
    };

    if (m_kind == Kind::Tariff) {
        if (lower == QLatin1String("name")) {
            m_tariff.name = value.trimmed();
        } else if (lower == QLatin1String("currency")) {
            const QString symbol = value.trimmed();
            // A symbol that does not come back unchanged from Windows-1252 is refused. One that
            // begins with £ must be £ alone.
            if (symbol.isEmpty() || symbol.size() > 8
                || symbol.contains(QRegularExpression(QStringLiteral("[\\d\\s.,\"-]")))
                || (symbol.startsWith(u'£') && symbol != QStringLiteral("£"))
                || TextFiles::fromWindows1252(TextFiles::toWindows1252(symbol)) != symbol)
                mistake(tr("Currency \"%1\" cannot be used: up to 8 characters of Windows-1252 (£, €, $, US$, "
                           "EUR), no digits, blanks, quotes, points, commas or minus signs")
                            .arg(symbol));
            else
                m_tariff.currency.symbol = symbol;
        } else if (lower == QLatin1String("decimals")) {
            const std::optional<qint64> decimals = wholeFrom(value, 0);
            m_decimalsLine = m_line;
            if (decimals && *decimals <= 4)
                m_tariff.currency.decimals = int(*decimals);
            else
                mistake(tr("Decimals \"%1\" is not a number from 0 to 4").arg(value.trimmed()));
        } else if (lower == QLatin1String("connection")) {
            amount([&](Money m) { m_rules.connection = m; });
        } else if (lower == QLatin1String("unit")) {
            seconds(1, [&](qint64 s) { m_rules.unitSeconds = int(s); });
        } else if (lower == QLatin1String("paid")) {
            const QString when = value.simplified().toLower();
            if (when == QLatin1String("when it begins"))
                m_rules.paidWhenBegins = true;
            else if (when == QLatin1String("when it ends"))
                m_rules.paidWhenBegins = false;
            else
                mistake(tr("Paid \"%1\" is neither \"when it begins\" nor \"when it ends\"").arg(value.trimmed()));
        } else if (lower == QLatin1String("first unit")) {
            seconds(1, [&](qint64 s) { m_rules.firstUnitSeconds = int(s); });
        } else if (lower == QLatin1String("first unit price")) {
            amount([&](Money m) { m_rules.firstUnitPrice = m; });
        } else if (lower == QLatin1String("minimum")) {
            amount([&](Money m) { m_rules.minimum = m; });
        } else if (lower == QLatin1String("band")) {
            const QString when = value.simplified().toLower();
            if (when == QLatin1String("at the start"))
                m_rules.bandAtStart = true;
            else if (when == QLatin1String("at each unit"))
                m_rules.bandAtStart = false;
            else
                mistake(tr("Band \"%1\" is neither \"at the start\" nor \"at each unit\"").arg(value.trimmed()));
        } else if (lower == QLatin1String("price")) {
            amount([&](Money m) { m_rules.price = m; });
        }
        return;
    }
    if (m_kind == Kind::Band) {
        PriceBand &band = m_rules.bands[m_band];
        if (lower == QLatin1String("days")) {
            if (const auto days = daysFrom(value)) {
                // Both are replaced together, so a Days line without Holidays takes bank holidays
                // off a band that had them.
                band.days = days->first;
                band.holidays = days->second;
            } else {
                mistake(tr("Days \"%1\" are not days of the form Mon-Fri, Sat, Sun, Holidays").arg(value.trimmed()));
            }
        } else if (lower == QLatin1String("hours")) {
            const QStringList ends = value.split(u'-');
            // Both ends are read before either is stored, so a half-readable value changes
            // nothing. 22:00-06:00 gives 79200 and 21600, and the larger first number marks a band
            // across midnight.
            const std::optional<int> from = ends.size() == 2 ? timeFrom(ends[0]) : std::nullopt;
            const std::optional<int> to = ends.size() == 2 ? timeFrom(ends[1]) : std::nullopt;
            if (from && to) {
                band.from = *from;
                band.to = *to;
            } else {
                mistake(tr("Hours \"%1\" are not hours of the form 08:00-18:00").arg(value.trimmed()));
            }
        } else if (lower == QLatin1String("dates")) {
            const QStringList ends = value.split(QStringLiteral(" to "));
            const std::optional<QDate> first = dateFrom(ends.first());
            // A date on its own is both first and last part, so "2026-12-25" gives a band of one
            // day; more than two parts are refused by the size below.
            const std::optional<QDate> last = dateFrom(ends.last());
            if (ends.size() <= 2 && first && last && *first <= *last) {
                band.firstDate = *first;
                band.lastDate = *last;
            } else {
                mistake(tr("Dates \"%1\" are not dates of the form 2026-12-24 to 2026-12-26").arg(value.trimmed()));
            }
        } else if (lower == QLatin1String("price")) {
            amount([&](Money m) { band.price = m; });
        }
        return;
    }
    if (m_kind == Kind::Length) {
        // Price is the only key LengthKeys admits, so the key need not be looked at again.
        amount([&](Money m) { m_rules.lengths[m_length].price = m; });
        return;
    }
    if (m_kind == Kind::Volume) {
        // beginSection makes sure that the optional holds a value whenever m_kind is Volume.
        VolumePrice &volume = *m_rules.volume;
        if (lower == QLatin1String("price"))
            amount([&](Money m) { volume.price = m; });
        else if (lower == QLatin1String("per"))
            size(1, [&](qint64 b) { volume.per = b; });
        else if (lower == QLatin1String("step"))
            size(1, [&](qint64 b) { volume.step = b; });
        else if (lower == QLatin1String("minimum"))
            size(0, [&](qint64 b) { volume.minimum = b; });
        return;
    }
    if (m_kind == Kind::Allowance) {
        if (lower == QLatin1String("minutes")) {
            const std::optional<qint64> minutes = wholeFrom(value, 0);
            // Kept in seconds like the length of a call: 600 minutes become 36000.
            if (minutes && *minutes <= 1000000)
                m_rules.allowance.seconds = *minutes * 60;
            else
                mistake(tr("Minutes \"%1\" is not a whole number of minutes").arg(value.trimmed()));
        } else if (lower == QLatin1String("volume")) {
            size(0, [&](qint64 b) { m_rules.allowance.bytes = b; });
        }
    }
}

// Text that is not UTF-8 ends the reading at once; other mistakes are noted and the next line is
// read. Checks that need the whole text follow the loop.
Reading Reader::read(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoding happens in this conversion to QString, so hasError can be asked only
    // afterwards.
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        m_mistakes.append({0, tr("the file is not UTF-8 text")});
        return {std::nullopt, m_mistakes};
    }
    const QStringList lines = text.split(u'\n');
    for (const QString &raw : lines) {
        // Counted before blank and comment lines are skipped, so the numbers agree with the file,
        // whose first line is 1.
        ++m_line;
        QString line = raw;
        if (line.endsWith(u'\r'))
            line.chop(1);
        // A comment runs from ';' or '#' to the line's end.
        const qsizetype comment = line.indexOf(QRegularExpression(QStringLiteral("[;#]")));
        // Cut before headings and keys are told apart, so a comment may follow either. It also
        // means that no name or value can contain ; or #.
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) {
                mistake(tr("a section's name is closed by ]"));
                continue;
            }
            // Must come first, because beginSection clears the keys and the flag that endSection
            // examines.
            endSection();
            beginSection(line.mid(1, line.size() - 2));
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Refuses a line without = (-1) and one with nothing before it (0). The first = divides
        // the line, so a value may contain others.
        if (equals <= 0) {
            mistake(tr("\"%1\" is neither [a section] nor a key = its value").arg(line));
            continue;
        }
        // take says nothing when no section is open, as the heading was already reported. Before
        // [Tariff] there may have been no heading, so the key is reported here.
        if (m_kind == Kind::None && !m_haveRules) {
            mistake(tr("\"%1\" before [Tariff]: a tariff begins with [Tariff]").arg(line.left(equals).trimmed()));
            continue;
        }
        take(line.left(equals), line.mid(equals + 1));
    }
    // No further heading comes to close the last section.
    endSection();
    if (!m_haveRules)
        m_mistakes.append({0, tr("there is no [Tariff] section")});
    // The log keeps pounds to the penny, as it always has.
    if (m_tariff.currency.isPounds() && m_tariff.currency.decimals != 2)
        m_mistakes.append({m_decimalsLine, tr("pounds (£) are kept to the penny: their decimals are 2")});
    // Closes the last set. It comes before the sorting because it can add a mistake at an earlier
    // line.
    finishRules();
    std::sort(m_mistakes.begin(), m_mistakes.end(), [](const Mistake &a, const Mistake &b) { return a.line < b.line; });
    // One mistake withholds the whole tariff, so a caller does not receive one read in part.
    if (!m_mistakes.isEmpty())
        return {std::nullopt, m_mistakes};
    if (m_tariff.name.isEmpty())
        m_tariff.name = FileName;
    return {m_tariff, {}};
}

} // namespace

Reading read(const QByteArray &text)
{
    return Reader().read(text);
}

Reading readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, {{0, tr("'%1' cannot be read: %2").arg(TextFiles::shownPath(path), file.errorString())}}};
    // Asks for one byte more than is allowed: receiving it shows that the file is too large
    // without reading the rest.
    const QByteArray bytes = file.read(LargestFile + 1);
    if (bytes.size() > LargestFile)
        return {std::nullopt, {{0, tr("'%1' is larger than a tariff can be (1 MiB)").arg(TextFiles::shownPath(path))}}};
    // A failed read may still return some bytes, so the error is checked before they are parsed as
    // if they were the whole file.
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, {{0, tr("'%1' cannot be read: %2").arg(TextFiles::shownPath(path), file.errorString())}}};
    return read(bytes);
}

// Gives a default Currency when the folder has no tariff file or the file has mistakes, which are
// not reported from here.
Currency currencyIn(const QDir &folder)
{
    const QString path = TextFiles::findEntry(folder, FileName);
    if (path.isEmpty())
        return {};
    const Reading reading = readFile(path);
    return reading.tariff && reading.mistakes.isEmpty() ? reading.tariff->currency : Currency();
}

// KB, MB and GB count in thousands, KiB, MiB and GiB in 1024s, and a number alone is in bytes. The
// result is exact or nothing.
std::optional<qint64> bytesFrom(QStringView text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,15})(?:\\.(\\d{1,6}))?\\s*(b|bytes?|kb|mb|gb|kib|mib|gib)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString unit = match.captured(3).toLower();
    qint64 scale = 1;
    if (unit == QLatin1String("kb"))
        scale = 1000;
    else if (unit == QLatin1String("mb"))
        scale = 1000 * 1000;
    else if (unit == QLatin1String("gb"))
        scale = 1000 * 1000 * 1000;
    else if (unit == QLatin1String("kib"))
        scale = 1024;
    else if (unit == QLatin1String("mib"))
        scale = 1024 * 1024;
    else if (unit == QLatin1String("gib"))
        scale = 1024 * 1024 * 1024;
    const QString fraction = match.captured(2);
    // Counts millionths of the unit, so six decimals stay whole: 0.5 MB is 500000 millionths, and
    // times 1000000 bytes, divided by 1000000 at the end, gives 500000 bytes. Fifteen digits with
    // these factors do not fit in 64 bits.
    __int128 tenMillionths = __int128(match.captured(1).toLongLong()) * 1000000;
    // Zeros added on the right give the digits their place: "5" becomes 500000 and "05" becomes
    // 050000.
    if (!fraction.isEmpty())
        tenMillionths += fraction.leftJustified(6, u'0').toLongLong();
    const __int128 total = tenMillionths * scale;
    // 1.5 KiB is 1536 bytes and passes, while 0.5 without a unit is half a byte and is refused.
    if (total % 1000000 != 0 || total / 1000000 > (__int128(1) << 62))
        return std::nullopt; // a part of a byte, or beyond any count of bytes
    return qint64(total / 1000000);
}

// Uses the largest unit the size reaches and does not round: a size that needs more than three
// decimals there is written in bytes.
QString bytesText(qint64 bytes)
{
    struct Unit
    {
        qint64 size;
        const char *name;
    };
    for (const Unit unit : {Unit{1000000000, "GB"}, Unit{1000000, "MB"}, Unit{1000, "kB"}}) {
        if (bytes >= unit.size) {
            QString number = QString::number(bytes / unit.size);
            qint64 rest = bytes % unit.size;
            if (rest != 0) {
                // Zeros on the left keep the decimals in place: 1050000 bytes leaves 50000 beyond
                // 1 MB, padded to 050000 and cut to 05, giving "1.05 MB".
                QString digits =
                    QStringLiteral("%1").arg(rest, int(QString::number(unit.size).size() - 1), 10, QLatin1Char('0'));
                while (digits.endsWith(u'0'))
                    digits.chop(1);
                // Ends the search through the units, so smaller ones are not tried: 1234567
                // becomes "1234567 bytes".
                if (digits.size() > 3)
                    break; // not a round size in this unit
                number += u'.' + digits;
            }
            return number + u' ' + QLatin1String(unit.name);
        }
    }
    return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace TariffFile
