#include "foundations/clock.h"
#include "foundations/messageboxes.h"
#include "foundations/ui.h"
#include "metering/frmtolvane.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Gui::setUpApplication();

    SystemClock clock;
    QtMessageBoxes boxes;
    // The program keeps its two files beside itself, wherever it was started from.
    frmTolvane window(clock, boxes, QDir(QCoreApplication::applicationDirPath()));
    if (window.hasEnded())
        return 0;
    QObject::connect(&window, &frmTolvane::ended, &app, &QCoreApplication::quit);
    window.showAtStartup();
    return app.exec();
}
