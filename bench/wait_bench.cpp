// The main window waiting for an instrument, in process against the built-in simulated instrument
// (offscreen, the real 100 ms tick unless a scale is given):
//   - CPU time of the whole process while the window waits for an instrument that never answers,
//     measured over SECONDS of real time and extrapolated to 10 minutes;
//   - time from the instrument starting to answer (at a random moment of the probing cycle) to
//     "ON"/"OFF" shown, over RUNS runs (median, spread).
//
//   wait_bench [SECONDS [RUNS [SCALE]]]     defaults: 60 s, 10 runs, scale 1
#include "SimInstrument.h"
#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "app/TimeSource.h"
#include "config/DefaultSettings.h"
#include "link/uclKdif.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A main window in demo mode whose instrument does not answer the model query yet.
std::unique_ptr<frmMain> silentWindow(const QString &dir)
{
    ResetAppGlobals();
    ResetAppConfig();
    StartDirectory = dir;
    AppStartOptions.simulate = true;
    auto w = std::make_unique<frmMain>();
    w->simulator()->injectFault(SimFault::Silence, "RC", -1);
    w->show();
    return w;
}

QLineEdit *stateBox(const frmMain &w)
{
    return w.findChild<QLineEdit *>(QStringLiteral("txtONOFF"));
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int seconds = args.size() > 1 ? args.at(1).toInt() : 60;
    const int runs = args.size() > 2 ? args.at(2).toInt() : 10;
    const double scale = args.size() > 3 ? args.at(3).toDouble() : 1.0;
    if (seconds < 1 || runs < 1 || scale <= 0) {
        std::fprintf(stderr, "usage: wait_bench [SECONDS [RUNS [SCALE]]]\n");
        return 2;
    }
    TimeSource::setScale(scale);
    QTemporaryDir tmp;

    {
        auto w = silentWindow(tmp.path());
        QTest::qWait(1000); // start-up work is not part of the wait
        const double cpu0 = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(seconds * 1000);
        const double cpu = cpuSeconds() - cpu0;
        const double wall = clock.nsecsElapsed() / 1e9;
        const double probes = w->simulator()->exchanges().size();
        std::printf(
            "waiting, never answered: wall %.1f s (time scale %.3g), CPU %.3f s = %.2f %% of one core, "
            "%.0f probes; extrapolated to 10 min of real time: CPU %.2f s\n",
            wall, scale, cpu, 100.0 * cpu / wall, probes, cpu / wall * 600.0 * (scale < 1 ? scale : 1.0));
        if (w->link()->Connected())
            std::printf("unexpected: connected\n");
    }

    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        auto w = silentWindow(tmp.path());
        // The instrument appears anywhere in the first rounds and rests of probing.
        const int appearMs = 500 + int(QRandomGenerator::global()->bounded(8000));
        QTest::qWait(TimeSource::interval(appearMs));
        QElapsedTimer clock;
        clock.start();
        w->simulator()->clearFaults();
        if (!QTest::qWaitFor([&w] { return !stateBox(*w)->text().isEmpty(); }, 30000)) {
            std::fprintf(stderr, "run %d: never connected\n", i + 1);
            return 1;
        }
        times.append(clock.nsecsElapsed() / 1e6 / scale);
    }
    std::sort(times.begin(), times.end());
    const double median = times.size() % 2 ? times[times.size() / 2]
                                           : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    std::printf("instrument appears -> \"ON\"/\"OFF\" shown: median %.0f ms, min %.0f ms, max %.0f ms "
                "(%d runs, in real-time ms)\n",
                median, times.first(), times.last(), int(times.size()));
    return 0;
}
