// A call metered in the real main window with the real clock and timers.
//   bench_meter cpu SECONDS [hidden]
//       CPU time the process uses while metering, per minute of call; with
//       "hidden" the main window is hidden, as while another window is open
//   bench_meter timers TICKS MINUTE_MS
//       lateness of every tick against the time it was due, with the minute
//       (and so the tick, a sixtieth of it) shortened as given, so that an
//       hour's worth of ticks takes minutes
//   bench_meter wakes SECONDS MINUTE_MS shown|minimized|hidden [idle|waiting]
//       how often the timer fires and how often the process sleeps and wakes
//       (voluntary context switches) while a call is metered (or, with
//       "idle", none is; with "waiting", none is and the meter waits for a
//       connection's interface to come up) with the window in that state;
//       the minute shortened as given, so that ten minutes of a call take SECONDS
#include "benchsupport.h"

#include "app/faces/frmtolvane.h"
#include "foundations/clock.h"
#include "foundations/ui.h"
#include "metering/startupreport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Lateness
{
    std::vector<double> late; // ms after the tick was due
    void report(const char *name, double interval) const
    {
        if (late.empty())
            return;
        // Drift: how the lateness of the last tenth compares with the first tenth.
        const size_t tenth = std::max<size_t>(1, late.size() / 10);
        const std::vector<double> first(late.begin(), late.begin() + tenth), last(late.end() - tenth, late.end());
        std::printf("%s (every %.0f ms, %zu ticks): lateness median %.3f ms, 99th percentile %.3f ms, worst %.3f ms; "
                    "drift %.3f ms from the first tenth to the last\n",
                    name, interval, late.size(), percentile(late, 0.5), percentile(late, 0.99), percentile(late, 1.0),
                    percentile(last, 0.5) - percentile(first, 0.5));
    }
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_XCB_NO_MITSHM", "1"); // as main() does
    QApplication app(argc, argv);
    Gui::setUpApplication();
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("cpu");
    if (mode == "rate") {
        // The rate in force, looked up at every charged minute and each second
        // the idle window is in sight: a year of minutes, without and with a
        // region's bank holidays.
        CallMeter meter;
        meter.setRates(
            {Money::fromTenThousandths(400), Money::fromTenThousandths(200), Money::fromTenThousandths(100)});
        const QDateTime first(QDate(2026, 1, 1), QTime(0, 0));
        constexpr int minutes = 365 * 24 * 60;
        for (Holidays::Region region : {Holidays::Region::None, Holidays::Region::EnglandAndWales}) {
            meter.setHolidays(Holidays(region, {QDate(2026, 6, 4)}));
            qint64 sum = 0;
            QElapsedTimer timer;
            timer.start();
            for (int minute = 0; minute < minutes; ++minute)
                sum += meter.rateAt(first.addSecs(minute * 60LL)).tenThousandths();
            std::printf("%s: %.2f \u00b5s per rate looked up (a year of minutes charged %lld)\n",
                        qPrintable(Holidays::key(region)), timer.nsecsElapsed() / 1e3 / minutes, sum);
        }
        return 0;
    }
    QTemporaryDir dir;
    writeRatesFile(dir.path());
    const bool waiting = argc > 5 && QByteArray(argv[5]) == "waiting";
    if (waiting) {
        QFile settings(QDir(dir.path()).filePath(QStringLiteral("Tolvane.ini")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[Connection]\nInterface=tolvane-none\n");
    }
    SystemClock clock;
    SilentBoxes boxes;
    CallSession session(clock, QDir(dir.path()));
    frmTolvane window(session, boxes);
    window.startUp(StartUpReport::begin(session));
    QElapsedTimer since;

    if (mode == "cpu") {
        const int seconds = argc > 2 ? atoi(argv[2]) : 60;
        if (argc > 3 && QByteArray(argv[3]) == "hidden")
            window.hide();
        QTimer::singleShot(500, &app, [&] {
            const double before = cpuMs();
            since.start();
            window.session().start();
            QTimer::singleShot(seconds * 1000 + 200, Qt::PreciseTimer, &app, [&, before] {
                const double used = cpuMs() - before;
                std::printf("metering for %d s used %.1f ms of CPU: %.1f ms per minute of call (cost %s)\n", seconds,
                            used, used * 60.0 / seconds, qPrintable(window.lblCosts->text()));
                app.quit();
            });
        });
        return app.exec();
    }

    if (mode == "wakes") {
        const int seconds = argc > 2 ? atoi(argv[2]) : 60;
        const int minuteMs = argc > 3 ? atoi(argv[3]) : 60000;
        const QByteArray state = argc > 4 ? QByteArray(argv[4]) : QByteArray("minimized");
        const bool idle = argc > 5 && (QByteArray(argv[5]) == "idle" || waiting);
        window.session().setMinuteLength(minuteMs);
        if (state == "hidden")
            window.hide();
        else if (state == "minimized")
            window.setWindowState(Qt::WindowMinimized);
        int fired = 0;
        QObject::connect(window.session().findChild<QTimer *>(QStringLiteral("timSecond")), &QTimer::timeout, &app,
                         [&] { ++fired; });
        auto switches = [] {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            return usage.ru_nvcsw;
        };
        QTimer::singleShot(500, &app, [&] {
            fired = 0;
            const long before = switches();
            if (!idle)
                window.session().start();
            QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &app, [&, before] {
                const double minutes = seconds * 1000.0 / minuteMs;
                std::printf("%s, %s, %.1f minutes of call time (a minute of %d ms): the timer fired %d times, "
                            "%ld voluntary context switches; minutes charged %d\n",
                            state.constData(),
                            waiting ? "waiting for a connection"
                            : idle  ? "idle"
                                    : "metering",
                            minutes, minuteMs, fired, switches() - before, window.session().meter().minutesCharged());
                app.quit();
            });
        });
        return app.exec();
    }

    const int ticks = argc > 2 ? atoi(argv[2]) : 3600;
    const int minuteMs = argc > 3 ? atoi(argv[3]) : 60000;
    window.session().setMinuteLength(minuteMs);
    const double tickMs = minuteMs / 60.0;
    Lateness late;
    qint64 tickCount = 0;
    QObject::connect(window.session().findChild<QTimer *>(QStringLiteral("timSecond")), &QTimer::timeout, &app, [&] {
        ++tickCount;
        late.late.push_back(since.nsecsElapsed() / 1e6 - double(tickCount) * tickMs);
        if (tickCount >= ticks)
            app.quit();
    });
    QTimer::singleShot(500, &app, [&] {
        tickCount = 0; // the idle clock's ticks before the call do not count
        since.start();
        window.session().start();
    });
    app.exec();
    late.report("tick", tickMs);
    return 0;
}
