// CPU and memory of the open calibration window with the live-reading poll and the plot running,
// against an idle instrument (tq5000-sim on a pseudo-terminal, so the instrument's own work is not
// counted). Offscreen, real time (no time scale).
//
//   calib_bench [SECONDS]          measuring window, default 60
//   calib_bench --screenshot FILE  saves the window as a PNG after 30 s of readings instead
//
// Prints the process's CPU time over the window as a share of one core, for the link alone (no
// window, no poll) and for the open window, and the resident set at the start and end of the
// window and its peak.
#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "link/uclKdif.h"
#include "model/clsInstrument.h"
#include "ui/dialogs/LiveReadingPlot.h"
#include "ui/dialogs/frmCalibration.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    return -1;
}

// Share of one core used while the event loop runs for `seconds`.
double cpuShare(int seconds)
{
    QElapsedTimer wall;
    const double cpu0 = cpuSeconds();
    wall.start();
    QTest::qWait(seconds * 1000);
    return (cpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9) * 100.0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool screenshot = argc > 2 && qstrcmp(argv[1], "--screenshot") == 0;
    const int seconds = argc > 1 && !screenshot ? qMax(5, atoi(argv[1])) : 60;
    QTemporaryDir tmp;
    StartDirectory = tmp.path();
    // The main window's graph colours (0x00BBGGRR) for channels 1 to 4.
    Config.GraphColor = {0x00FFFF, 0xFF8000, 0x404080, 0x0000FF, 0};

    QProcess sim;
    sim.start(QStringLiteral(TQ_SIM_PATH), {QStringLiteral("--pty")});
    if (!sim.waitForStarted() || !sim.waitForReadyRead(10000)) {
        std::fprintf(stderr, "tq5000-sim did not start\n");
        return 1;
    }
    const QString device = QString::fromLatin1(sim.readLine()).trimmed();

    clsInstrument model;
    uclKdif link;
    link.setLogDirectory(tmp.path());
    link.setRetry(3);
    link.setTimeout(3);
    link.setInstrument(&model);
    link.setCommDevice(device);
    link.setSettings(QStringLiteral("921600,n,8,1"));
    link.setPortOpen(true);
    if (!QTest::qWaitFor([&] { return link.Connected() && link.Status() == uclKdif::XchgDone; }, 20000) ||
        !link.GetInstrument(&model)) {
        std::fprintf(stderr, "no connection to %s\n", qPrintable(device));
        return 1;
    }
    model.setCommFlags(-1);

    if (!screenshot)
        std::printf("link idle, no window: CPU %.2f %% of one core over %d s\n", cpuShare(seconds), seconds);

    std::array<float, 5> readings{};
    frmCalibration::Host host;
    host.link = &link;
    host.settings = &model;
    host.readings = &readings;
    host.addInfo = [](const QString &, const QColor &) {};
    auto *dialog = new frmCalibration(host);
    QObject::connect(&link, &uclKdif::Densty, dialog, [&](float a, float b, float c, float d, float e) {
        readings = {a, b, c, d, e};
        dialog->Refresh_InstMoment();
    });
    dialog->show();
    // The first activation and the first readings are not part of the steady state.
    if (!QTest::qWaitFor([&] { return link.RunDensty(); }, 10000)) {
        std::fprintf(stderr, "the live readings did not start\n");
        return 1;
    }
    if (screenshot) {
        QTest::qWait(30000);
        const bool saved = dialog->grab().save(QString::fromLocal8Bit(argv[2]));
        delete dialog;
        sim.terminate();
        sim.waitForFinished(5000);
        return saved ? 0 : 1;
    }
    QTest::qWait(5000);
    const long rssStart = statusKb("VmRSS:");
    const double share = cpuShare(seconds);
    const long rssEnd = statusKb("VmRSS:");
    std::printf("calibration window open, poll and plot running: CPU %.2f %% of one core over %d s\n", share,
                seconds);
    std::printf("  points on channel 2's line: %lld\n",
                static_cast<long long>(dialog->plot()->points(1).size()));
    std::printf("  VmRSS start %ld kB, end %ld kB (growth %ld kB); VmHWM %ld kB\n", rssStart, rssEnd,
                rssEnd - rssStart, statusKb("VmHWM:"));
    dialog->close();
    delete dialog;
    sim.terminate();
    sim.waitForFinished(5000);
    return 0;
}
