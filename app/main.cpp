#include "app/commandline/commandline.h"
#include "app/start/filesfolder.h"
#include "app/start/headless.h"
#include "app/start/programfolder.h"
#include "app/start/run.h"
#include "foundations/clock.h"
#include "foundations/messageboxes.h"
#include "foundations/program.h"
#include "foundations/sessionbus.h"
#include "foundations/terminal.h"
#include "foundations/ui.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

const char NoDisplay[] = "tolvane: no display to open a window on; Tolvane needs a graphical desktop, or "
                         "--no-window to meter a connection's calls with no window at all.\n";

// While Qt looks for a display it may print several lines and then abort.
// Its messages are held back until the application exists: on success
// they are passed on, on failure the user gets one line and a plain exit.
QtMessageHandler qtHandler = nullptr;
QList<std::tuple<QtMsgType, QString>> heldBack;

void startUpMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fputs(NoDisplay, stderr);
        std::_Exit(EXIT_FAILURE);
    }
    heldBack.append({type, message});
}

// Asked before anything of Qt's reaches the bus: a bus that takes
// connections but never answers would otherwise hold the start for good.
void goWithoutASilentBus()
{
    if (SessionBus::goWithoutIfSilent())
        sayOnStderr(QCoreApplication::translate(
            "main", "the session bus does not answer, so Tolvane goes on without it: the meter is not offered on "
                    "D-Bus and no desktop notices are sent until Tolvane is started again."));
}

bool displayNamed()
{
    // A platform chosen by the user is tried as asked.
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY")
           || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[])
{
    // The command line is read before anything needs a display, so that
    // --help and --version work anywhere and never reach a running meter.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine command = readCommandLine(arguments);
    if (command.action == CommandLine::Action::Status)
        SessionBus::goWithoutIfSilent(); // the files answer instead
    if (command.action != CommandLine::Action::Run) {
        // No display is needed, nor any GUI platform loaded.
        QCoreApplication core(argc, argv);
        Gui::setUpApplication();
        const bool meters = command.action == CommandLine::Action::RunWithoutWindow;
        const bool readsFiles =
            meters || command.action == CommandLine::Action::ExportCsv || command.action == CommandLine::Action::Summary
            || command.action == CommandLine::Action::Calls || command.action == CommandLine::Action::Status
            || command.action == CommandLine::Action::CheckTariff || command.action == CommandLine::Action::TopUp
            || command.action == CommandLine::Action::TopUps;
        QDir files;
        if (readsFiles) {
            const std::optional<QDir> folder = programFolder(argv[0]);
            if (!folder) {
                std::fputs("tolvane: cannot find the folder the program is in, where its log is.\n", stderr);
                return EXIT_FAILURE;
            }
            // The meter with no window sets up its folder as the window
            // does; the others read the files the window would show, and
            // write nothing there.
            if (meters) {
                const FilesFolder chosen = chooseFilesFolder(*folder, userDataFolder());
                if (!chosen.unwritable.isEmpty()) {
                    sayOnStderr(chosen.unwritable);
                    return EXIT_FAILURE;
                }
                files = chosen.folder;
            } else {
                files = filesFolderInUse(*folder, userDataFolder());
            }
        }
        if (meters) {
            goWithoutASilentBus();
            SystemClock clock;
            return runWithoutWindow(clock, files);
        }
        return carryOut(command, files);
    }
#ifdef Q_OS_LINUX
    if (!displayNamed()) {
        std::fputs(NoDisplay, stderr);
        return EXIT_FAILURE;
    }
#endif
    // On X11 every repaint through shared memory first waits for the server
    // to confirm the last one. During a call the main window repaints two
    // small values every second, a few kilobytes that cost less to send over
    // the connection than that wait (and it wakes the program once a second
    // rather than three times). A user's own setting is kept.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    goWithoutASilentBus();
    qtHandler = qInstallMessageHandler(startUpMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    for (const auto &[type, message] : std::as_const(heldBack))
        qtHandler(type, QMessageLogContext(), message);
    heldBack.clear();
    Gui::setUpApplication();

    SystemClock clock;
    QtMessageBoxes boxes;
    // The program keeps its files beside itself, wherever it was started
    // from, and never in the folder it was started from instead; where it
    // cannot write there, in the user's own data folder.
    const std::optional<QDir> folder = programFolder(argv[0]);
    if (!folder) {
        const QString why = QCoreApplication::translate(
            "main", "Tolvane cannot find the folder it was started from, where it keeps its rates and its log, "
                    "so it does not start.");
        sayOnStderr(why);
        return tellAndEnd(boxes, why);
    }
    const FilesFolder chosen = chooseFilesFolder(*folder, userDataFolder());
    if (!chosen.unwritable.isEmpty()) {
        sayOnStderr(chosen.unwritable);
        return tellAndEnd(boxes, chosen.unwritable);
    }
    return runTolvane(clock, boxes, chosen.folder, command.minimized);
}
