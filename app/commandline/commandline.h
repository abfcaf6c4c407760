#pragma once

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QString>
#include <QStringList>

// What the command line asks for: the meter in its window (Run) or with
// none (RunWithoutWindow), or one thing told and done. Options that cannot
// go together are an error, as an unknown one is. Reading it needs no display.
struct CommandLine
{
    enum class Action {
        Run,
        RunWithoutWindow,
        Help,
        Version,
        ExportCsv,
        Summary,
        Status,
        Calls,
        CheckTariff,
        TopUp,
        TopUps,
        Error
    };
    Action action = Action::Run;
    QString error;          // for Error: what was wrong, as the user should read it
    QString exportTo;       // for ExportCsv: a file, or "-" for standard output
    bool minimized = false; // for Run: started at login
    bool json = false;      // for Summary, Status and Calls: JSON for scripts
    bool force = false;     // for ExportCsv: replace a file that is not a CSV of Tolvane's
    QString tariffFile;     // for CheckTariff: the file (none: the folder's); for Calls and Summary: another tariff
    QString topUpAmount;    // for TopUp: as written
    QString expires;        // for TopUp: the last day it may be spent, as written; empty for never
};

CommandLine readCommandLine(const QStringList &arguments);

// Prints what the command line asked for, or writes the export, and gives
// the exit status. Needs a QCoreApplication; the log is read from `folder`.
int carryOut(const CommandLine &command, const QDir &folder);

// What --summary prints of the calls in `folder`'s log as of `today`, and
// its exit status: 0 below 80 % of the monthly limit (or with none), 2 at
// 80 % or over, 3 at 100 % or over; 1 with `error` where the log cannot be
// read. No log yet is no calls.
struct SummaryReport
{
    QString text;
    QByteArray json; // the same for --summary --json
    QString warning; // lines of the log left out
    QString error;
    int status = 0;
};
// With `other`, what the same calls would have cost on that tariff too.
struct Tariff;
SummaryReport summaryReport(const QDir &folder, QDate today, const Tariff *other = nullptr);

// What --top-up does: the top-up of `amount` (as the user wrote it, in the
// currency of the tariff in force) to be spent by `expires` (YYYY-MM-DD,
// empty for never) is added to the folder's top-ups, as of `now`; the text
// says so, with the balance after it. Status 0, 2 where what was written is
// no amount or day (nothing is added), 1 where it could not be kept.
struct TopUpReport
{
    QString text;
    QString error;
    int status = 0;
};
TopUpReport topUp(const QDir &folder, const QString &amount, const QString &expires, const QDateTime &now);

// What --top-ups prints: the balance and each top-up with what was spent from it.
SummaryReport topUpsReport(const QDir &folder, QDate today);

// What --check-tariff prints of a tariff file (the folder's Tariff.ini where
// `file` is empty, or the rates file's tariff where there is none), and its
// status: 0, or 2 where the tariff has mistakes or cannot be read.
struct TariffCheckReport
{
    QString text;
    int status = 0;
};
TariffCheckReport checkTariff(const QDir &folder, const QString &file, QDate today);
