// What lies on the converter, measured over a pseudo-terminal: the simulated bench lays instruments
// on and takes them away; the presence watch reports them. Prints the time from an instrument's
// first possible answer to its arrival and from its removal to the report (median and worst), the
// CPU time of the whole process while nobody lies on the converter and while one lies there idle,
// and batches of the alarm switch alone and of switch + clock + settings file: the time from
// answering to Done, its share that is not wire or instrument time, and instruments per minute when
// the next one is laid on as soon as the last is taken away.
//
//   presence_bench [INSTRUMENTS=20] [IDLE_SECONDS=60]

#include "SimBench.h"
#include "SimInstrument.h"
#include "SimPtyEndpoint.h"
#include "app/EventLoopChoice.h"
#include "batch/BatchSession.h"
#include "config/CommandSequenceFile.h"
#include "link/PresenceWatch.h"
#include "link/uclKdif.h"
#include "model/clsInstrument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void printSpread(const char *what, QList<qint64> ms)
{
    if (ms.isEmpty()) {
        std::printf("%s: none\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %lld ms, worst %lld ms (%lld samples)\n", what, ms.at(ms.size() / 2), ms.back(),
                qint64(ms.size()));
}

struct Rig
{
    SimInstrument sim;
    SimPtyEndpoint pty{&sim};
    uclKdif link;
    clsInstrument model;
    QTemporaryDir dir;

    bool open()
    {
        QString error;
        if (!pty.open(&error))
            return false;
        link.setRetry(3);
        link.setTimeout(3);
        link.setInstrument(&model);
        link.setLogDirectory(dir.path());
        link.setSerialComm(true);
        link.setCommDevice(pty.slavePath());
        link.setSettings(QStringLiteral("921600,n,8,1"));
        link.setPortOpen(true);
        link.setStatus(uclKdif::XchgDone);
        return link.PortOpen();
    }
};

void presence(int count, int idleSeconds)
{
    Rig rig;
    if (!rig.open()) {
        std::printf("cannot open the pseudo-terminal\n");
        return;
    }
    rig.sim.setAbsent(true);
    PresenceWatch watch(rig.link);
    watch.start();

    // Idle without an instrument: probes only.
    waitMs(1000);
    double cpu0 = cpuSeconds();
    waitMs(idleSeconds * 1000);
    const double absentCpu = cpuSeconds() - cpu0;

    SimBench bench(&rig.sim);
    bench.setEntries(SimBench::numbered(count));
    bench.setPresentMs(2500);
    bench.setGapMs(1500);
    QElapsedTimer clock;
    clock.start();
    qint64 laid = -1, taken = -1;
    QList<qint64> arrive, leave;
    QObject::connect(&bench, &SimBench::laidOn, [&] { laid = clock.elapsed(); });
    QObject::connect(&bench, &SimBench::takenAway, [&] { taken = clock.elapsed(); });
    // Only the first report after each change counts; a report without one is a false alarm.
    int falseReports = 0;
    QObject::connect(&watch, &PresenceWatch::arrived, [&] {
        if (laid >= 0)
            arrive << clock.elapsed() - laid;
        else
            ++falseReports;
        laid = -1;
    });
    QObject::connect(&watch, &PresenceWatch::left, [&] {
        if (taken >= 0)
            leave << clock.elapsed() - taken;
        else
            ++falseReports;
        taken = -1;
    });
    QEventLoop loop;
    QObject::connect(&bench, &SimBench::finished, &loop, &QEventLoop::quit);
    bench.start();
    loop.exec();

    // Idle with one instrument on the converter: the presence polls.
    rig.sim.device().factoryReset();
    rig.sim.setAbsent(false);
    waitMs(2000);
    cpu0 = cpuSeconds();
    waitMs(idleSeconds * 1000);
    const double presentCpu = cpuSeconds() - cpu0;

    printSpread("new instrument noticed", arrive);
    printSpread("removed instrument noticed", leave);
    std::printf("reports without a change (false alarms): %d\n", falseReports);
    std::printf("CPU while waiting, nobody on the converter: %.3f s in %d s = %.3f %% of a core\n", absentCpu,
                idleSeconds, absentCpu * 100.0 / idleSeconds);
    std::printf("CPU while waiting, one instrument idle on it: %.3f s in %d s = %.3f %% of a core\n",
                presentCpu, idleSeconds, presentCpu * 100.0 / idleSeconds);
}

// Batches against a "technician" who takes each instrument away as soon as it is done and lays the
// next one on at once. Paced at 921600 baud.
void batch(const char *title, BatchPlan plan, int count)
{
    Rig rig;
    if (!rig.open())
        return;
    rig.sim.setBaudRate(921600);
    rig.sim.setAbsent(true);
    PresenceWatch watch(rig.link);
    QList<SimBench::Entry> entries = SimBench::numbered(count);
    int next = 0;
    QElapsedTimer clock;
    qint64 answerFrom = 0;
    QList<qint64> toDone, hostShare;
    auto layOn = [&] {
        rig.sim.device().factoryReset();
        rig.sim.device().setField("IN", SimBench::serialField(entries.at(next++).serial));
        rig.sim.clearExchanges();
        answerFrom = rig.sim.elapsedNs();
        rig.sim.setAbsent(false);
    };
    plan.load();
    BatchSession session(rig.link, watch, plan);
    QObject::connect(&session, &BatchSession::instrumentFinished, [&](const BatchResult &r) {
        // Wire and instrument time: every exchange from its command's arrival to its answer's last
        // byte, plus the command's own bytes on the line.
        qint64 wireNs = 0;
        for (const SimInstrument::Exchange &e : rig.sim.exchanges())
            if (e.answerDoneNs >= 0)
                wireNs +=
                    e.answerDoneNs - e.commandNs + qint64(e.command.size() + 9) * 10 * 1000000000LL / 921600;
        const qint64 totalMs = (rig.sim.elapsedNs() - answerFrom) / 1000000;
        toDone << totalMs;
        hostShare << totalMs - wireNs / 1000000;
        if (r.outcome != BatchOutcome::Done)
            std::printf("  %s\n", qPrintable(r.line()));
        rig.sim.setAbsent(true);
    });
    QObject::connect(&session, &BatchSession::phaseChanged, [&](BatchSession::Phase p) {
        if (p == BatchSession::Phase::WaitingForInstrument && next < count && next > 0)
            layOn();
    });
    plan.count = count;
    QEventLoop loop;
    QObject::connect(&session, &BatchSession::finished, &loop, &QEventLoop::quit);
    clock.start();
    session.start();
    layOn();
    loop.exec();
    const double minutes = double(clock.elapsed()) / 60000.0;
    std::printf("%s: %d instruments, %d done, %.1f instruments per minute\n", title, count,
                session.doneCount(), double(count) / minutes);
    printSpread("  from answering to Done", toDone);
    printSpread("  of which not wire or instrument time", hostShare);
}

} // namespace

int main(int argc, char *argv[])
{
    UseQtEventLoop();
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int idle = argc > 2 ? std::max(1, atoi(argv[2])) : 60;
    presence(count, idle);

    BatchPlan alarm;
    alarm.alarmOn = false;
    alarm.count = count;
    batch("alarm switch alone", alarm, count);

    // The settings file: the simulated instrument's own settings, read and exported, with another
    // logging interval.
    QTemporaryDir dir;
    const QString seq = dir.filePath(QStringLiteral("bench.seq"));
    {
        Rig rig;
        if (!rig.open())
            return 1;
        QElapsedTimer t;
        t.start();
        while (!rig.link.Connected() && t.elapsed() < 10000)
            waitMs(50);
        waitMs(200);
        clsInstrument settings;
        if (!rig.link.GetInstrument(&settings))
            return 1;
        settings.setIntervals(static_cast<qint16>(settings.Intervals() == 10 ? 20 : 10));
        QString error;
        if (!CommandSequenceFile::write(seq, settings, &error)) {
            std::printf("%s\n", qPrintable(error));
            return 1;
        }
    }
    BatchPlan full;
    full.alarmOn = false;
    full.setClock = true;
    full.settingsFile = seq;
    full.count = count;
    batch("switch + clock + settings file", full, count);
    return 0;
}
