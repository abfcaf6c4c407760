#include "app/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

struct Options
{
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QCoreApplication::translate("main", "Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QCoreApplication::translate("main", "Show the version and exit.")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.setApplicationDescription(QCoreApplication::translate(
            "main", "Meter the cost of a dial-up call by the minute. Started without options, Tolvane opens its "
                    "window (or brings forward the one already running from the same folder)."));
        parser.addOption(help);
        parser.addOption(version);
    }
};

} // namespace

CommandLine readCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    const Options options;
    options.addTo(parser);
    if (!parser.parse(arguments))
        return {CommandLine::Action::Error, parser.errorText()};
    if (!parser.positionalArguments().isEmpty())
        return {CommandLine::Action::Error,
                QCoreApplication::translate("main", "Unexpected argument '%1'.").arg(parser.positionalArguments().first())};
    if (parser.isSet(options.help))
        return {CommandLine::Action::Help, {}};
    if (parser.isSet(options.version))
        return {CommandLine::Action::Version, {}};
    return {};
}

int carryOut(const CommandLine &command)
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
    case CommandLine::Action::Error:
        std::fprintf(stderr, "tolvane: %s\nTry 'tolvane --help' for the options.\n", qPrintable(command.error));
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    return 0;
}
