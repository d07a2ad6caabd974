// Reaction time at the floor: the program's share of each exchange against that of the plain
// blocking client (plain_client), both on a pseudo-terminal to the simulated instrument paced at
// 921600 baud, for the full read (GetInstrument) and the full flash dump (GetBinDump 0-1023).
// The reaction of one exchange is the time from the answer's last byte handed to the line to the
// next command fully arrived, from the simulator's own time stamps (--stats). The two clients run
// alternately RUNS times; the figures are over all exchanges of all runs.
//
//   reaction_bench [RUNS]      default 3
#include "SimStats.h"
#include "link/SerialTransport.h"
#include "link/uclKdif.h"
#include "model/clsInstrument.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int Baud = 921600;

enum class Op { Read, Dump };

struct Sim
{
    QTemporaryDir dir;
    QProcess process;
    QString device;

    QString statsPath() const { return dir.filePath(QStringLiteral("stats.csv")); }

    bool start()
    {
        process.start(QStringLiteral(TQ_SIM_PATH),
                      {QStringLiteral("--pty"), QStringLiteral("--baud"), QString::number(Baud),
                       QStringLiteral("--stats"), statsPath()});
        if (!process.waitForStarted(5000) || !QTest::qWaitFor([this] { return process.canReadLine(); }, 5000))
            return false;
        device = QString::fromLocal8Bit(process.readLine()).trimmed();
        return true;
    }

    QList<StatsRow> stop()
    {
        process.terminate();
        process.waitForFinished(5000);
        return ReadSimStats(statsPath());
    }
};

// The reaction of every exchange of `rows`, in microseconds.
QList<double> reactionsUs(const QList<StatsRow> &rows)
{
    QList<double> us;
    for (qsizetype i = 0; i + 1 < rows.size(); ++i)
        if (rows.at(i).answerDoneNs >= 0)
            us.append(double(rows.at(i + 1).commandNs - rows.at(i).answerDoneNs) / 1000.0);
    return us;
}

bool runPlain(Op op, bool qt, QList<double> *us)
{
    Sim sim;
    if (!sim.start())
        return false;
    QProcess client;
    QStringList args{sim.device, op == Op::Read ? QStringLiteral("read") : QStringLiteral("dump")};
    if (qt)
        args.prepend(QStringLiteral("--qt"));
    client.start(QStringLiteral(TQ_PLAIN_CLIENT_PATH), args);
    const bool ok = client.waitForFinished(120000) && client.exitCode() == 0;
    const QList<StatsRow> rows = sim.stop();
    if (!ok)
        std::fprintf(stderr, "plain client: %s\n", client.readAll().constData());
    *us += reactionsUs(rows);
    return ok;
}

bool runProgram(Op op, QList<double> *us)
{
    Sim sim;
    if (!sim.start())
        return false;
    QTemporaryDir logDir;
    clsInstrument model;
    auto link = std::make_unique<uclKdif>();
    link->setLogDirectory(logDir.path());
    link->setRetry(3);
    link->setTimeout(3);
    link->setInstrument(&model);
    auto serial = std::make_unique<SerialTransport>();
    serial->setDeviceName(sim.device);
    serial->setSettings(QStringLiteral("921600,n,8,1"));
    link->setTransport(std::move(serial));
    link->setPortOpen(true);
    link->setStatus(uclKdif::XchgDone);
    bool ok =
        QTest::qWaitFor([&] { return link->Connected() && link->Status() == uclKdif::XchgDone; }, 10000);
    if (ok)
        ok = op == Op::Read ? link->GetInstrument(&model)
                            : link->GetBinDump(logDir.filePath(QStringLiteral("flash.bin")), 0, 1023);
    link.reset();
    // The connect sequence is no part of the operation: it starts at the operation's first command.
    const QList<StatsRow> rows = sim.stop();
    const QString first = op == Op::Read ? QStringLiteral("VP,R,") : QStringLiteral("EP,R,0000");
    qsizetype start = 0;
    while (start < rows.size() && !rows.at(start).command.contains(first))
        ++start;
    *us += reactionsUs(rows.mid(start));
    return ok;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

double mean(const QList<double> &v)
{
    double sum = 0;
    for (const double x : v)
        sum += x;
    return v.isEmpty() ? 0 : sum / double(v.size());
}

bool measure(const char *name, Op op, int runs)
{
    QList<double> plain;
    QList<double> qtFloor;
    QList<double> program;
    for (int i = 0; i < runs; ++i) {
        if (!runPlain(op, false, &plain) || !runPlain(op, true, &qtFloor) || !runProgram(op, &program)) {
            std::fprintf(stderr, "%s: a run failed\n", name);
            return false;
        }
    }
    std::printf("%s: %lld + %lld exchanges\n", name, static_cast<long long>(plain.size()),
                static_cast<long long>(program.size()));
    std::printf("  plain client  median %7.1f us  mean %7.1f us per exchange\n", median(plain), mean(plain));
    std::printf("  Qt loop only  median %7.1f us  mean %7.1f us per exchange\n", median(qtFloor),
                mean(qtFloor));
    std::printf("  program       median %7.1f us  mean %7.1f us per exchange\n", median(program),
                mean(program));
    std::printf("  program / plain: median %.2f  mean %.2f\n", median(program) / median(plain),
                mean(program) / mean(plain));
    std::printf("  Qt loop only / plain: median %.2f  mean %.2f\n", median(qtFloor) / median(plain),
                mean(qtFloor) / mean(plain));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    const bool ok = measure("full read", Op::Read, runs) && measure("full flash dump", Op::Dump, runs);
    return ok ? 0 : 1;
}
