// Soak: a long run of exchanges over a pseudo-terminal to the simulated instrument (unpaced),
// reporting this process's resident memory before and after (growth must stay under 1 MiB) and
// its CPU time per exchange. The exchanges are identity reads (GetRomNo, five commands each), with
// the serial log written as in normal use.
//
//   soak_bench [EXCHANGES]     default 100000
#include "app/EventLoopChoice.h"
#include "link/SerialTransport.h"
#include "link/uclKdif.h"
#include "model/clsInstrument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

// Each GetRomNo call counts as five exchanges, so the loop below stops at the first multiple of
// five at or above the wanted count. For example, 100000 wanted gives 20000 reads, and 7 wanted
// gives 2 reads reported as 10 exchanges.
constexpr int ExchangesPerRead = 5;
// These reads run before the first memory and CPU samples, so whatever they allocate lies outside
// the measured span.
constexpr int WarmUpReads = 200;
constexpr qint64 AllowedGrowthKiB = 1024;

// Resident set size in KiB, from /proc/self/status.
qint64 residentKiB()
{
    // Returns -1 when the file cannot be opened or has no VmRSS line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line reads like "VmRSS:    1234 kB": the label's six characters are dropped, and the
    // first space-separated field, the number before the unit, is taken.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // User and system time are summed, each as seconds plus microseconds. For example, 1 s 500000
    // us user and 0 s 250000 us system give 1.75.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    UseQtEventLoop(); // the loop the program runs on
    QCoreApplication app(argc, argv);
    const qint64 wanted = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 100000;

    QTemporaryDir dir;
    QProcess sim;
    sim.start(QStringLiteral(TQ_SIM_PATH), {QStringLiteral("--pty")});
    // The simulator prints its pseudo-terminal device as its first output line; this waits for
    // both the process start and that line.
    if (!sim.waitForStarted(5000) || !QTest::qWaitFor([&] { return sim.canReadLine(); }, 5000)) {
        std::fprintf(stderr, "the simulated instrument did not start\n");
        return 1;
    }
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();

    clsInstrument model;
    auto link = std::make_unique<uclKdif>();
    link->setLogDirectory(dir.path());
    link->setRetry(3);
    link->setTimeout(3);
    link->setInstrument(&model);
    auto serial = std::make_unique<SerialTransport>();
    serial->setDeviceName(device);
    link->setTransport(std::move(serial));
    link->setPortOpen(true);
    link->setStatus(uclKdif::XchgDone);
    // The link counts as ready only when it is connected and its status is back at XchgDone.
    if (!QTest::qWaitFor([&] { return link->Connected() && link->Status() == uclKdif::XchgDone; }, 10000)) {
        std::fprintf(stderr, "the simulated instrument did not connect\n");
        return 1;
    }

    qint64 failures = 0;
    // A failed warm-up read also counts toward the failures that set the exit code.
    for (int i = 0; i < WarmUpReads; ++i)
        failures += link->GetRomNo(&model) ? 0 : 1;
    const qint64 rssStart = residentKiB();
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    qint64 exchanges = 0;
    while (exchanges < wanted) {
        failures += link->GetRomNo(&model) ? 0 : 1;
        exchanges += ExchangesPerRead;
    }
    const double cpu = cpuSeconds() - cpuStart;
    const double wallS = wall.nsecsElapsed() / 1e9;
    // Resident memory is sampled before the link is destroyed, so the link's own buffers still
    // count toward the growth.
    const qint64 rssEnd = residentKiB();
    link.reset();
    sim.terminate();
    sim.waitForFinished(5000);

    const qint64 growth = rssEnd - rssStart;
    std::printf("soak: %lld exchanges, %lld failed reads\n", static_cast<long long>(exchanges),
                static_cast<long long>(failures));
    std::printf("  resident memory: start %lld KiB, end %lld KiB, growth %lld KiB (limit %lld)\n",
                static_cast<long long>(rssStart), static_cast<long long>(rssEnd),
                static_cast<long long>(growth), static_cast<long long>(AllowedGrowthKiB));
    std::printf("  host CPU %.1f us per exchange, wall %.1f us per exchange\n", cpu * 1e6 / double(exchanges),
                wallS * 1e6 / double(exchanges));
    // The result is 0 only when no read failed, warm-up included, and growth stayed strictly below
    // 1024 KiB.
    return failures == 0 && growth < AllowedGrowthKiB ? 0 : 1;
}
