#pragma once

#include "appfolder.h"
#include "fakeclock.h"
#include "recordingmessageboxes.h"
#include "testdata.h"

#include "app/faces/frmtolvane.h"

#include <memory>

// A main window on a fake clock in a temporary application folder, the way
// the program would start there. Wednesday 9 December 2026, 10:00:00 unless
// the test says otherwise.
struct MainWindowFixture
{
    AppFolder folder;
    FakeClock clock;
    RecordingMessageBoxes boxes;
    std::unique_ptr<frmTolvane> window;

    explicit MainWindowFixture(const QByteArray &rates = UsualRates)
    {
        if (!rates.isNull())
            folder.write(QStringLiteral("PhoneRates.Txt"), rates);
    }

    // Makes the window and runs its start, as the program does, without
    // showing it.
    frmTolvane &open()
    {
        window = std::make_unique<frmTolvane>(clock, boxes, folder.dir());
        window->startUp(false);
        return *window;
    }

    // Ticks as the timer would at every second from now for `seconds` seconds.
    void run(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1);
            window->session().tick();
        }
    }

    // Opens the window with the clock at this local date and time and
    // starts a call there.
    frmTolvane &startCall(QDate date, int hours, int minutes, int seconds)
    {
        clock.set(date, hours, minutes, seconds);
        open();
        start();
        return *window;
    }

    void start() { window->session().start(); }
};
