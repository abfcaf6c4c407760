/*
 * Loads the settings file into memory once, on construction, and answers from there. The
 * converters at the top turn a raw value into a number, amount or switch, or into nothing where it
 * is wrong. The getters replace a wrong value with a default, while problems() asks the same
 * converters and puts in words what was wrong. Setters go through setValue(), which notes whether
 * anything really changed, and the file is written by save() alone. If reading failed, the
 * settings stand at their defaults and save() refuses to write. A value with commas may arrive as
 * a list, so each converter has to join it or refuse it.
 */
#include "settings/settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>

namespace {

// The part before the slash is the group in the file. A renamed key leaves the old one in users'
// files unread. A new key a user may write also has to join userKeys in problems(), or it is
// reported as unknown.
const QString LimitKey = QStringLiteral("MonthlyLimit");
const QString NoticesMonthKey = QStringLiteral("LimitNotices/Month");
const QString InterfaceKey = QStringLiteral("Connection/Interface");
const QString FirstDayKey = QStringLiteral("Bill/FirstDay");
const QString RegionKey = QStringLiteral("Holidays/Region");
const QString DatesKey = QStringLiteral("Holidays/Dates");
const QString BeforeUnitKey = QStringLiteral("Notices/BeforeUnit");
const QString MinutesKey = QStringLiteral("Limits/Minutes");
const QString MegabytesKey = QStringLiteral("Limits/Megabytes");
const QString HangUpKey = QStringLiteral("HangUp/AtLimit");
const QString HangUpCommandKey = QStringLiteral("HangUp/Command");
const QString HangUpNoticeKey = QStringLiteral("HangUp/NoticeBefore");
const QString BeforeNextUnitKey = QStringLiteral("HangUp/BeforeNextUnit");
// In seconds. It stands in for a value that is absent and for one that is wrong; problems()
// reports the second.
constexpr int DefaultHangUpNotice = 30;
const QString LevelsKey = QStringLiteral("Prepaid/Levels");
const QString ExpiryNoticeKey = QStringLiteral("Prepaid/ExpiryNoticeDays");
// In days, and used in the same two cases.
constexpr int DefaultExpiryNotice = 7;
// How many of each limit's notices have gone out: money's key has always been "Sent".
const QString NoticesSentKeys[] = {QStringLiteral("LimitNotices/Sent"), QStringLiteral("LimitNotices/Minutes"),
                                   QStringLiteral("LimitNotices/Megabytes")};

// A settings file is a few lines long; anything much larger is not ours.
constexpr qint64 MostBytesRead = 1 << 20;

QString tr(const char *text)
{
    return QCoreApplication::translate("Settings", text);
}

// A calendar month keeps the name it has always had in the file.
QString keyOf(const BillPeriod &month)
{
    // A calendar month gives "2027-06", one that starts on the 15th "2027-06-15". When the bill's
    // first day is changed, the new key no longer matches the stored one, and limitNoticesSent()
    // starts from nought.
    return month.first.toString(month.isCalendarMonth() ? u"yyyy-MM" : u"yyyy-MM-dd");
}

// A key as a user finds it in the file: "[Bill] FirstDay", or the key alone in [General].
QString shownKey(const QString &key)
{
    // "Bill/FirstDay" becomes "[Bill] FirstDay"; "MonthlyLimit" has no slash and stays as it is.
    const qsizetype slash = key.indexOf(u'/');
    return slash < 0 ? key : QStringLiteral("[%1] %2").arg(key.left(slash), key.mid(slash + 1));
}

// A value as it stands in the file, a list joined again as it was written.
QString written(const QVariant &value)
{
    // The join puts a blank after each comma, so "0,9" comes back as "0, 9". An absent value gives
    // an empty text, which callers use to treat absent and empty alike.
    return value.typeId() == QMetaType::QStringList ? value.toStringList().join(QStringLiteral(", "))
                                                    : value.toString();
}

// The limit as written: "0,9" typed by hand is read as the windows read it,
// a decimal comma; the INI reader has split it at the comma into two.
std::optional<Money::Parsed> limitOf(const QVariant &value)
{
    // Exactly two parts are taken for pounds and a decimal fraction: "0" and "9" become "0.9".
    QString text = value.typeId() == QMetaType::QStringList && value.toStringList().size() == 2
                       ? value.toStringList().join(u'.')
                       : value.toString();
    // In pounds, with the pound sign or without: "£5" is 5.
    text = text.trimmed();
    if (text.startsWith(u'£'))
        text = text.sliced(1);
    // Blanks or a pound sign alone count as nothing written, so isWrongLimit() does not call them
    // wrong.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return Money::fromFileField(text.toLatin1());
}

// A limit written that cannot be taken: not an amount, or below zero. No
// value at all, or zero, is no limit, and nothing wrong.
bool isWrongLimit(const QVariant &value)
{
    const std::optional<Money::Parsed> parsed = limitOf(value);
    return parsed && (parsed->reading != Money::Reading::Number || parsed->value < Money());
}

// The range is left to BillPeriod: a day is accepted when validFirstDay() gives it back unchanged.
// A list is refused by its type, so "1, 5" is not taken for some single day.
std::optional<int> firstDayOf(const QVariant &value)
{
    bool ok = false;
    const QString text = value.toString().trimmed();
    const int day = text.toInt(&ok);
    if (!ok || value.typeId() == QMetaType::QStringList || day != BillPeriod::validFirstDay(day))
        return std::nullopt;
    return day;
}

// Both ends, 0 and 3600, are allowed. An absent value gives nothing, just as a wrong one does, so
// problems() has to ask isValid() first.
std::optional<int> beforeUnitOf(const QVariant &value)
{
    bool ok = false;
    const int seconds = value.toString().trimmed().toInt(&ok);
    if (!ok || value.typeId() == QMetaType::QStringList || seconds < 0 || seconds > 3600)
        return std::nullopt;
    return seconds;
}

// A limit in whole minutes or megabytes: nothing where it is not set or is
// nought (no limit), and an error where it is no whole number from 0 on.
std::optional<qint64> wholeLimitOf(const QVariant &value, bool *wrong = nullptr)
{
    const QString text = written(value).trimmed();
    // Cleared at each call, so one flag can serve several checks in a row. It is what tells a
    // wrong value from an absent one or from nought, since all three return nothing.
    if (wrong)
        *wrong = false;
    if (!value.isValid() || text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // Up to a million megabytes' worth of minutes or bytes, far from any overflow.
    if (!ok || value.typeId() == QMetaType::QStringList || number < 0 || number > 1000 * 1000 * 1000) {
        if (wrong)
            *wrong = true;
        return std::nullopt;
    }
    // "1500" gives 1500; "0" gives nothing and no error; "-1" and "1,5" give nothing and set the
    // flag.
    return number > 0 ? std::optional(number) : std::nullopt;
}

// Amounts above nought, as many as written ("5, 1"); nothing where one is not one.
std::optional<QList<Money>> levelsOf(const QVariant &value)
{
    // One wrong amount discards the whole list. The order and any duplicates stay as written, and
    // an absent value gives an empty list, which is not an error.
    QList<Money> levels;
    // Within this function the local list hides the helper written(). A comma parts two levels
    // here, unlike in limitOf(): "2,50" is 2 and 50.
    const QStringList written =
        value.typeId() == QMetaType::QStringList ? value.toStringList() : QStringList{value.toString()};
    for (const QString &each : written) {
        // Empty parts are passed over, so a trailing comma does no harm.
        if (each.trimmed().isEmpty())
            continue;
        const Money::Parsed parsed = Money::fromFileField(each.toLatin1());
        if (parsed.reading != Money::Reading::Number || parsed.value <= Money())
            return std::nullopt;
        levels.append(parsed.value);
    }
    return levels;
}

// An absent value is answered with the default at once, so nothing returned means wrong, and
// problems() needs no isValid() test. A value that is there but empty is wrong, since it is no
// number.
std::optional<int> expiryDaysOf(const QVariant &value)
{
    if (!value.isValid())
        return DefaultExpiryNotice;
    bool ok = false;
    const int days = value.toString().trimmed().toInt(&ok);
    if (!ok || value.typeId() == QMetaType::QStringList || days < 0 || days > 365)
        return std::nullopt;
    return days;
}

// Capitals and blanks around the word do not matter: " Yes " is true. Absent or empty counts as
// false. Any other word gives nothing, which the getters take as false and problems() reports.
std::optional<bool> switchOf(const QVariant &value)
{
    const QString text = written(value).trimmed().toLower();
    if (text == u"true" || text == u"yes" || text == u"on" || text == u"1")
        return true;
    if (text.isEmpty() || text == u"false" || text == u"no" || text == u"off" || text == u"0")
        return false;
    return std::nullopt;
}

// Absent and wrong are told apart as in expiryDaysOf(): the default for the first, nothing for the
// second. 0 and 600 are both allowed.
std::optional<int> noticeSecondsOf(const QVariant &value)
{
    if (!value.isValid())
        return DefaultHangUpNotice;
    bool ok = false;
    const int seconds = written(value).trimmed().toInt(&ok);
    if (!ok || value.typeId() == QMetaType::QStringList || seconds < 0 || seconds > 600)
        return std::nullopt;
    return seconds;
}

} // namespace

// Each way out before the last line leaves m_ini without contents. A missing file is the ordinary
// case of a first start and sets no error; the other failures fill m_readError, which problems()
// shows and save() obeys.
Settings::Settings(QDir folder) : m_folder(std::move(folder))
{
    const QString path = TextFiles::findEntry(m_folder, FileName);
    if (path.isEmpty())
        return;
    // The same test save() applies through file(), made here before the path is opened.
    if (const QString refused = TextFiles::notWritableAsAFile(path); !refused.isEmpty()) {
        m_readError = refused;
        return;
    }
    QFile file;
    if (!TextFiles::openExisting(m_folder, FileName, file)) {
        // Taken at once, because the translation and the building of the message may make calls
        // that overwrite errno.
        const int error = errno;
        m_readError = tr("'%1' cannot be read: %2.").arg(FileName, qt_error_string(error));
        return;
    }
    // One byte more than the limit is asked for: a file of exactly 1048576 bytes is accepted, and
    // a longer one shows itself by that extra byte without being read to its end.
    const QByteArray text = file.read(MostBytesRead + 1);
    if (text.size() > MostBytesRead) {
        m_readError = tr("'%1' is too large to be a settings file.").arg(FileName);
        return;
    }
    // read() returns what it got before an error, so the text alone does not show a failure.
    // Without this test half a file could pass for the whole, and the next save() would lose the
    // rest.
    if (file.error() != QFileDevice::NoError) {
        m_readError = tr("'%1' cannot be read: %2.").arg(FileName, file.errorString());
        return;
    }
    m_ini = IniFile(text);
}

// The path is given whether or not the file exists yet. Where it is refused the reason is not
// passed on, so save() asks for it again.
std::optional<QString> Settings::file() const
{
    const QString path = TextFiles::pathFor(m_folder, FileName);
    if (!TextFiles::notWritableAsAFile(path).isEmpty())
        return std::nullopt;
    return path;
}

// The list is worked out anew at each call from the values in memory, so a wrong value that a
// setter has since replaced is no longer in it.
QList<Settings::Problem> Settings::problems() const
{
    QList<Problem> problems;
    if (!m_readError.isEmpty()) {
        // With nothing read, the checks below would see absent values alone, so this one problem
        // stands for the whole file.
        problems.append({Setting::File, m_readError + u' ' + tr("Every setting in it is left at its default."), {}});
        return problems;
    }
    // The file named with its folder, so that the user knows which to open.
    const QString file = TextFiles::shownPath(TextFiles::pathFor(m_folder, FileName));
    // Gives texts such as "[Bill] FirstDay=40 in '...' is not a day from 1 to ...". The four parts
    // go in with a single arg() call: in a chain of calls, a "%3" within the user's value would be
    // taken for a place to fill.
    auto said = [&file](const QString &key, const QVariant &value, const QString &why) {
        return tr("%1=%2 in '%3' %4").arg(shownKey(key), written(value), file, why);
    };
    if (const QVariant limit = value(LimitKey); limit.isValid() && isWrongLimit(limit))
        problems.append({Setting::MonthlyLimit,
                         said(LimitKey, limit, tr("is not an amount in pounds: no monthly limit is watched.")),
                         {}});
    // The one problem with a third text: the same statement without what follows from it. An empty
    // name is sorted out first, because whyNoInterfaceName() objects to it although it means no
    // interface.
    if (const QVariant name = value(InterfaceKey); name.isValid()) {
        const QString why = whyNoInterfaceName(written(name).trimmed());
        if (!written(name).trimmed().isEmpty() && !why.isEmpty())
            problems.append(
                {Setting::Interface,
                 said(InterfaceKey, name,
                      tr("cannot be the name of a network interface (%1): the connection is not watched, and calls "
                         "start and stop with Start and Stop alone.")
                          .arg(why)),
                 said(InterfaceKey, name, tr("cannot be the name of a network interface (%1).").arg(why))});
    }
    if (const QVariant day = value(FirstDayKey); day.isValid() && !firstDayOf(day))
        problems.append({Setting::BillFirstDay,
                         said(FirstDayKey, day,
                              tr("is not a day from 1 to %1: the bill's month is the calendar month, from "
                                 "day 1.")
                                  .arg(BillPeriod::LastFirstDay)),
                         {}});
    if (const QVariant seconds = value(BeforeUnitKey); seconds.isValid() && !beforeUnitOf(seconds))
        problems.append({Setting::NoticeBeforeUnit,
                         said(BeforeUnitKey, seconds,
                              tr("is not a number of seconds from 0 to 3600: no notice comes before a new unit.")),
                         {}});
    bool wrong = false;
    // The comma operator runs wholeLimitOf() for its flag and then tests the flag. The returned
    // value would not do as a test, since an absent limit and nought give nothing as well.
    if (const QVariant minutes = value(MinutesKey); (wholeLimitOf(minutes, &wrong), wrong))
        problems.append(
            {Setting::MinutesLimit,
             said(MinutesKey, minutes, tr("is not a whole number of minutes: no limit of minutes online is watched.")),
             {}});
    if (const QVariant megabytes = value(MegabytesKey); (wholeLimitOf(megabytes, &wrong), wrong))
        problems.append(
            {Setting::MegabytesLimit,
             said(MegabytesKey, megabytes, tr("is not a whole number of megabytes: no limit of megabytes is watched.")),
             {}});
    if (const QVariant hangUp = value(HangUpKey); hangUp.isValid() && !switchOf(hangUp))
        problems.append(
            {Setting::HangUpAtLimit,
             said(HangUpKey, hangUp, tr("is neither true nor false: the connection is not ended at a limit.")),
             {}});
    if (const QVariant before = value(BeforeNextUnitKey); before.isValid() && !switchOf(before))
        problems.append({Setting::HangUpBeforeNextUnit,
                         said(BeforeNextUnitKey, before,
                              tr("is neither true nor false: the connection is ended when a limit is reached, not "
                                 "before.")),
                         {}});
    if (const QVariant seconds = value(HangUpNoticeKey); !noticeSecondsOf(seconds))
        problems.append({Setting::HangUpNotice,
                         said(HangUpNoticeKey, seconds,
                              tr("is not a number of seconds from 0 to 600: the notice comes %1 seconds before.")
                                  .arg(DefaultHangUpNotice)),
                         {}});
    // Asks hangUpCommand() itself, the same test by which hangUpAtLimit() decides not to end the
    // call, so that what is told agrees with what happens.
    if (const QVariant command = value(HangUpCommandKey);
        command.isValid() && !written(command).trimmed().isEmpty() && hangUpCommand().isEmpty())
        problems.append({Setting::HangUpCommand,
                         said(HangUpCommandKey, command,
                              tr("does not begin with the full path of a program (\"/usr/bin/poff\"): the connection "
                                 "is not ended at a limit.")),
                         {}});
    if (const QVariant levels = value(LevelsKey); levels.isValid() && !levelsOf(levels))
        problems.append({Setting::BalanceLevels,
                         said(LevelsKey, levels,
                              tr("is not a list of amounts above 0 (\"5, 1\"): no level of the prepaid balance is "
                                 "told.")),
                         {}});
    if (const QVariant days = value(ExpiryNoticeKey); !expiryDaysOf(days))
        problems.append({Setting::ExpiryNotice,
                         said(ExpiryNoticeKey, days,
                              tr("is not a number of days from 0 to 365: an expiry is told %1 days before.")
                                  .arg(DefaultExpiryNotice)),
                         {}});
    if (const QVariant region = value(RegionKey);
        region.isValid() && !written(region).trimmed().isEmpty() && !Holidays::regionFromKey(written(region))) {
        // The names offered come from Holidays, so a region added there turns up in the message
        // without a change here.
        QStringList known;
        for (Holidays::Region each : Holidays::regions())
            known.append(Holidays::key(each));
        problems.append({Setting::HolidayRegion,
                         said(RegionKey, region,
                              tr("is not one of %1: no region's bank holidays are charged at the weekend rate.")
                                  .arg(known.join(QStringLiteral(", ")))),
                         {}});
    }
    // A key misspelt ("[connection]") would otherwise be passed over in silence.
    // Those a user writes are named; the notices' bookkeeping is Tolvane's own.
    const QStringList userKeys{LimitKey,        InterfaceKey,      FirstDayKey,  RegionKey,      DatesKey,
                               BeforeUnitKey,   MinutesKey,        MegabytesKey, HangUpKey,      HangUpCommandKey,
                               HangUpNoticeKey, BeforeNextUnitKey, LevelsKey,    ExpiryNoticeKey};
    QStringList known = userKeys;
    known << NoticesMonthKey << NoticesSentKeys[0] << NoticesSentKeys[1] << NoticesSentKeys[2];
    for (const QString &key : m_ini.keys()) {
        // The comparison minds capitals: "monthlylimit" is reported although "MonthlyLimit" is
        // known. Each unknown key gets a problem of its own.
        if (known.contains(key))
            continue;
        QStringList shown;
        for (const QString &each : userKeys)
            shown.append(shownKey(each));
        problems.append({Setting::Unknown,
                         tr("%1 in '%2' is not one of Tolvane's settings, and is not read (they are %3; names are "
                            "written as they are here, capitals and all).")
                             .arg(shownKey(key), file, shown.join(QStringLiteral(", "))),
                         {}});
    }
    // A wrong date costs no more than itself: holidays() keeps those that could be read. The
    // message therefore names the dates at fault and not the whole value.
    if (const QVariant dates = value(DatesKey); dates.isValid()) {
        const Holidays::DateList read = Holidays::readDates(written(dates));
        if (!read.problems.isEmpty())
            problems.append(
                {Setting::HolidayDates,
                 tr("%1 in '%2': %3; %4.")
                     .arg(shownKey(DatesKey), file, read.problems.join(QStringLiteral("; ")),
                          read.problems.size() == 1 ? tr("that date is left out") : tr("those dates are left out")),
                 {}});
    }
    return problems;
}

QString Settings::problemsText() const
{
    QStringList lines;
    for (const Problem &problem : problems())
        lines.append(problem.text);
    return lines.join(u'\n');
}

// Setters pass an invalid variant for a setting that is to be absent. Setting what is already
// there, or removing what is not, leaves m_changed alone, so save() has nothing to write. Numbers
// are handed in as text, the form in which they are compared with what the file held.
void Settings::setValue(const QString &key, const QVariant &value)
{
    if (m_ini.value(key) == value || (!value.isValid() && !m_ini.contains(key)))
        return;
    m_ini.setValue(key, value);
    m_changed = true;
}

TextFiles::WriteResult Settings::save(Disk &disk)
{
    // Comes before the test of m_readError: with nothing to write, an unreadable file is no reason
    // to report a failure.
    if (!m_changed)
        return {};
    // A file that could not be read is not replaced by one that would lose what it holds.
    if (!m_readError.isEmpty())
        return {false, m_readError};
    const std::optional<QString> path = file();
    if (!path)
        return {false, TextFiles::notWritableAsAFile(TextFiles::pathFor(m_folder, FileName))};
    // The whole file is written from memory, not just the keys that changed.
    const TextFiles::WriteResult saved = TextFiles::replaceFile(*path, m_ini.text(), disk);
    // After a failure the mark stays, so the next save() tries again.
    if (saved.ok)
        m_changed = false;
    return saved;
}

// Absent, wrong, nought and negative all come out as no limit; isWrongLimit() is what tells them
// apart.
std::optional<Money> Settings::monthlyLimit() const
{
    const std::optional<Money::Parsed> parsed = limitOf(value(LimitKey));
    if (!parsed || parsed->reading != Money::Reading::Number || parsed->value <= Money())
        return std::nullopt;
    return parsed->value;
}

// Gives the text just where it cannot be taken as a limit; for a good, zero or absent one it is
// empty.
QString Settings::monthlyLimitAsWritten() const
{
    const QVariant limit = value(LimitKey);
    return limit.isValid() && isWrongLimit(limit) ? written(limit) : QString();
}

// Nought or less removes the key, which reads back as no limit.
void Settings::setMonthlyLimit(std::optional<Money> limit)
{
    setValue(LimitKey, limit && *limit > Money() ? QVariant(limit->plainForm()) : QVariant());
}

// Follows the rules Linux has for interface names; an empty answer means the name can be used. The
// length is counted in bytes of the local encoding, not in letters: in UTF-8, eight "é" make 16
// bytes and are refused.
QString Settings::whyNoInterfaceName(const QString &name)
{
    const QByteArray bytes = name.toLocal8Bit();
    if (bytes.isEmpty())
        return tr("it is empty");
    if (bytes.size() > 15)
        return tr("it is longer than 15 bytes");
    if (bytes == "." || bytes == "..")
        return tr("it is '.' or '..'");
    for (char c : bytes) {
        if (c == '/')
            return tr("it holds a '/'");
        if (c == ':')
            return tr("it holds a ':'");
        // From '\t' to '\r' are the tab, line feed, vertical tab, form feed and carriage return.
        // Bytes of letters beyond ASCII fall outside all these tests and pass.
        if (c == ' ' || (c >= '\t' && c <= '\r'))
            return tr("it holds white space");
    }
    return {};
}

// A name that cannot be used gives the same empty answer as no name at all; the difference is told
// by problems().
QString Settings::interfaceName() const
{
    const QString name = written(value(InterfaceKey)).trimmed();
    return whyNoInterfaceName(name).isEmpty() ? name : QString();
}

// Apart from the trimming nothing is checked: a name that whyNoInterfaceName() refuses would be
// stored, and interfaceName() would then answer with an empty one.
void Settings::setInterfaceName(const QString &name)
{
    setValue(InterfaceKey, name.trimmed().isEmpty() ? QVariant() : QVariant(name.trimmed()));
}

int Settings::billFirstDay() const
{
    return firstDayOf(value(FirstDayKey)).value_or(BillPeriod::DefaultFirstDay);
}

// A day out of range is first brought to a valid one. The default is kept by removing the key, and
// billFirstDay() puts it back on reading.
void Settings::setBillFirstDay(int day)
{
    day = BillPeriod::validFirstDay(day);
    setValue(FirstDayKey, day == BillPeriod::DefaultFirstDay ? QVariant() : QVariant(QString::number(day)));
}

int Settings::noticeBeforeUnit() const
{
    return beforeUnitOf(value(BeforeUnitKey)).value_or(0);
}

// The two halves fall back separately: with an unknown region the user's own dates still count,
// and with wrong dates the region does.
Holidays Settings::holidays() const
{
    const Holidays::Region region = Holidays::regionFromKey(written(value(RegionKey))).value_or(Holidays::Region::None);
    return Holidays(region, Holidays::readDates(written(value(DatesKey))).dates);
}

void Settings::setHolidays(const Holidays &holidays)
{
    QStringList dates;
    for (QDate date : holidays.ownDates())
        dates.append(date.toString(Qt::ISODate));
    setValue(RegionKey,
             holidays.region() == Holidays::Region::None ? QVariant() : QVariant(Holidays::key(holidays.region())));
    // One date is written as a text, as QSettings would read it back.
    setValue(DatesKey, dates.isEmpty() ? QVariant() : dates.size() == 1 ? QVariant(dates.first()) : QVariant(dates));
}

// The counts belong to the month stored beside them. Asked about any other month, this gives
// noughts, so a new month needs no resetting.
Settings::NoticesSent Settings::limitNoticesSent(const BillPeriod &month) const
{
    if (value(NoticesMonthKey).toString() != keyOf(month))
        return {};
    NoticesSent sent{};
    // The index ties each count to its key in NoticesSentKeys, so the two must keep the same size
    // and order. Text that is no number gives 0, and a 7 written by hand is held to 2.
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = std::clamp(value(NoticesSentKeys[i]).toString().toInt(), 0, 2);
    return sent;
}

// The month and its counts have to be set together: a new month beside old counts would make
// notices look sent that were not.
void Settings::setLimitNoticesSent(const BillPeriod &month, const NoticesSent &sent)
{
    setValue(NoticesMonthKey, keyOf(month));
    setValue(NoticesSentKeys[0], QString::number(sent[0]));
    // The others only where they have gone out, so that a file of a money
    // limit alone reads as it always did.
    for (size_t i = 1; i < sent.size(); ++i)
        setValue(NoticesSentKeys[i], sent[i] > 0 ? QVariant(QString::number(sent[i])) : QVariant());
}

std::optional<qint64> Settings::minutesLimit() const
{
    return wholeLimitOf(value(MinutesKey));
}

std::optional<qint64> Settings::megabytesLimit() const
{
    return wholeLimitOf(value(MegabytesKey));
}

void Settings::setMinutesLimit(std::optional<qint64> minutes)
{
    setValue(MinutesKey, minutes && *minutes > 0 ? QVariant(QString::number(*minutes)) : QVariant());
}

void Settings::setMegabytesLimit(std::optional<qint64> megabytes)
{
    setValue(MegabytesKey, megabytes && *megabytes > 0 ? QVariant(QString::number(*megabytes)) : QVariant());
}

// With "AtLimit=true" and a command of "poff", which has no full path, the answer is false; with
// no command at all the switch alone decides.
bool Settings::hangUpAtLimit() const
{
    // A command written that cannot be run is never replaced by another way of ending the call.
    if (!written(value(HangUpCommandKey)).trimmed().isEmpty() && hangUpCommand().isEmpty())
        return false;
    return switchOf(value(HangUpKey)).value_or(false);
}

// This switch has no effect by itself: ending the call at a limit must be on and possible as well.
bool Settings::hangUpBeforeNextUnit() const
{
    return hangUpAtLimit() && switchOf(value(BeforeNextUnitKey)).value_or(false);
}

// "/usr/bin/poff ppp0" gives two words, the program and its argument. "poff ppp0" gives none,
// because the program must be named by an absolute path; callers see the same empty list as for no
// command.
QStringList Settings::hangUpCommand() const
{
    // Split as a shell splits words (quotes keep blanks), never given to one.
    // The INI reader has split a value at its commas: they are put back.
    const QStringList words = QProcess::splitCommand(written(value(HangUpCommandKey)).trimmed());
    if (words.isEmpty() || !QDir::isAbsolutePath(words.first()))
        return {};
    return words;
}

// A wrong list and an absent one both give an empty list, so no level is told.
QList<Money> Settings::balanceLevels() const
{
    return levelsOf(value(LevelsKey)).value_or(QList<Money>());
}

// The default here covers a wrong value; an absent one has already got it in expiryDaysOf().
int Settings::expiryNoticeDays() const
{
    return expiryDaysOf(value(ExpiryNoticeKey)).value_or(DefaultExpiryNotice);
}

// As with the expiry, noticeSecondsOf() has dealt with an absent value, and this default is for a
// wrong one. A written 0 is kept as 0.
int Settings::hangUpNoticeSeconds() const
{
    return noticeSecondsOf(value(HangUpNoticeKey)).value_or(DefaultHangUpNotice);
}
