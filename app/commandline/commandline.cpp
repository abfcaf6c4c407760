/*
 * Parses the arguments into a CommandLine, refusing combinations that make no sense, and carries
 * out the actions that need no window. The reports (summary, top-ups, tariff check) are built as
 * values holding text, a status and, for some, JSON and a warning; carryOut and its print helpers
 * then write them out. Status comes from the running meter over the session bus where it answers
 * for this folder, and from the files otherwise. Results go to standard output and messages to
 * standard error, and output that cannot be written gives status 1.
 */
#include "app/commandline/commandline.h"

#include "app/commandline/callslist.h"
#include "app/commandline/meterstatus.h"
#include "app/start/singleinstance.h"
#include "calllog/pendingcalls.h"
#include "foundations/meterbus.h"

#include "calllog/calldetails.h"
#include "calllog/callscsv.h"
#include "calllog/costssummary.h"
#include "calllog/recosting.h"
#include "foundations/clockvalues.h"
#include "foundations/terminal.h"
#include "foundations/textfiles.h"
#include "rates/ratesfile.h"
#include "settings/settings.h"
#include "spending/monthlimits.h"
#include "spending/prepaidbalance.h"
#include "tariffs/tariffcheck.h"
#include "tariffs/tarifffile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

// Made afresh for parsing and again for the help text, so both work from one list. The
// descriptions are translated as the members are built, which is why an instance has to be made
// after any translator is installed.
struct Options
{
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QCoreApplication::translate("main", "Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QCoreApplication::translate("main", "Show the version and exit.")};
    QCommandLineOption exportCsv{QStringLiteral("export-csv"),
                                 QCoreApplication::translate("main", "Write the call log as CSV to <file> ('-' for "
                                                                     "standard output) and exit."),
                                 QCoreApplication::translate("main", "file")};
    QCommandLineOption summary{
        QStringLiteral("summary"),
        QCoreApplication::translate("main", "Print what the calls cost: this month (the phone bill's), the estimate "
                                            "for it, last month, this year, all calls and the share of the monthly "
                                            "limit spent, and exit: 0 below 80 % of the limit, 2 at 80 % or over, "
                                            "3 at 100 % or over, 1 where the log cannot be read.")};
    QCommandLineOption status{
        QStringLiteral("status"),
        QCoreApplication::translate("main", "Print one line for a panel: the running call's cost and minutes, "
                                            "'idle', or what the meter waits for; and exit (1 where the files "
                                            "cannot be read).")};
    QCommandLineOption calls{
        QStringLiteral("calls"),
        QCoreApplication::translate("main", "Print every call, a line each: its start and end, its length, the "
                                            "minutes charged, the cost, the interface and what it carried; and "
                                            "exit (1 where the log cannot be read).")};
    QCommandLineOption json{
        QStringLiteral("json"),
        QCoreApplication::translate("main", "With --summary, --status or --calls: print JSON for scripts.")};
    QCommandLineOption force{QStringLiteral("force"),
                             QCoreApplication::translate("main", "With --export-csv: replace <file> even where it is "
                                                                 "not a CSV Tolvane wrote.")};
    // Declared without a value name, as the parser demands a value of an option that has one. The
    // optional file therefore arrives as a positional argument, which readCommandLine allows for
    // this option alone.
    QCommandLineOption checkTariff{
        QStringLiteral("check-tariff"),
        QCoreApplication::translate("main", "Print the tariff in [FILE] (the folder's Tariff.ini where none is "
                                            "named) as Tolvane understands it, with what a few calls cost on it; "
                                            "or each mistake with its line, and exit with status 2.")};
    QCommandLineOption tariff{QStringLiteral("tariff"),
                              QCoreApplication::translate("main", "With --calls or --summary: what the calls would "
                                                                  "have cost on the tariff in <file>, beside what "
                                                                  "they cost."),
                              QCoreApplication::translate("main", "file")};
    QCommandLineOption topUp{
        QStringLiteral("top-up"),
        QCoreApplication::translate("main", "Record a prepaid top-up of <amount> in the currency of the tariff in "
                                            "force, to be spent by the day --expires names (none: it never "
                                            "expires); print the balance and exit."),
        QCoreApplication::translate("main", "amount")};
    QCommandLineOption expires{QStringLiteral("expires"),
                               QCoreApplication::translate("main", "With --top-up: the last day it may be spent on, "
                                                                   "as YYYY-MM-DD."),
                               QCoreApplication::translate("main", "date")};
    QCommandLineOption topUps{
        QStringLiteral("top-ups"),
        QCoreApplication::translate("main", "Print the prepaid balance and each top-up with what was spent from it, "
                                            "and exit (with --json, JSON).")};
    QCommandLineOption noWindow{
        QStringLiteral("no-window"),
        QCoreApplication::translate("main", "Meter with no window and no display: follow the connection set in "
                                            "Tolvane.ini, log every call, and end on SIGTERM.")};
    QCommandLineOption minimized{QStringLiteral("minimized"),
                                 QCoreApplication::translate("main",
                                                             "Start minimised (in the notification area "
                                                             "while waiting for the connection), as at login.")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.setApplicationDescription(QCoreApplication::translate(
            "main", "Meter the cost of a dial-up call by the minute. Started without options, Tolvane opens its "
                    "window (or brings forward the one already running from the same folder)."));
        // The help text lists the options in the order they are added here. An option left out of
        // this list is unknown to the parser, even though it is a member.
        for (const QCommandLineOption *option :
             {&help, &version, &exportCsv, &force, &summary, &status, &calls, &json, &tariff, &checkTariff, &topUp,
              &expires, &topUps, &noWindow, &minimized})
            parser.addOption(*option);
    }
};

QString optionName(const QCommandLineOption &option)
{
    // The long name stands last where an option has two: {"h", "help"} gives "--help". An option
    // with one name gives that one.
    return QStringLiteral("--") + option.names().last();
}

} // namespace

// Checks run from the general to the particular: unknown options, stray arguments, two actions at
// once, then options that go with another action. The first mistake found is the one reported, and
// the values are copied out after all checks have passed.
CommandLine readCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    const Options options;
    options.addTo(parser);
    auto error = [](const QString &why) {
        CommandLine wrong;
        wrong.action = CommandLine::Action::Error;
        wrong.error = why;
        return wrong;
    };
    // parse() leaves the mistake in errorText(), where process() would print it and end the
    // program before carryOut could choose the status.
    if (!parser.parse(arguments))
        return error(parser.errorText());
    // Only --check-tariff takes a file of its own.
    const QStringList positional = parser.positionalArguments();
    // One positional argument is allowed with --check-tariff and none without it. The last is the
    // one named: '--check-tariff a.ini b.ini' complains of b.ini.
    if (positional.size() > (parser.isSet(options.checkTariff) ? 1 : 0))
        return error(QCoreApplication::translate("main", "Unexpected argument '%1'.").arg(positional.last()));
    // Each of these asks for one thing; two of them cannot go together.
    const std::pair<const QCommandLineOption *, CommandLine::Action> actions[] = {
        {&options.help, CommandLine::Action::Help},
        {&options.version, CommandLine::Action::Version},
        {&options.exportCsv, CommandLine::Action::ExportCsv},
        {&options.summary, CommandLine::Action::Summary},
        {&options.status, CommandLine::Action::Status},
        {&options.calls, CommandLine::Action::Calls},
        {&options.checkTariff, CommandLine::Action::CheckTariff},
        {&options.topUp, CommandLine::Action::TopUp},
        {&options.topUps, CommandLine::Action::TopUps},
        {&options.noWindow, CommandLine::Action::RunWithoutWindow},
    };
    // Filled in the order of the table, not in the order typed: '--calls --summary' is reported as
    // '--summary' and '--calls'. command.action ends as the last match, which matters only where
    // there is exactly one, since two or more are refused below.
    QList<const QCommandLineOption *> asked;
    CommandLine command;
    for (const auto &[option, action] : actions) {
        if (parser.isSet(*option)) {
            asked.append(option);
            command.action = action;
        }
    }
    if (asked.size() > 1)
        return error(QCoreApplication::translate("main", "The options '%1' and '%2' cannot go together.")
                         .arg(optionName(*asked[0]), optionName(*asked[1])));
    // True where none of the actions in the table was asked for. Running without a window is an
    // action of its own, so '--no-window --minimized' is refused too.
    const bool forTheWindow = command.action == CommandLine::Action::Run;
    if (parser.isSet(options.minimized) && !forTheWindow)
        return error(QCoreApplication::translate("main", "The option '--minimized' goes with the window alone."));
    // The actions that have a JSON form. One that gains such a form has to be added here and to
    // the message below, or --json is refused before it is reached.
    const bool forScripts =
        command.action == CommandLine::Action::Summary || command.action == CommandLine::Action::Status
        || command.action == CommandLine::Action::Calls || command.action == CommandLine::Action::TopUps;
    if (parser.isSet(options.json) && !forScripts)
        return error(QCoreApplication::translate(
            "main", "The option '--json' goes with --summary, --status, --calls or --top-ups."));
    if (parser.isSet(options.expires) && command.action != CommandLine::Action::TopUp)
        return error(QCoreApplication::translate("main", "The option '--expires' goes with --top-up."));
    if (parser.isSet(options.force) && command.action != CommandLine::Action::ExportCsv)
        return error(QCoreApplication::translate("main", "The option '--force' goes with --export-csv."));
    if (parser.isSet(options.tariff) && command.action != CommandLine::Action::Calls
        && command.action != CommandLine::Action::Summary)
        return error(QCoreApplication::translate("main", "The option '--tariff' goes with --calls or --summary."));
    // One field serves two options: the positional file of --check-tariff, or the value of
    // --tariff. The checks above keep them apart. Either is an empty string where nothing was
    // given, which checkTariff takes as "look in the folder" and otherTariff as "no other tariff".
    command.tariffFile =
        command.action == CommandLine::Action::CheckTariff ? positional.value(0) : parser.value(options.tariff);
    // An option that was not given has an empty value, so these are copied without asking; an
    // action reads the ones that belong to it.
    command.exportTo = parser.value(options.exportCsv);
    command.topUpAmount = parser.value(options.topUp);
    command.expires = parser.value(options.expires);
    command.force = parser.isSet(options.force);
    command.minimized = parser.isSet(options.minimized);
    command.json = parser.isSet(options.json);
    return command;
}

namespace {

// Gives 0 where the CSV was written, even with lines left out, and 1 where the log could not be
// read or the CSV not written. A `to` of "-" means standard output, so a file of that name has to
// be given as "./-".
int exportCsv(const QString &to, bool force, const QDir &folder)
{
    auto fail = [](const QString &why) {
        sayOnStderr(why);
        return 1;
    };
    CallsCsv::OfLog exported;
    if (to == QLatin1String("-")) {
        exported = CallsCsv::ofLog(folder);
        // fwrite may take all the bytes into its buffer and the failure appear at fflush, so both
        // must succeed. Where the log was not read, nothing is written and the reason is said
        // further down.
        if (exported.ok
            && (std::fwrite(exported.csv.constData(), 1, size_t(exported.csv.size()), stdout)
                    != size_t(exported.csv.size())
                || std::fflush(stdout) != 0))
            return fail(QCoreApplication::translate("main", "the CSV could not be written to standard output."));
    } else {
        // Without --force, exportLog is asked to replace a CSV alone, so a mistyped name does not
        // cost the user some other file.
        exported = CallsCsv::exportLog(folder, to, force ? CallsCsv::Replace::Any : CallsCsv::Replace::OnlyCsv);
    }
    if (!exported.ok)
        return fail(exported.error);
    // Said after the export has succeeded, and on standard error, so that it does not mix with a
    // CSV going to standard output.
    if (exported.unreadable > 0)
        sayOnStderr(CallLog::linesLeftOut(exported.unreadable));
    return 0;
}

// The tariff of --tariff FILE; where it cannot be used, its mistakes are
// said and the status is 2.
std::optional<Tariff> otherTariff(const QString &file, int *status)
{
    // No file named: nothing is returned and *status is left as it was. Nothing is also returned
    // for a tariff with mistakes, so callers start with a status of 0 and look at it, not at the
    // result, to tell the two apart.
    if (file.isEmpty())
        return std::nullopt;
    const TariffFile::Reading reading = TariffFile::readFile(file);
    if (!reading.tariff) {
        // The mistakes come as one text. It is trimmed before it is split, so that its last
        // newline does not make an empty message, and then said a line at a time.
        for (const QString &line :
             TariffCheck::mistakes(TextFiles::shownPath(file), reading.mistakes).trimmed().split(u'\n'))
            sayOnStderr(line);
        *status = 2;
    }
    return reading.tariff;
}

// The status carries the state of the limits (0, 2 or 3) besides failures, so scripts can act on
// it without reading the text.
int printSummary(const QDir &folder, bool json, const QString &tariffFile)
{
    int status = 0;
    const std::optional<Tariff> other = otherTariff(tariffFile, &status);
    // Ends before the log is read: a summary without the comparison asked for could be taken for a
    // complete one.
    if (status != 0)
        return status;
    // The pointer is into `other`, which lives until this function returns. Null means no
    // comparison.
    const SummaryReport report = summaryReport(folder, QDate::currentDate(), other ? &*other : nullptr);
    if (!report.error.isEmpty()) {
        sayOnStderr(report.error);
        return report.status;
    }
    const QByteArray out = json ? report.json : report.text.toUtf8();
    // The outcome is kept and not returned at once, so that the warnings are still said where
    // standard output has failed.
    const bool written = std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size());
    if (!report.warning.isEmpty())
        for (const QString &line : report.warning.split(u'\n'))
            sayOnStderr(line);
    // A failed write outranks the limits: with the limit reached the report's status is 3, but if
    // the reader has closed the pipe the result is 1, as the figures did not arrive.
    return written && std::fflush(stdout) == 0 ? report.status : 1;
}

// The meter of this folder as it answers on the session bus; nothing
// where none answers for this folder.
std::optional<MeterStatus> statusFromBus(const QDir &folder, bool withMonth)
{
    // Without a session bus, as may be in a cron job or over a remote login, there is no meter to
    // ask and the caller turns to the files.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    // GetAll brings the properties in a single reply. Asking for them one by one could mix the
    // cost of one minute with the next unit of another.
    QDBusMessage call = QDBusMessage::createMethodCall(
        MeterBus::Service, MeterBus::Path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    call << MeterBus::Interface;
    // Waits 5000 ms at most. A meter that hangs or does not exist gives an error reply, which ends
    // as "no answer" and not as a failure of --status.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().first());
    // The service name is the same whatever folder a meter works in, so the one that answers may
    // be metering another folder. Its figures must not be shown as this folder's.
    if (!TextFiles::sameFile(properties.value(QStringLiteral("Folder")).toString(), folder.absolutePath()))
        return std::nullopt;
    // Amounts travel as text, in the form the files use. A property that is missing or does not
    // read as a number gives none, which leaves each use below to choose between a zero and "not
    // known".
    auto amount = [&properties](const char *name) -> std::optional<Money> {
        const Money::Parsed parsed = Money::fromFileField(properties.value(QLatin1String(name)).toString().toLatin1());
        return parsed.reading == Money::Reading::Number ? std::optional(parsed.value) : std::nullopt;
    };
    MeterStatus status;
    // Decimals are held to 0 to 4, as Money counts in ten-thousandths: 7 becomes 4 and -1 becomes
    // 0. Where the meter names no currency, the status keeps the one it starts with.
    if (properties.contains(QStringLiteral("Currency")))
        status.currency = {properties.value(QStringLiteral("Currency")).toString(),
                           std::clamp(properties.value(QStringLiteral("CurrencyDecimals")).toInt(), 0, 4)};
    // A running call wins over anything in WaitingFor, which is read only where no call runs.
    if (properties.value(QStringLiteral("Running")).toBool()) {
        status.state = MeterStatus::State::Call;
        status.started = QDateTime::fromString(properties.value(QStringLiteral("Started")).toString(), Qt::ISODate);
        status.cost = amount("Cost").value_or(Money());
        status.nextUnitAt =
            QDateTime::fromString(properties.value(QStringLiteral("NextUnitAt")).toString(), Qt::ISODate);
        // Left without a value where it cannot be read, unlike the cost above, which falls back to
        // zero.
        status.nextUnitCost = amount("NextUnitCost");
    } else {
        status.waitingFor = properties.value(QStringLiteral("WaitingFor")).toString();
        status.state = status.waitingFor.isEmpty() ? MeterStatus::State::Idle : MeterStatus::State::Waiting;
    }
    // BalanceLeft decides whether there is a prepaid balance at all. A missing expiry gives an
    // invalid date, and a missing expiring amount counts as zero.
    if (const std::optional<Money> left = amount("BalanceLeft"))
        status.balance = MeterStatus::Balance{
            *left, QDate::fromString(properties.value(QStringLiteral("BalanceNextExpiry")).toString(), Qt::ISODate),
            amount("BalanceExpiring").value_or(Money())};
    // Asked for by printStatus for the JSON form alone.
    if (withMonth) {
        status.monthSpent = amount("MonthSpent");
        status.monthlyLimit = amount("MonthlyLimit");
    }
    return status;
}

// Prints a status from whichever source has one. A problem with the files is said on standard
// error and gives status 1, but the line or the JSON is still printed, so a panel has something to
// show.
int printStatus(const QDir &folder, bool json)
{
    // Taken once, so that reading the files and working out the text rest on the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    std::optional<MeterStatus> status = statusFromBus(folder, json);
    // No meter answered on the bus. One may still hold this folder without being reachable there,
    // so fromFiles is told whether the folder is held.
    if (!status)
        status = MeterStatus::fromFiles(folder, SingleInstance::isHeld(folder), now, json);
    if (!status->error.isEmpty())
        sayOnStderr(status->error);
    // The line is given its newline here; the JSON goes out just as json() returns it.
    const QByteArray out = json ? status->json(now) : status->line(now).toUtf8() + '\n';
    const bool written =
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout) == size_t(out.size()) && std::fflush(stdout) == 0;
    return written && status->error.isEmpty() ? 0 : 1;
}

} // namespace

// Describes the tariff in the named file, else the folder's own tariff file, else the one made
// from the rates file, which is the order in which they apply. Mistakes in any of them are put in
// the report's text with status 2, not treated as an error of the program.
TariffCheckReport checkTariff(const QDir &folder, const QString &file, QDate today)
{
    const Settings settings(folder);
    TariffCheckReport report;
    QString path = file;
    if (path.isEmpty()) {
        // The folder is searched only where no file was named. A named file that does not exist
        // goes on to readFile, so its absence is reported instead of another tariff being
        // described in its place.
        path = TextFiles::findEntry(folder, TariffFile::FileName);
        if (path.isEmpty()) {
            // No tariff of the user's own: the rates file's is the one in force.
            const RatesFile::ReadResult rates = RatesFile::read(folder);
            // Rates that are not complete cannot be made into a tariff, so the report gives the
            // problem in place of a description that would be partly made up.
            if (!rates.complete()) {
                report.text = QCoreApplication::translate("main", "There is no %1, and the rates cannot be read: %2\n")
                                  .arg(TariffFile::FileName, rates.problem);
                report.status = 2;
                return report;
            }
            report.text = QCoreApplication::translate("main", "There is no %1: calls are charged by the rates of %2.\n")
                              .arg(TariffFile::FileName, RatesFile::FileName)
                          + TariffCheck::described(Tariff::fromRates(rates.rates), today, settings.holidays());
            return report;
        }
    }
    // Reached with a named file or with the folder's own; both are read and judged alike.
    const TariffFile::Reading reading = TariffFile::readFile(path);
    if (!reading.tariff) {
        report.text = TariffCheck::mistakes(TextFiles::shownPath(path), reading.mistakes);
        report.status = 2;
        return report;
    }
    // The holidays come from the folder's settings even where the tariff file lies elsewhere, so
    // the examples are costed as this folder's calls would be.
    report.text = TariffCheck::described(*reading.tariff, today, settings.holidays());
    return report;
}

namespace {

// The folder's prepaid balance in the currency of the tariff in force: the
// log's calls and those owed to it (a running call is its meter's to count,
// unless no meter runs to log it). None where no top-up was recorded.
Prepaid::Balance balanceInFolder(const QDir &folder, QDate today, QString *error)
{
    // The error is overwritten on each call, so callers need not clear it. It does not stop the
    // work: a balance is still made from the top-ups that were read.
    const TopUps::ReadResult read = TopUps::read(folder);
    *error = read.error;
    // A reading error comes first; the count of lines left out is said only where there was none,
    // as the caller has room for a single message.
    if (read.linesLeftOut > 0 && error->isEmpty())
        *error = QCoreApplication::translate("main", "%n line(s) of the top-ups are not top-ups and are left out.",
                                             nullptr, int(read.linesLeftOut));
    const Currency currency = TariffFile::currencyIn(folder);
    // Without top-ups there is nothing to spend from, so the log, which may be long, is not read.
    // It also means that firstDay below is given at least one top-up.
    if (read.topUps.isEmpty())
        return Prepaid::balanceOf({}, {}, currency, today);
    // Calls before the first top-up cannot have been paid from one, so the log is read from that
    // day on.
    QList<CallRecord> calls = Prepaid::loggedSince(folder, Prepaid::firstDay(read.topUps));
    // The second argument says whether an unfinished call counts as owed. While a meter holds the
    // folder it will log that call itself, and counting it here as well would charge it twice.
    calls += PendingCalls::owedIn(folder, !SingleInstance::isHeld(folder));
    return Prepaid::balanceOf(read.topUps, calls, currency, today);
}

// Amounts come in pairs: an exact figure to calculate with, and a "_shown" one with the currency's
// symbol and decimals to display. An absent date is null and its key stays, so scripts can rely on
// the key being there.
QJsonObject balanceJson(const Prepaid::Balance &balance)
{
    const Currency &currency = balance.currency;
    QJsonArray topUps;
    for (const Prepaid::TopUpState &state : balance.topUps)
        topUps.append(QJsonObject{
            {QStringLiteral("added"), QString::fromLatin1(state.topUp.added.isoText())},
            {QStringLiteral("amount"), exactPounds(state.topUp.amount)},
            {QStringLiteral("amount_shown"), currency.shown(state.topUp.amount)},
            {QStringLiteral("expires"),
             state.topUp.expires.isValid() ? QJsonValue(state.topUp.expires.toString(Qt::ISODate)) : QJsonValue()},
            {QStringLiteral("expired"), state.expired},
            {QStringLiteral("spent"), exactPounds(state.spent)},
            {QStringLiteral("spent_shown"), currency.shown(state.spent)},
            {QStringLiteral("left"), exactPounds(state.left)},
            {QStringLiteral("left_shown"), currency.shown(state.left)}});
    // "next_expiry" and "expiring" are null together: without a day on which something expires
    // there is no amount that would.
    QJsonObject object{
        {QStringLiteral("left"), exactPounds(balance.left)},
        {QStringLiteral("left_shown"), currency.shown(balance.left)},
        {QStringLiteral("next_expiry"),
         balance.nextExpiry.isValid() ? QJsonValue(balance.nextExpiry.toString(Qt::ISODate)) : QJsonValue()},
        {QStringLiteral("expiring"),
         balance.nextExpiry.isValid() ? QJsonValue(exactPounds(balance.expiringNext)) : QJsonValue()},
        {QStringLiteral("spent_past_it"), exactPounds(balance.pastIt)},
        {QStringLiteral("text"), balance.text()},
        {QStringLiteral("top_ups"), topUps},
    };
    // The exact figures carry no currency of their own. This key names it where it is not pounds;
    // without the key they are pounds.
    if (!currency.isPounds())
        object.insert(QStringLiteral("currency"), currency.symbol);
    return object;
}

} // namespace

// Checks everything before it writes, so a mistake leaves the file untouched. Status 2 means the
// amount or the day was refused, and 1 that the file could not be written.
TopUpReport topUp(const QDir &folder, const QString &amount, const QString &expires, const QDateTime &now)
{
    TopUpReport report;
    const Currency currency = TariffFile::currencyIn(folder);
    QString why;
    // amountFrom has to leave a reason in `why` whenever it gives no amount: the test of `why`
    // below is what keeps *money from being used without a value.
    const std::optional<Money> money = TopUps::amountFrom(amount, currency, &why);
    QDate last;
    // The day is looked at only once the amount is accepted, so that one reason is given at a
    // time. With no --expires, `last` stays an invalid date, which is how "does not expire" is
    // recorded.
    if (money && !expires.isEmpty()) {
        last = QDate::fromString(expires.trimmed(), Qt::ISODate);
        // The length is checked too because ISO parsing accepts a date with more text after it:
        // "2026-12-31T10:00" would pass as the 31st. The day suggested is six months ahead, moved
        // back where the month is shorter: on 31 August it is the last day of February.
        if (!last.isValid() || expires.trimmed().size() != 10)
            why = QCoreApplication::translate("main", "'%1' is not a day: write it as YYYY-MM-DD, such as %2.")
                      .arg(expires, now.date().addMonths(6).toString(Qt::ISODate));
        else if (last < now.date())
            why = QCoreApplication::translate("main", "%1 is already past: a top-up that has expired cannot be "
                                                      "spent.")
                      .arg(expires);
    }
    // `why` is empty only where both the amount and any day given were accepted.
    if (!why.isEmpty()) {
        report.error = why + u' ' + QCoreApplication::translate("main", "No top-up was recorded.");
        report.status = 2;
        return report;
    }
    // Appended as one new entry, with its currency beside the amount, since the tariff in force
    // may have another currency later.
    const TextFiles::WriteResult written = TopUps::append(folder, {CallMoment::of(now), *money, currency, last});
    if (!written.ok) {
        report.error = QCoreApplication::translate("main", "The top-up could not be recorded in '%1': %2")
                           .arg(TextFiles::shownPath(TextFiles::pathFor(folder, TopUp::FileName)), written.error);
        report.status = 1;
        return report;
    }
    QString error;
    // Worked out from the files after the append, so the balance printed includes this top-up as
    // it was recorded.
    const Prepaid::Balance balance = balanceInFolder(folder, now.date(), &error);
    report.text =
        (last.isValid()
             ? QCoreApplication::translate("main", "Topped up %1, to be spent by %2.")
                   .arg(currency.shown(*money), QLocale::c().toString(last, u"d MMM yyyy"))
             : QCoreApplication::translate("main", "Topped up %1, with no expiry.").arg(currency.shown(*money)))
        + u'\n' + balance.lines(QStringLiteral("  ")).join(u'\n') + u'\n';
    return report;
}

// Builds both forms whichever is wanted; carryOut picks one. Problems with the file go into the
// warning and leave the status alone.
SummaryReport topUpsReport(const QDir &folder, QDate today)
{
    SummaryReport report;
    const Prepaid::Balance balance = balanceInFolder(folder, today, &report.warning);
    // The warning has been filled already, so a file that could not be read is still reported
    // beside "No top-up recorded".
    if (!balance.any()) {
        report.text =
            QCoreApplication::translate("main", "No top-up recorded: tolvane --top-up AMOUNT records one.") + u'\n';
        // Valid JSON for "nothing", so that a script can parse the output whether or not there are
        // top-ups.
        report.json = "null\n";
        return report;
    }
    report.text = balance.lines(QStringLiteral("  ")).join(u'\n') + u'\n';
    report.json = QJsonDocument(balanceJson(balance)).toJson(QJsonDocument::Compact) + '\n';
    return report;
}

// Reads the log once for the main figures, then builds the text and the JSON side by side from
// them, so the two agree. The status starts with the money limit, is raised by the other limits,
// and is left alone by warnings and by the comparison with another tariff. `today` is a parameter,
// so the periods do not depend on the clock. `other` may be null.
SummaryReport summaryReport(const QDir &folder, QDate today, const Tariff *other)
{
    auto tr = [](const char *text) { return QCoreApplication::translate("main", text); };
    SummaryReport report;
    const Settings settings(folder);
    const QString logPath = TextFiles::pathFor(folder, CallLog::FileName);
    // The calls owed to the log count as it will hold them; a running call is
    // its meter's to count, apart, unless no meter runs to log it.
    const SummaryOfLog logged = summarizeLog(folder, today, settings.billFirstDay(),
                                             PendingCalls::owedIn(folder, !SingleInstance::isHeld(folder)));
    // A log that does not exist is not an error: it is an empty one, as before the first call, and
    // gives figures of zero. A log that is there but cannot be read, or is too large, ends the
    // report.
    if (logged.tooLarge > 0 || (!logged.ok && QFileInfo::exists(logPath))) {
        report.error = CallLog::cannotBeRead(folder, logged.tooLarge);
        report.status = 1;
        return report;
    }
    const CostsSummary &summary = logged.summary;
    QStringList lines{
        tr("This month, %1: %2").arg(summary.period.label(), summary.thisMonth.textWithTimeOnline()),
        tr("Estimate for the month: %1").arg(summary.estimateText()),
        tr("Last month, %1: %2").arg(summary.period.previous().label(), summary.lastMonth.textWithTimeOnline()),
        tr("This year, %1: %2").arg(today.year()).arg(summary.thisYear.textWithTimeOnline()),
        tr("All calls: %1").arg(summary.all.textWithTimeOnline()),
    };
    const std::optional<Money> limit = settings.monthlyLimit();
    // Stays null where no limit is set, so "monthly_limit" is in the JSON either way.
    QJsonValue limitJson;
    if (!limit) {
        lines << tr("Monthly limit: none");
    } else {
        // Counted in the currency of the tariff in force, as the meter counts it.
        const Currency currency = TariffFile::currencyIn(folder);
        // Takes only the spend in the tariff's currency; calls in other currencies do not count
        // towards the limit. With a limit of €20, €12 and £5 spent count as €12.
        const Money spent = summary.thisMonth.costIn(currency);
        const qint64 percent = percentSpent(spent, *limit);
        lines << tr("Monthly limit: %1, %2 % of it spent").arg(currency.shown(*limit)).arg(percent);
        // Decided from the amounts and not from the percentage printed, so rounding there cannot
        // move the threshold. With a limit of £20.00, £15.99 gives 0, £16.00 gives 2 and £20.00
        // gives 3. 100 has to be tested first, as it also passes the test for 80.
        report.status = atLeastPercent(spent, *limit, 100) ? 3 : atLeastPercent(spent, *limit, 80) ? 2 : 0;
        QJsonObject object{{QStringLiteral("amount"), exactPounds(*limit)},
                           {QStringLiteral("amount_shown"), currency.shown(*limit)},
                           {QStringLiteral("percent_spent"), percent}};
        if (!currency.isPounds())
            object.insert(QStringLiteral("currency"), currency.symbol);
        limitJson = object;
    }
    // Each limit with what is left and the pace a day that keeps within it.
    const MonthLimits::Limits limits{limit, settings.minutesLimit(), settings.megabytesLimit()};
    QJsonArray limitsJson;
    // The money limit appears here again, beside those on minutes and megabytes, now with what is
    // left of it and a daily pace.
    if (limits.any()) {
        // The tariff's currency is looked up only where there is a money limit; a default Currency
        // is used for limits on time and data alone.
        const Currency currency = limit ? TariffFile::currencyIn(folder) : Currency();
        const MonthLimits::Used used{summary.thisMonth.costIn(currency), summary.thisMonth.secondsOnline,
                                     summary.thisMonth.bytesCarried};
        for (const MonthLimits::Status &status : MonthLimits::statusOf(limits, used, summary.period, today, currency)) {
            lines << status.text();
            // The worst limit decides, and a later one cannot lower the status: money at 50 % (0),
            // minutes at 85 % (2) and megabytes at 40 % (0) give 2.
            report.status = std::max(report.status, status.percent >= 100 ? 3 : status.percent >= 80 ? 2 : 0);
            limitsJson.append(QJsonObject{{QStringLiteral("measure"), status.key()},
                                          {QStringLiteral("limit"), status.limit},
                                          {QStringLiteral("used"), status.used},
                                          {QStringLiteral("left"), status.left},
                                          {QStringLiteral("per_day"), status.perDay},
                                          {QStringLiteral("days_left"), status.daysLeft},
                                          {QStringLiteral("percent_used"), status.percent},
                                          {QStringLiteral("limit_shown"), status.limitShown},
                                          {QStringLiteral("used_shown"), status.usedShown},
                                          {QStringLiteral("left_shown"), status.leftShown},
                                          {QStringLiteral("pace"), status.pace}});
        }
    }
    QString balanceError;
    // The reason for a balance that could not be read in full is kept until the warnings are
    // gathered at the end; what could be read is shown regardless.
    const Prepaid::Balance balance = balanceInFolder(folder, today, &balanceError);
    if (balance.any())
        lines << balance.lines(QStringLiteral("  "));
    report.text = lines.join(u'\n') + u'\n';
    // The same figures for scripts: amounts exact and as shown, dates ISO.
    // "spent" is in pounds; calls in any other currency are never added to
    // it but given apart, each with its own spend (and, this month, its estimate).
    auto total = [&summary](const CostsSummary::Total &total, bool estimate = false) {
        // These figures cover the calls in pounds, and the keys are there even where the period
        // has no calls.
        QJsonObject object{{QStringLiteral("spent"), exactPounds(total.cost)},
                           {QStringLiteral("spent_shown"), total.cost.twoDecimalForm()},
                           {QStringLiteral("calls"), qint64(total.calls)},
                           {QStringLiteral("seconds_online"), total.secondsOnline},
                           {QStringLiteral("calls_of_unknown_length"), qint64(total.lengthUnknown)}};
        // "other_currencies" is left out where there are none, so its presence alone tells a
        // script that "spent" is not the whole spend.
        if (total.others.isEmpty())
            return object;
        QJsonArray others;
        for (const CostsSummary::Total::Other &other : total.others) {
            QJsonObject entry{{QStringLiteral("currency"), other.currency.symbol},
                              {QStringLiteral("spent"), exactPounds(other.cost)},
                              {QStringLiteral("spent_shown"), other.currency.shown(other.cost)},
                              {QStringLiteral("calls"), qint64(other.calls)}};
            // An estimate makes sense only for a month still running, so it is asked for with this
            // month's total. The estimate in pounds stands at the top level of the JSON instead,
            // taken from the summary.
            if (estimate) {
                const Money estimated = monthEstimate(other.cost, summary.today, summary.period);
                entry.insert(QStringLiteral("estimate"), exactPounds(estimated));
                entry.insert(QStringLiteral("estimate_shown"), other.currency.shown(estimated));
            }
            others.append(entry);
        }
        object.insert(QStringLiteral("other_currencies"), others);
        return object;
    };
    // The billing month need not be a calendar month, so its first and last day go with the
    // figures.
    auto month = [&total](const BillPeriod &period, const CostsSummary::Total &sum, bool estimate = false) {
        QJsonObject object = total(sum, estimate);
        object.insert(QStringLiteral("first_day"), period.first.toString(Qt::ISODate));
        object.insert(QStringLiteral("last_day"), period.last.toString(Qt::ISODate));
        return object;
    };
    QJsonObject year = total(summary.thisYear);
    year.insert(QStringLiteral("year"), today.year());
    const QJsonObject json{
        {QStringLiteral("this_month"), month(summary.period, summary.thisMonth, true)},
        {QStringLiteral("estimate"), exactPounds(summary.monthEstimate)},
        {QStringLiteral("estimate_shown"), summary.monthEstimate.twoDecimalForm()},
        {QStringLiteral("last_month"), month(summary.period.previous(), summary.lastMonth)},
        {QStringLiteral("this_year"), year},
        {QStringLiteral("all_calls"), total(summary.all)},
        {QStringLiteral("monthly_limit"), limitJson},
        {QStringLiteral("lines_left_out"), qint64(logged.unreadable)},
    };
    // A copy to which the optional parts are added; the keys in `json` itself are there in every
    // report.
    QJsonObject withOther = json;
    // Only where a limit is set, so that the figures of a log alone read as they always did.
    if (!limitsJson.isEmpty())
        withOther.insert(QStringLiteral("limits"), limitsJson);
    if (balance.any())
        withOther.insert(QStringLiteral("prepaid"), balanceJson(balance));
    if (other) {
        // The same calls on another tariff: each period in its currency, apart.
        Recosting recosting(*other, settings.holidays(), settings.billFirstDay());
        // Goes through the folder's calls a second time to cost them on the other tariff. It
        // leaves the figures, status and warnings already found as they are.
        const Recosting::Summary again = recosting.summarize(folder, today);
        const Currency &currency = other->currency;
        const auto line = [&](const QString &label, const Recosting::Total &total) {
            QString text = (total.calls == 1 ? tr("  %1: %2 for 1 call") : tr("  %1: %2 for %3 calls"))
                               .arg(label, currency.shown(total.cost), QString::number(total.calls));
            // A call whose length is not known cannot be costed again. Its number is said, or the
            // comparison would look cheaper than it is without explanation.
            if (total.notCosted > 0)
                text += tr(", %1 not costed (length not known)").arg(total.notCosted);
            return text;
        };
        // `lines` is used again from empty; its earlier content has already been joined into
        // report.text, and this part is added after it.
        lines = QStringList{tr("On the tariff \"%1\" the same calls would have cost:").arg(other->name),
                            line(tr("this month"), again.thisMonth), line(tr("last month"), again.lastMonth),
                            line(tr("this year"), again.thisYear), line(tr("all calls"), again.all)};
        report.text += lines.join(u'\n') + u'\n';
        const auto object = [&currency](const Recosting::Total &total) {
            return QJsonObject{{QStringLiteral("cost"), Currency{QString(), currency.decimals}.exact(total.cost)},
                               {QStringLiteral("cost_shown"), currency.shown(total.cost)},
                               {QStringLiteral("calls"), qint64(total.calls)},
                               {QStringLiteral("calls_not_costed"), qint64(total.notCosted)}};
        };
        // The currency is given here even for pounds, since the other tariff may be in a different
        // one from the log and the amounts must not be compared unawares.
        withOther.insert(QStringLiteral("on_tariff"),
                         QJsonObject{{QStringLiteral("name"), other->name},
                                     {QStringLiteral("currency"), currency.symbol},
                                     {QStringLiteral("this_month"), object(again.thisMonth)},
                                     {QStringLiteral("last_month"), object(again.lastMonth)},
                                     {QStringLiteral("this_year"), object(again.thisYear)},
                                     {QStringLiteral("all_calls"), object(again.all)}});
    }
    // Compact and closed by a newline: one report is one line for a script to read.
    report.json = QJsonDocument(withOther).toJson(QJsonDocument::Compact) + '\n';
    // Gathered apart from the text, so that they can go to standard error and leave standard
    // output to the figures. printSummary splits them again at the newlines.
    QStringList warnings;
    if (logged.unreadable > 0)
        warnings.append(CallLog::linesLeftOut(logged.unreadable));
    if (!logged.recordsTooLarge.isEmpty())
        warnings.append(logged.recordsTooLarge);
    if (!balanceError.isEmpty())
        warnings.append(balanceError);
    report.warning = warnings.join(u'\n');
    // Settings that cannot be taken are said too: the figures rest on them.
    if (const QString problems = settings.problemsText(); !problems.isEmpty())
        report.warning = report.warning.isEmpty() ? problems : report.warning + u'\n' + problems;
    return report;
}

namespace {

// Whether all of `text` reached standard output.
bool printed(const QByteArray &text)
{
    // fflush belongs to the test: with standard output buffered, a full disk or closed pipe may be
    // noticed there and not by fwrite. It is skipped where fwrite has already fallen short.
    return std::fwrite(text.constData(), 1, size_t(text.size()), stdout) == size_t(text.size())
           && std::fflush(stdout) == 0;
}

} // namespace

// Gives the exit status of the process. 1 stands for something that could not be read or written,
// 2 for arguments or a tariff with mistakes; --summary also uses 2 and 3 for the limits.
int carryOut(const CommandLine &command, const QDir &folder)
{
    // Output a script stopped reading (a closed pipe) is output that could
    // not be written, status 1, as for a full disk: not a death by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    // There is no default case, so a compiler that checks enum switches can point out an action
    // added without a branch here.
    switch (command.action) {
    case CommandLine::Action::Help: {
        QCommandLineParser parser;
        Options().addTo(parser);
        return printed(parser.helpText().toLocal8Bit()) ? 0 : 1;
    }
    case CommandLine::Action::Version:
        return printed("tolvane " + QCoreApplication::applicationVersion().toLocal8Bit() + '\n') ? 0 : 1;
    case CommandLine::Action::ExportCsv:
        return exportCsv(command.exportTo, command.force, folder);
    case CommandLine::Action::Summary:
        return printSummary(folder, command.json, command.tariffFile);
    case CommandLine::Action::Calls: {
        int status = 0;
        const std::optional<Tariff> other = otherTariff(command.tariffFile, &status);
        // The mistakes have been said by otherTariff; listing the calls without the comparison
        // asked for would hide them.
        if (status != 0)
            return status;
        QFile out;
        // Wraps the stdout handle so that the list can be written to it as a QIODevice. A QFile
        // opened on a handle this way does not close it when it is destroyed.
        if (!out.open(stdout, QIODevice::WriteOnly))
            return 1;
        const Settings settings(folder);
        // Empty unless --tariff was given. It is declared out here because writeCallsList gets a
        // pointer to it, and it has to live until the list is complete.
        std::optional<Recosting> recosting;
        if (other)
            recosting.emplace(*other, settings.holidays(), settings.billFirstDay());
        const CallsList list = writeCallsList(folder, command.json, out, recosting ? &*recosting : nullptr);
        // A list that failed may have stopped early, which would make its count of lines left out
        // misleading, so the error is said in its place.
        if (!list.error.isEmpty())
            sayOnStderr(list.error);
        else if (list.leftOut > 0)
            sayOnStderr(CallLog::linesLeftOut(list.leftOut)); // counted as --summary counts them
        // Said even beside an error, since it explains why calls appear without their lengths.
        if (!list.recordsTooLarge.isEmpty())
            sayOnStderr(list.recordsTooLarge);
        // The last bytes may still be in the file's buffer, so a failed flush gives 1 whatever the
        // list itself reported.
        return out.flush() ? list.status : 1;
    }
    case CommandLine::Action::TopUp: {
        const TopUpReport report = topUp(folder, command.topUpAmount, command.expires, QDateTime::currentDateTime());
        if (!report.error.isEmpty()) {
            sayOnStderr(report.error);
            return report.status;
        }
        // The top-up is in the file by now; a status of 1 from here speaks of the printing, while
        // one from above means that nothing was recorded.
        return printed(report.text.toUtf8()) ? 0 : 1;
    }
    case CommandLine::Action::TopUps: {
        const SummaryReport report = topUpsReport(folder, QDate::currentDate());
        // Said before the result and without changing the status, so --top-ups succeeds with
        // whatever could be read.
        if (!report.warning.isEmpty())
            sayOnStderr(report.warning);
        return printed(command.json ? report.json : report.text.toUtf8()) ? 0 : 1;
    }
    case CommandLine::Action::CheckTariff: {
        const TariffCheckReport report = checkTariff(folder, command.tariffFile, QDate::currentDate());
        // Split first, so that the newlines that lay out the report are not among the characters
        // shownOnTerminal is given, and joined again after.
        QStringList lines = report.text.split(u'\n');
        for (QString &line : lines)
            line = shownOnTerminal(line); // a tariff's names are the user's, control characters and all
        // The report goes to standard output even where it lists mistakes, as they are what was
        // asked for; its status of 2 tells a script about them.
        return printed(lines.join(u'\n').toUtf8()) ? report.status : 1;
    }
    case CommandLine::Action::Error:
        sayOnStderr(command.error);
        std::fputs("Try 'tolvane --help' for the options.\n", stderr);
        return 2;
    case CommandLine::Action::Status:
        return printStatus(folder, command.json);
    // Neither has anything to print, so both leave the switch and give 0.
    case CommandLine::Action::Run:
    case CommandLine::Action::RunWithoutWindow:
        break;
    }
    return 0;
}
