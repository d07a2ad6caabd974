// The link analyser on a large serial log:
//   1. a log the link writes against the in-process simulated instrument (connect, full read,
//      Update, flash dump of 64 blocks, live readings) is repeated up to SIZE MB in a file;
//   2. in-process: the file decoded into exchanges and a summary; wall time, CPU time, and the
//      resident memory of the process after every tenth of the file (flat: nothing grows with it);
//   3. the tool: "tq5000ctl decode FILE" with its text to /dev/null, and "decode --summary",
//      wall time and the tool's peak resident memory.
//
//   decode_bench [SIZE_MB]     default 100
#include "analysis/ExchangeSummary.h"
#include "analysis/LogExchangeText.h"
#include "analysis/SerialLogSource.h"
#include "app/TimeSource.h"
#include "link/SerialLog.h"
#include "link/uclKdif.h"
#include "model/clsInstrument.h"

#include "SimInstrument.h"
#include "SimTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <ctime>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/wait.h>
#endif

namespace {

// Resident memory of this process now, in MB (Linux; 0 elsewhere).
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// One session of the link against the simulated instrument; its serial log.
QByteArray sessionLog(const QString &dir)
{
    TimeSource::setScale(0.05);
    SimInstrument sim;
    clsInstrument model;
    uclKdif link;
    link.setLogDirectory(dir);
    link.setRetry(3);
    link.setTimeout(1);
    link.setInstrument(&model);
    link.setTransport(std::make_unique<SimTransport>(&sim));
    link.setPortOpen(true);
    link.setStatus(uclKdif::XchgDone);
    if (!QTest::qWaitFor([&link] { return link.Connected() && link.Status() == uclKdif::XchgDone; }, 10000)) {
        std::printf("the simulated instrument did not connect\n");
        return {};
    }
    link.GetInstrument(&model);
    model.setUserID(QStringLiteral("BENCH"));
    link.SetInstrument(&model);
    link.GetBinDump(dir + QStringLiteral("/flash.bin"), 0, 63);
    link.setRunDensty(true);
    QTest::qWait(TimeSource::interval(5000));
    link.setRunDensty(false);
    link.setPortOpen(false);
    SerialLog::flushAll();
    QFile f(SerialLog::filePath(dir));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

#ifdef Q_OS_LINUX
double childCpuSeconds(const rusage &u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
#endif

void runTool(const QStringList &args, const char *what)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
#endif
    QElapsedTimer wall;
    wall.start();
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tq5000ctl"), args);
    if (!p.waitForFinished(600000)) {
        std::printf("%s: did not finish\n", what);
        return;
    }
    const double seconds = double(wall.elapsed()) / 1000.0;
    double peakMb = 0;
    double cpu = 0;
#ifdef Q_OS_LINUX
    rusage after{};
    if (getrusage(RUSAGE_CHILDREN, &after) == 0) {
        peakMb = double(after.ru_maxrss) / 1024.0; // the largest child so far: this one
        cpu = childCpuSeconds(after) - childCpuSeconds(before);
    }
#endif
    std::printf("%-28s %6.2f s (CPU %.2f s), exit %d, peak resident memory of the tool %.1f MB\n", what,
                seconds, cpu, p.exitCode(), peakMb);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 sizeMb = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    QTemporaryDir dir;

    const QByteArray session = sessionLog(dir.path());
    if (session.isEmpty()) {
        std::printf("no session log was written\n");
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("big.log"));
    {
        QFile big(path);
        if (!big.open(QIODevice::WriteOnly))
            return 1;
        for (qint64 written = 0; written < sizeMb << 20; written += session.size())
            big.write(session);
    }
    const qint64 bytes = QFileInfo(path).size();
    std::printf("log: %.1f MB (a session of %lld bytes repeated)\n", double(bytes) / (1 << 20),
                static_cast<long long>(session.size()));

    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    ExchangeSummary summary;
    QList<double> resident;
    qint64 nextMark = bytes / 10;
    qint64 textBytes = 0;
    QElapsedTimer wall;
    wall.start();
    const std::clock_t cpu = std::clock();
    SerialLogSource::decode(in, path, [&](const LogExchange &ex) {
        summary.add(ex);
        textBytes += LogExchangeText::entry(ex).size(); // what the text output costs too
        if (in.pos() >= nextMark) {
            resident << residentMb();
            nextMark += bytes / 10;
        }
    });
    const double seconds = double(wall.elapsed()) / 1000.0;
    const double cpuSeconds = double(std::clock() - cpu) / CLOCKS_PER_SEC;
    std::printf("in-process: %lld exchanges, %lld unreadable lines, %.2f s (CPU %.2f s), %.1f MB/s, "
                "text %.0f MB\n",
                static_cast<long long>(summary.exchanges()), static_cast<long long>(summary.unreadable()),
                seconds, cpuSeconds, double(bytes) / (1 << 20) / seconds, double(textBytes) / (1 << 20));
    std::printf("resident memory after each tenth of the log (MB):");
    for (const double mb : resident)
        std::printf(" %.1f", mb);
    std::printf("\n");

    runTool({QStringLiteral("decode"), path}, "tq5000ctl decode (text)");
    runTool({QStringLiteral("decode"), QStringLiteral("--summary"), path}, "tq5000ctl decode --summary");
    return 0;
}
