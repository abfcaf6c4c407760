// Start-up to the main window shown and idle, and the peak memory by then:
//   bench_startup tolvane    the program's own start-up in a folder with a rates file
//   bench_startup bare       a bare Qt main window with a menu bar, the same size
// Both link the same libraries, so loading them costs the same.
#include "benchsupport.h"

#include "app/faces/frmtolvane.h"
#include "app/start/meterstart.h"
#include "foundations/clock.h"
#include "foundations/ui.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>

int main(int argc, char *argv[])
{
    QElapsedTimer timer;
    timer.start();
    const bool bare = argc > 1 && QByteArray(argv[1]) == "bare";
    if (!bare)
        qputenv("QT_XCB_NO_MITSHM", "1"); // as main() does
    QApplication app(argc, argv);

    QTemporaryDir dir;
    writeRatesFile(dir.path());
    SystemClock clock;
    SilentBoxes boxes;
    std::unique_ptr<MeterStart> start;
    std::unique_ptr<QMainWindow> window;
    if (bare) {
        window = std::make_unique<QMainWindow>();
        window->setWindowTitle(QStringLiteral("Tolvane"));
        for (const char *menu : {"&File", "&Options", "&Help"})
            window->menuBar()->addMenu(QString::fromLatin1(menu))->addAction(QStringLiteral("Item"));
        auto *client = new QWidget;
        client->setFixedSize(363, 234);
        window->setCentralWidget(client);
        window->show();
    } else {
        Gui::setUpApplication();
        // As the program starts: it claims its folder first.
        start = std::make_unique<MeterStart>(clock, QDir(dir.path()));
        start->claim(SingleInstance::Asking::ToComeForward);
        const StartUpReport report = start->begin();
        auto *main = new frmTolvane(start->session(), boxes);
        window.reset(main);
        main->startUp(report);
    }
    // Idle: the window is on screen and the event loop has nothing left to do.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &app, [&] {
        if (window->windowHandle() && window->windowHandle()->isExposed() && !window->isHidden())
            app.quit();
    });
    app.exec();
    std::printf("%s %.2f ms %ld KiB\n", bare ? "bare" : "tolvane", timer.nsecsElapsed() / 1e6, peakKiB());
    return 0;
}
