#pragma once

#include "foundations/billperiod.h"
#include "foundations/inifile.h"
#include "foundations/money.h"
#include "foundations/textfiles.h"
#include "rates/holidays.h"

#include <QDate>
#include <QDir>

#include <array>
#include <optional>

// The few settings kept beside the log ("Tolvane.ini" whatever its letter
// case, INI format): the monthly limit in money, in minutes online and in
// megabytes, how many of a month's two notices of each limit have gone out (so that a restart does not repeat
// them), the network interface of the paid connection, the bill's first
// day of the month and the bank holidays charged at the weekend rate.
//
// The file is read once, when this is made; changes are kept until save(),
// which replaces the file whole through the program's safe writer, so that
// several changes are saved together or not at all, and nothing is left
// beside it (no lock of its own) that could make a later save wait.
// A setting that cannot be taken as written is used as its default and said
// so in problems(). CallSession is its one writer.
class Settings
{
public:
    static inline const QString FileName = QStringLiteral("Tolvane.ini");

    // A setting of the file, as problems() names them.
    enum class Setting {
        File,
        MonthlyLimit,
        Interface,
        BillFirstDay,
        HolidayRegion,
        HolidayDates,
        NoticeBeforeUnit,
        MinutesLimit,
        MegabytesLimit,
        HangUpAtLimit,
        HangUpCommand,
        HangUpNotice,
        HangUpBeforeNextUnit,
        BalanceLevels,
        ExpiryNotice,
        Unknown
    };
    struct Problem
    {
        Setting setting;
        QString text; // names the key, the value and what is used instead
        // What is wrong alone, without what is used instead: for a start
        // with no window, where that differs.
        QString wrong;
    };

    explicit Settings(QDir folder);

    // The settings that cannot be taken as written, one line each; the file
    // itself where it cannot be read (then every setting is its default).
    QList<Problem> problems() const;
    // All of them in one text, a line each; empty where there are none.
    QString problemsText() const;

    std::optional<Money> monthlyLimit() const;
    // The limit as written where it cannot be taken ("abc"); empty where
    // there is none, or it is taken.
    QString monthlyLimitAsWritten() const;
    // Nothing (or zero) for no limit.
    void setMonthlyLimit(std::optional<Money> limit);

    // The limits of the bill month in what the plan counts ("[Limits]
    // Minutes=600", "Megabytes=500"), whole numbers; nothing for none, and
    // where it cannot be taken.
    std::optional<qint64> minutesLimit() const;
    std::optional<qint64> megabytesLimit() const;
    void setMinutesLimit(std::optional<qint64> minutes);
    void setMegabytesLimit(std::optional<qint64> megabytes);

    // Whether the connection is ended when a limit is reached ("[HangUp]
    // AtLimit=true"; off where not set or not taken), by the command given
    // ("Command=/usr/bin/poff ppp0", split as a shell would split words but
    // run without one) or, with none, by NetworkManager; and how many
    // seconds before that a notice says so ("NoticeBefore", 0 to 600, 30
    // where not set).
    bool hangUpAtLimit() const;
    // Whether, where the connection is ended at a limit, it is ended before
    // a new unit would be paid past the monthly limit or the prepaid balance
    // ("BeforeNextUnit=true"; off where not set or not taken).
    bool hangUpBeforeNextUnit() const;
    QStringList hangUpCommand() const;
    int hangUpNoticeSeconds() const;

    // The levels of the prepaid balance whose passing is told ("[Prepaid]
    // Levels=5, 1", amounts in the tariff's currency; none where not set or
    // not taken), and how many days before some of the balance expires a
    // call's start says so ("ExpiryNoticeDays", 0 for never, to 365; 7
    // where not set).
    QList<Money> balanceLevels() const;
    int expiryNoticeDays() const;

    // How many of a month's two notices (80 % and 100 %) have gone out for
    // each limit: money, minutes, megabytes.
    using NoticesSent = std::array<int, 3>;
    NoticesSent limitNoticesSent(const BillPeriod &month) const;
    void setLimitNoticesSent(const BillPeriod &month, const NoticesSent &sent);

    // The network interface of the paid connection, whose coming and going
    // starts and stops the call; empty for none, and for a name no
    // interface can have.
    QString interfaceName() const;
    void setInterfaceName(const QString &name);
    // Why no network interface can be called `name` (the kernel's rules: at
    // most 15 bytes, no '/', ':' or white space, not "." or ".."), or an
    // empty string where one can.
    static QString whyNoInterfaceName(const QString &name);

    // The day of the month the phone bill starts on, 1 to 28 (1, the
    // calendar month, where it is not set or cannot be taken).
    int billFirstDay() const;
    void setBillFirstDay(int day);

    // How many seconds before each new unit of a call is paid a notice says
    // so ("[Notices] BeforeUnit=10"), 1 to 3600; 0, no such notice, where
    // it is not set or cannot be taken.
    int noticeBeforeUnit() const;

    // The region whose bank holidays are charged at the weekend rate (none
    // where it is not set or not known) and the dates the user added.
    Holidays holidays() const;
    void setHolidays(const Holidays &holidays);

    // Writes the changes made since the file was read: the file replaced
    // whole, or left as it was and why said.
    TextFiles::WriteResult save(Disk &disk = Disk::system());

private:
    QVariant value(const QString &key) const { return m_ini.value(key); }
    void setValue(const QString &key, const QVariant &value);
    // The file's path, or nothing where a link, folder or device stands in its place.
    std::optional<QString> file() const;

    QDir m_folder;
    IniFile m_ini;
    QString m_readError; // why the file could not be read
    bool m_changed = false;
};
