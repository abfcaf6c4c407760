/*
 * Turns the program's arguments into one CommandLine value and then acts on it. readCommandLine
 * parses against the same Options that carryOut prints as help, so the two cannot drift apart.
 * carryOut returns the exit status: 0 where the request was met, 1 where an export failed, 2 where
 * the arguments were wrong. What was asked for goes to standard output and messages go to standard
 * error, so a piped CSV stays free of them.
 */
#include "app/commandline.h"

#include "calllog/callscsv.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

// Built anew by readCommandLine and carryOut instead of being a global, since the descriptions are
// translated as the members are made: a global would be built before main could install a
// translator.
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
    QCommandLineOption minimized{QStringLiteral("minimized"),
                                 QCoreApplication::translate("main",
                                                             "Start minimised (in the notification area "
                                                             "while waiting for the connection), as at login.")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.setApplicationDescription(QCoreApplication::translate(
            "main", "Meter the cost of a dial-up call by the minute. Started without options, Tolvane opens its "
                    "window (or brings forward the one already running from the same folder)."));
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(exportCsv);
        parser.addOption(minimized);
    }
};

} // namespace

CommandLine readCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    const Options options;
    options.addTo(parser);
    // parse() reports a mistake by returning false. process() would print it and end the program
    // itself, leaving carryOut no say in the exit status.
    if (!parser.parse(arguments))
        return {CommandLine::Action::Error, parser.errorText(), {}, false};
    if (!parser.positionalArguments().isEmpty())
        return {
            CommandLine::Action::Error,
            QCoreApplication::translate("main", "Unexpected argument '%1'.").arg(parser.positionalArguments().first()),
            {},
            false};
    // The order settles which wins where several are given: '--version --help' gives Help, and
    // '--export-csv x --version' gives Version. A stray argument has been refused before this.
    if (parser.isSet(options.help))
        return {CommandLine::Action::Help, {}, {}, false};
    if (parser.isSet(options.version))
        return {CommandLine::Action::Version, {}, {}, false};
    if (parser.isSet(options.exportCsv))
        return {CommandLine::Action::ExportCsv, {}, parser.value(options.exportCsv), false};
    CommandLine run;
    run.minimized = parser.isSet(options.minimized);
    return run;
}

namespace {

int exportCsv(const QString &to, const QDir &folder)
{
    auto fail = [](const QString &why) {
        std::fprintf(stderr, "tolvane: %s\n", qPrintable(why));
        return 1;
    };
    CallsCsv::OfLog exported;
    if (to == QLatin1String("-")) {
        exported = CallsCsv::ofLog(folder);
        // Standard output is buffered, so a full disk may show at fflush though fwrite took all
        // the bytes; both are checked before the export counts as done. A log that could not be
        // read skips the writing and is reported below.
        if (exported.ok
            && (std::fwrite(exported.csv.constData(), 1, size_t(exported.csv.size()), stdout)
                    != size_t(exported.csv.size())
                || std::fflush(stdout) != 0))
            return fail(QCoreApplication::translate("main", "the CSV could not be written to standard output."));
    } else {
        exported = CallsCsv::exportLog(folder, to);
    }
    if (!exported.ok)
        return fail(exported.error);
    // Lines left out are a notice, not a failure: the status stays 0.
    if (exported.unreadable > 0)
        std::fprintf(
            stderr, "tolvane: %s\n",
            qPrintable(exported.unreadable == 1
                           ? QCoreApplication::translate("main", "1 line of the log is not a call and was left out.")
                           : QCoreApplication::translate("main", "%1 lines of the log are not calls and were left out.")
                                 .arg(exported.unreadable)));
    return 0;
}

} // namespace

int carryOut(const CommandLine &command, const QDir &folder)
{
    switch (command.action) {
    case CommandLine::Action::Help: {
        QCommandLineParser parser;
        Options().addTo(parser);
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    case CommandLine::Action::Version:
        std::printf("tolvane %s\n", qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    case CommandLine::Action::ExportCsv:
        return exportCsv(command.exportTo, folder);
    case CommandLine::Action::Error:
        std::fprintf(stderr, "tolvane: %s\nTry 'tolvane --help' for the options.\n", qPrintable(command.error));
        return 2;
    // Run prints nothing and gives 0.
    case CommandLine::Action::Run:
        break;
    }
    return 0;
}
