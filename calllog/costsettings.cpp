/*
 * Reads and writes the spending limit, bill day, holidays, network interface and limit notices as
 * keys of one INI file. The getters go through value() and the setters through setValue(); both
 * ask file() for the path and open a QSettings for that one call, so the object itself holds no
 * setting. A missing or unusable file reads as unset values, which each getter turns into its own
 * default. Setters report false when the change did not reach the file.
 */
#include "calllog/costsettings.h"

#include "foundations/textfiles.h"

#include <QFile>
#include <QSettings>

#include <algorithm>

namespace {

const QString LimitKey = QStringLiteral("MonthlyLimit");
const QString NoticesMonthKey = QStringLiteral("LimitNotices/Month");
const QString NoticesSentKey = QStringLiteral("LimitNotices/Sent");
const QString InterfaceKey = QStringLiteral("Connection/Interface");
const QString FirstDayKey = QStringLiteral("Bill/FirstDay");
const QString RegionKey = QStringLiteral("Holidays/Region");
const QString DatesKey = QStringLiteral("Holidays/Dates");

// A calendar month keeps the name it has always had in the file.
QString keyOf(const BillPeriod &month)
{
    // A period from 1 March that is a calendar month gives "2024-03"; one from 15 March gives
    // "2024-03-15", so the two kinds never share a key.
    return month.first.toString(month.isCalendarMonth() ? u"yyyy-MM" : u"yyyy-MM-dd");
}

} // namespace

std::optional<QString> CostSettings::file() const
{
    const QString path = TextFiles::pathFor(m_folder, FileName);
    if (!TextFiles::notWritableAsAFile(path).isEmpty())
        return std::nullopt;
    return path;
}

// An invalid QVariant stands for both no usable file and no such key.
QVariant CostSettings::value(const QString &key) const
{
    const std::optional<QString> path = file();
    if (!path || !QFile::exists(*path))
        return {};
    return QSettings(*path, QSettings::IniFormat).value(key);
}

std::optional<Money> CostSettings::monthlyLimit() const
{
    // "0,9" typed by hand is read as the windows read it, a decimal comma;
    // the INI reader has split it at the comma into two.
    const QVariant value = this->value(LimitKey);
    // "0,9" arrives as the list "0", "9" and is joined to "0.9"; a list of any other length is not
    // joined this way.
    const QString text = value.typeId() == QMetaType::QStringList && value.toStringList().size() == 2
                             ? value.toStringList().join(u'.')
                             : value.toString();
    const Money::Parsed parsed = Money::fromFileField(text.toLatin1());
    // Zero or a negative amount counts as no limit, matching what setMonthlyLimit() stores.
    if (parsed.reading != Money::Reading::Number || parsed.value <= Money())
        return std::nullopt;
    return parsed.value;
}

// An invalid value removes the key, which is how the setters return to a default.
bool CostSettings::setValue(const QString &key, const QVariant &value)
{
    const std::optional<QString> path = file();
    if (!path)
        return false;
    QSettings settings(*path, QSettings::IniFormat);
    // Must be read before put(), since it is what a failed write restores; invalid if the key was
    // absent, so restoring removes it again.
    const QVariant before = settings.value(key);
    auto put = [&settings, &key](const QVariant &v) {
        if (v.isValid())
            settings.setValue(key, v);
        else
            settings.remove(key);
    };
    put(value);
    // Forces the write now, so that status() below tells of this change.
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    // Qt keeps what was set for the file's next reader in this program:
    // it is put back, so that what is read is what the file holds.
    put(before);
    return false;
}

bool CostSettings::setMonthlyLimit(std::optional<Money> limit)
{
    return setValue(LimitKey, limit && *limit > Money() ? QVariant(limit->plainForm()) : QVariant());
}

QString CostSettings::interfaceName() const
{
    return value(InterfaceKey).toString().trimmed();
}

bool CostSettings::setInterfaceName(const QString &name)
{
    return setValue(InterfaceKey, name.trimmed().isEmpty() ? QVariant() : QVariant(name.trimmed()));
}

int CostSettings::billFirstDay() const
{
    bool ok = false;
    const int day = value(FirstDayKey).toString().trimmed().toInt(&ok);
    // Text that is not a whole number gives the default day; a number goes through validFirstDay()
    // first.
    return ok ? BillPeriod::validFirstDay(day) : BillPeriod::DefaultFirstDay;
}

bool CostSettings::setBillFirstDay(int day)
{
    return setValue(FirstDayKey, day == BillPeriod::DefaultFirstDay ? QVariant() : QVariant(day));
}

Holidays CostSettings::holidays() const
{
    const Holidays::Region region =
        Holidays::regionFromKey(value(RegionKey).toString()).value_or(Holidays::Region::None);
    // "2023-05-08, 2027-01-04": the INI reader has split the list at its commas.
    return Holidays(region, Holidays::datesIn(value(DatesKey).toStringList().join(u',')));
}

bool CostSettings::setHolidays(const Holidays &holidays)
{
    QStringList dates;
    for (QDate date : holidays.ownDates())
        dates.append(date.toString(Qt::ISODate));
    const QVariant region =
        holidays.region() == Holidays::Region::None ? QVariant() : QVariant(Holidays::key(holidays.region()));
    return setValue(RegionKey, region) && setValue(DatesKey, dates.isEmpty() ? QVariant() : QVariant(dates));
}

int CostSettings::limitNoticesSent(const BillPeriod &month) const
{
    if (value(NoticesMonthKey).toString() != keyOf(month))
        return 0;
    // A count kept for another period has already read as 0 above, so a new period starts afresh;
    // a hand-edited 7 reads as 2.
    return std::clamp(value(NoticesSentKey).toInt(), 0, 2);
}

bool CostSettings::setLimitNoticesSent(const BillPeriod &month, int sent)
{
    return setValue(NoticesMonthKey, keyOf(month)) && setValue(NoticesSentKey, sent);
}
