// A full read (GetInstrument, 183 exchanges) against the simulated instrument, at time scale 1:
//   1. in-process (SimTransport): wall time and CPU time of this process (link and simulator);
//   2. over a pseudo-terminal to a tq5000-sim process: wall time and this process's CPU time;
//   3. the same with the simulator pacing its answers at 921600 baud. From the simulator's
//      statistics: L = the line time of every request and answer byte (10 bits a byte), H = the
//      program's share (from an answer's last byte handed to the line to the next command fully
//      arrived), and (L + H) / L, how much longer the read takes than the line alone would need.
//
//   read_bench [RUNS]     RUNS of steps 1 and 2 (default 5); the medians are printed.
//   read_bench --ignore-optional
//                         in-process, an instrument that never answers "AS,R", "AW,R" and "SJ,R"
//                         (time-out 3 s): the first and the second read of one connection, against
//                         the same reads of an instrument that answers everything.
#include "link/uclKdif.h"
#include "model/clsInstrument.h"

#include "SimFault.h"
#include "SimInstrument.h"
#include "SimStats.h"
#include "SimTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int Baud = 921600;
constexpr int FrameOverhead = 9; // STX, address 4, ETX, checksum 2, EOT

struct Figures
{
    double wallMs = 0;
    double cpuMs = 0;
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

bool connectLink(uclKdif &link)
{
    QSignalSpy connected(&link, &uclKdif::OnConnect);
    link.setPortOpen(true);
    link.setStatus(uclKdif::XchgDone);
    if (!link.PortOpen() || !connected.wait(15000))
        return false;
    link.waitWhile(uclKdif::XchgWaitRead);
    return link.Status() == uclKdif::XchgDone;
}

bool timedRead(uclKdif &link, clsInstrument &model, Figures *f)
{
    QElapsedTimer wall;
    const std::clock_t cpu = std::clock();
    wall.start();
    const bool ok = link.GetInstrument(&model);
    f->wallMs = wall.nsecsElapsed() / 1e6;
    f->cpuMs = double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC;
    return ok;
}

// The link as a technician's program sets it up (3 tries, 3 s), talking to `sim` in-process.
void linkInProcess(uclKdif &link, clsInstrument &model, SimInstrument &sim, const QString &logDir)
{
    link.setLogDirectory(logDir);
    link.setRetry(3);
    link.setTimeout(3);
    link.setInstrument(&model);
    link.setTransport(std::make_unique<SimTransport>(&sim));
}

bool inProcess(const QString &logDir, Figures *f)
{
    SimInstrument sim;
    clsInstrument model;
    uclKdif link;
    linkInProcess(link, model, sim, logDir);
    return connectLink(link) && timedRead(link, model, f);
}

// Starts tq5000-sim on a pseudo-terminal; its first output line is the device.
bool startSimulator(QProcess &sim, const QStringList &options, QString *device)
{
    sim.start(QStringLiteral(TQ_SIM_EXE), QStringList{QStringLiteral("--pty")} + options);
    if (!sim.waitForStarted(5000))
        return false;
    while (!sim.canReadLine()) {
        if (!sim.waitForReadyRead(5000))
            return false;
    }
    *device = QString::fromLatin1(sim.readLine()).trimmed();
    return true;
}

bool overPty(const QString &logDir, const QStringList &simOptions, Figures *f)
{
    QProcess sim;
    QString device;
    if (!startSimulator(sim, simOptions, &device)) {
        std::fprintf(stderr, "tq5000-sim did not start: %s\n", qPrintable(sim.errorString()));
        return false;
    }
    bool ok = false;
    {
        clsInstrument model;
        uclKdif link;
        link.setLogDirectory(logDir);
        link.setRetry(3);
        link.setTimeout(3);
        link.setInstrument(&model);
        link.setSerialComm(true);
        link.setCommDevice(device);
        link.setSettings(QStringLiteral("921600,n,8,1"));
        ok = connectLink(link) && timedRead(link, model, f);
        link.setPortOpen(false);
    }
    sim.terminate(); // SIGTERM: the simulator writes its statistics and ends
    sim.waitForFinished(5000);
    return ok;
}

// Two reads on one connection to an instrument that, when `ignoring`, stays silent to the optional
// reads; their wall times in `first` and `second`.
bool optionalReads(const QString &logDir, bool ignoring, double *first, double *second)
{
    SimInstrument sim;
    if (ignoring)
        for (const char *code : {"AS,R", "AW,R", "SJ,R"})
            sim.injectFault(SimFault::Silence, code, -1);
    clsInstrument model;
    uclKdif link;
    linkInProcess(link, model, sim, logDir);
    Figures f;
    if (!connectLink(link) || !timedRead(link, model, &f))
        return false;
    *first = f.wallMs;
    if (!timedRead(link, model, &f))
        return false;
    *second = f.wallMs;
    return true;
}

int ignoringOptional(const QString &logDir)
{
    double answeredFirst = 0, answeredSecond = 0, ignoredFirst = 0, ignoredSecond = 0;
    if (!optionalReads(logDir, false, &answeredFirst, &answeredSecond) ||
        !optionalReads(logDir, true, &ignoredFirst, &ignoredSecond)) {
        std::fprintf(stderr, "read failed\n");
        return 1;
    }
    std::printf("full read, time-out 3 s, in-process\n");
    std::printf("  answers every read:        first %.1f ms, second %.1f ms\n", answeredFirst,
                answeredSecond);
    std::printf("  ignores AS,R AW,R SJ,R:    first %.1f ms, second %.1f ms\n", ignoredFirst, ignoredSecond);
    std::printf("  cost of ignoring:          first %.1f ms, second %.1f ms\n", ignoredFirst - answeredFirst,
                ignoredSecond - answeredSecond);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QLatin1String(argv[1]) == QLatin1String("--ignore-optional")) {
        QTemporaryDir tmp;
        return ignoringOptional(tmp.path());
    }
    bool ok = true;
    const int runs = argc > 1 ? QString::fromLatin1(argv[1]).toInt(&ok) : 5;
    if (!ok || runs < 1) {
        std::fprintf(stderr, "usage: read_bench [RUNS | --ignore-optional]\n");
        return 2;
    }
    QTemporaryDir tmp;

    QList<double> wall, cpu, ptyWall, ptyCpu;
    for (int i = 0; i < runs; ++i) {
        Figures f;
        if (!inProcess(tmp.path(), &f)) {
            std::fprintf(stderr, "in-process read failed\n");
            return 1;
        }
        wall << f.wallMs;
        cpu << f.cpuMs;
        if (!overPty(tmp.path(), {}, &f)) {
            std::fprintf(stderr, "read over a pseudo-terminal failed\n");
            return 1;
        }
        ptyWall << f.wallMs;
        ptyCpu << f.cpuMs;
    }
    std::printf("full read, 183 exchanges, median of %d runs\n", runs);
    std::printf("  in-process (link + simulator): wall %.1f ms, CPU %.1f ms\n", median(wall), median(cpu));
    std::printf("  pseudo-terminal, unpaced:      wall %.1f ms, CPU of the program %.1f ms\n",
                median(ptyWall), median(ptyCpu));

    const QString stats = tmp.filePath(QStringLiteral("stats.csv"));
    Figures paced;
    if (!overPty(tmp.path(),
                 {QStringLiteral("--baud"), QString::number(Baud), QStringLiteral("--stats"), stats},
                 &paced)) {
        std::fprintf(stderr, "paced read failed\n");
        return 1;
    }
    QList<StatsRow> rows = ReadSimStats(stats);
    qsizetype first = 0;
    while (first < rows.size() && rows.at(first).command != QLatin1String("VP,R,"))
        ++first;
    if (rows.size() - first != 183) {
        std::fprintf(stderr, "expected 183 exchanges in %s, found %lld\n", qPrintable(stats),
                     static_cast<long long>(rows.size() - first));
        return 1;
    }
    rows = rows.mid(first);
    double lineNs = 0;
    for (const StatsRow &r : rows)
        lineNs += (r.command.size() + FrameOverhead + r.answerBytes) * 10.0 / Baud * 1e9;
    const double hostNs = HostReactionNs(rows);
    std::printf("  pseudo-terminal at %d baud:  wall %.1f ms, CPU of the program %.1f ms\n", Baud,
                paced.wallMs, paced.cpuMs);
    std::printf("    L (line time) %.1f ms, H (program's share) %.1f ms, (L + H) / L = %.2f\n", lineNs / 1e6,
                hostNs / 1e6, (lineNs + hostNs) / lineNs);
    return 0;
}
