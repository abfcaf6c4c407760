#include "calllog/costsettings.h"

#include "foundations/textfiles.h"

#include <QFile>
#include <QSettings>

#include <algorithm>

namespace {

const QString LimitKey = QStringLiteral("MonthlyLimit");
const QString NoticesMonthKey = QStringLiteral("LimitNotices/Month");
const QString NoticesSentKey = QStringLiteral("LimitNotices/Sent");

QString monthOf(QDate date)
{
    return date.toString(u"yyyy-MM");
}

} // namespace

std::optional<QString> CostSettings::file() const
{
    const QString path = TextFiles::pathFor(m_folder, FileName);
    if (!TextFiles::notWritableAsAFile(path).isEmpty())
        return std::nullopt;
    return path;
}

std::optional<Money> CostSettings::monthlyLimit() const
{
    const std::optional<QString> path = file();
    if (!path || !QFile::exists(*path))
        return std::nullopt;
    const QSettings settings(*path, QSettings::IniFormat);
    const Money::Parsed parsed = Money::fromFileField(settings.value(LimitKey).toString().toLatin1());
    if (parsed.reading != Money::Reading::Number || parsed.value <= Money())
        return std::nullopt;
    return parsed.value;
}

bool CostSettings::setMonthlyLimit(std::optional<Money> limit)
{
    const std::optional<QString> path = file();
    if (!path)
        return false;
    QSettings settings(*path, QSettings::IniFormat);
    const QVariant before = settings.value(LimitKey);
    if (limit && *limit > Money())
        settings.setValue(LimitKey, limit->plainForm());
    else
        settings.remove(LimitKey);
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    // Qt keeps what was set for the file's next reader in this program:
    // it is put back, so that what is read is what the file holds.
    if (before.isValid())
        settings.setValue(LimitKey, before);
    else
        settings.remove(LimitKey);
    return false;
}

int CostSettings::limitNoticesSent(QDate month) const
{
    const std::optional<QString> path = file();
    if (!path || !QFile::exists(*path))
        return 0;
    const QSettings settings(*path, QSettings::IniFormat);
    if (settings.value(NoticesMonthKey).toString() != monthOf(month))
        return 0;
    return std::clamp(settings.value(NoticesSentKey).toInt(), 0, 2);
}

bool CostSettings::setLimitNoticesSent(QDate month, int sent)
{
    const std::optional<QString> path = file();
    if (!path)
        return false;
    QSettings settings(*path, QSettings::IniFormat);
    settings.setValue(NoticesMonthKey, monthOf(month));
    settings.setValue(NoticesSentKey, sent);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
