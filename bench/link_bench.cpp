// Link benchmarks: the host's CPU while it waits on a silent instrument, and the rate and host
// cost of plain "AF,R," exchanges, in-process and over a pseudo-terminal.
//
//   link_bench [EXCHANGES]     (default 2000)
//
// The pseudo-terminal runs put the simulator in its own process, so the CPU figures printed for
// them are the program's alone (frame building, cutting, decoding, the serial log line).

#include "SimInstrument.h"
#include "SimTransport.h"
#include "app/TimeSource.h"
#include "link/uclKdif.h"
#include "model/clsInstrument.h"
#include "protocol/Frame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

// Returns this process's user plus system CPU time from getrusage, in seconds. For example, user 1
// s 250000 us and system 0 s 500000 us give 1.75.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One host link with its own model and temporary log directory, plus an optional simulator child
// process. Members are destroyed in reverse order, so the link goes before the directory it was
// given for its log.
struct Rig
{
    QTemporaryDir dir;
    clsInstrument model;
    uclKdif link;
    QProcess sim;

    Rig()
    {
        // These are the repeat and time-out values that silentWait's printed line reports.
        link.setRetry(3);
        link.setTimeout(3);
        link.setInstrument(&model);
        link.setLogDirectory(dir.path());
    }
    ~Rig()
    {
        // The link's timer and port are shut down first; only then is a still-running simulator
        // terminated, with up to 5 s to exit.
        link.setTimerEnabled(false);
        link.setPortOpen(false);
        if (sim.state() != QProcess::NotRunning) {
            sim.terminate();
            sim.waitForFinished(5000);
        }
    }

    bool openInProcess()
    {
        link.setTransport(std::make_unique<SimTransport>());
        return openAndConnect();
    }

    // The simulator started with --pty writes its device path as its first output line. That line
    // is read here and used as the serial device, and any extra simArgs follow --pty.
    bool openPty(const QStringList &simArgs = {})
    {
        sim.start(QStringLiteral(TQ_SIM_PATH), QStringList{QStringLiteral("--pty")} + simArgs);
        if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000))
            return false;
        const QString device = QString::fromLatin1(sim.readLine()).trimmed();
        link.setSerialComm(true);
        link.setCommDevice(device);
        link.setRTSEnable(true);
        link.setDTREnable(true);
        link.setHandshaking(2);
        link.setSettings(QStringLiteral("921600,n,8,1"));
        return openAndConnect();
    }

    // Fails at once if the port does not open. Otherwise it marks the link idle and runs a local
    // event loop until a StatusChanged shows it connected and XchgDone, or until 10 s pass. The
    // result is Connected() at that moment.
    bool openAndConnect()
    {
        link.setPortOpen(true);
        if (!link.PortOpen())
            return false;
        link.setStatus(uclKdif::XchgDone);
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        QObject::connect(&link, &uclKdif::StatusChanged, &loop, [&] {
            if (link.Connected() && link.Status() == uclKdif::XchgDone)
                loop.quit();
        });
        loop.exec();
        return link.Connected();
    }

    bool exchange(const QString &text)
    {
        // The status is set before sending so that waitWhile blocks until the link leaves
        // XchgWaitRead. Only an end in XchgDone counts as answered.
        link.setStatus(uclKdif::XchgWaitRead);
        link.DataSend(Frame::build(text), true);
        link.waitWhile(uclKdif::XchgWaitRead);
        return link.Status() == uclKdif::XchgDone;
    }
};

// Both rates divide by count, not by ok, so failed exchanges still count. For example, 2000
// exchanges in 0.5 s wall and 0.2 s CPU print 4000 exchanges/s and 100.0 us per exchange.
void exchanges(const char *name, Rig &rig, int count)
{
    QElapsedTimer wall;
    const double cpu0 = cpuSeconds();
    wall.start();
    int ok = 0;
    for (int i = 0; i < count; ++i)
        ok += rig.exchange(QStringLiteral("AF,R,")) ? 1 : 0;
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    std::printf("%-28s %d/%d exchanges in %.3f s: %.0f exchanges/s, host CPU %.1f us per exchange\n", name,
                ok, count, seconds, count / seconds, cpu / count * 1e6);
}

void silentWait()
{
    // The printed CPU share shows how much of the wall time the host spends busy while it waits.
    Rig quiet;
    // Connected first; then the simulator stops answering "AF,R," and the exchange waits out its
    // time-out and three repeats.
    if (!quiet.openPty({QStringLiteral("--silence"), QStringLiteral("AF,R:always")})) {
        std::printf("silent wait: could not start the simulator\n");
        return;
    }
    QElapsedTimer wall;
    const double cpu0 = cpuSeconds();
    wall.start();
    const bool done = quiet.exchange(QStringLiteral("AF,R,"));
    const double seconds = wall.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    std::printf("silent wait (Retry 3, Timeout 3 s): %s after %.2f s wall, CPU %.4f s = %.3f %% of wall\n",
                done ? "answered?!" : "failed as expected", seconds, cpu, 100.0 * cpu / seconds);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A non-numeric or non-positive argument makes atoi's value fall back to 1 through std::max.
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    TimeSource::setScale(1.0);

    {
        // Each rig lives in its own block, so its port closes and its simulator stops before the
        // next measurement starts.
        Rig rig;
        if (rig.openInProcess())
            exchanges("in-process (host + sim)", rig, count);
        else
            std::printf("in-process: no connection\n");
    }
    {
        Rig rig;
        if (rig.openPty())
            exchanges("pseudo-terminal (host only)", rig, count);
        else
            std::printf("pseudo-terminal: no connection\n");
    }
    silentWait();
    return 0;
}
