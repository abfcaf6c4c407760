#pragma once

#include "appfolder.h"
#include "failingdisk.h"
#include "fakeclock.h"
#include "recordingmessageboxes.h"
#include "testdata.h"

#include "app/faces/desktopnotices.h"
#include "app/faces/frmtolvane.h"
#include "metering/callsession.h"
#include "metering/startupreport.h"

#include <memory>

// A main window on a fake clock in a temporary application folder, with
// the faces the program attaches to its session, the way the program would
// start there (the folder unclaimed). Wednesday 9 December 2026, 10:00:00
// unless the test says otherwise.
struct MainWindowFixture
{
    AppFolder folder;
    FakeClock clock;
    FailingDisk disk; // the session's files are written to it
    RecordingMessageBoxes boxes;
    std::unique_ptr<CallSession> session;
    std::unique_ptr<DesktopNotices> notices;
    std::unique_ptr<frmTolvane> window;

    explicit MainWindowFixture(const QByteArray &rates = UsualRates)
    {
        if (!rates.isNull())
            folder.write(QStringLiteral("PhoneRates.Txt"), rates);
    }

    // Makes the session and its window and runs the start, as the program
    // does, without showing the window.
    frmTolvane &open()
    {
        window.reset();
        notices.reset();
        session = std::make_unique<CallSession>(clock, folder.dir(), disk);
        const StartUpReport report = StartUpReport::begin(*session);
        notices = std::make_unique<DesktopNotices>(*session);
        window = std::make_unique<frmTolvane>(*session, boxes);
        QObject::connect(notices.get(), &DesktopNotices::unanswered, window.get(),
                         [w = window.get()](const QString &, const QString &text) { w->noticeUnanswered(text); });
        session->watchConnection();
        window->startUp(report, false);
        boxes.settle(); // the start's boxes answered, as a user would
        return *window;
    }

    // Ticks as the timer would at every second from now for `seconds` seconds.
    void run(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1);
            session->tick();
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

    void start() { session->start(); }
};
