// Reaction time at the floor: the program's share of each exchange against that of the plain
// blocking client (plain_client), both on a pseudo-terminal to the simulated instrument paced at
// 921600 baud, for the full read (GetInstrument) and the flash dump (GetBinDump, the first
// DumpBlocks blocks per round). The reaction of one exchange is the time from the answer's last
// byte handed to the line to the next command fully arrived, from the simulator's own time stamps
// (--stats).
//
// Other guests on a shared host move the figures of whole runs by a factor of two within minutes,
// so the clients run in short rounds, one after the other in an order that turns every round, and
// each round yields its own ratios (the program's exchange / the plain client's, at the median and
// at the quarter quantile, which the host's delays touch least). The median of those ratios over
// the rounds is the figure; the spread of the rounds shows how far to trust it.
//
//   reaction_bench [ROUNDS]    default 20
#include "SimStats.h"
#include "app/EventLoopChoice.h"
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
constexpr int DumpBlocks = 256;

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
    if (op == Op::Dump)
        args.append(QString::number(DumpBlocks));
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
        ok = op == Op::Read
                 ? link->GetInstrument(&model)
                 : link->GetBinDump(logDir.filePath(QStringLiteral("flash.bin")), 0, DumpBlocks - 1);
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

// The value below which the fraction q of v lies.
double quantile(QList<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(qMin(v.size() - 1, static_cast<qsizetype>(q * double(v.size()))));
}

double median(const QList<double> &v)
{
    return quantile(v, 0.5);
}

double mean(const QList<double> &v)
{
    double sum = 0;
    for (const double x : v)
        sum += x;
    return v.isEmpty() ? 0 : sum / double(v.size());
}

double spreadLow(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.first();
}

double spreadHigh(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.last();
}

struct Ratios
{
    QList<double> median; // per round: median exchange / the plain client's
    QList<double> low;    // per round: the same at the quarter quantile, less touched by the host
};

void addRound(Ratios *r, const QList<double> &us, const QList<double> &plain)
{
    r->median.append(median(us) / median(plain));
    r->low.append(quantile(us, 0.25) / quantile(plain, 0.25));
}

void printClient(const char *name, const QList<double> &us, const Ratios *ratios)
{
    std::printf("  %-13s median %7.1f us  quarter %7.1f us  mean %7.1f us per exchange\n", name, median(us),
                quantile(us, 0.25), mean(us));
    if (!ratios)
        return;
    std::printf("    / plain, median of rounds: at the median %.2f (rounds %.2f-%.2f), at the quarter %.2f "
                "(rounds %.2f-%.2f)\n",
                median(ratios->median), spreadLow(ratios->median), spreadHigh(ratios->median),
                median(ratios->low), spreadLow(ratios->low), spreadHigh(ratios->low));
}

bool measure(const char *name, Op op, int rounds)
{
    QList<double> plain;
    QList<double> qtFloor;
    QList<double> program;
    Ratios qtRatios;
    Ratios programRatios;
    for (int round = 0; round < rounds; ++round) {
        QList<double> p;
        QList<double> q;
        QList<double> g;
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
            switch ((round + k) % 3) {
            case 0: ok = runPlain(op, false, &p); break;
            case 1: ok = runPlain(op, true, &q); break;
            default: ok = runProgram(op, &g); break;
            }
        }
        if (!ok) {
            std::fprintf(stderr, "%s: a run failed\n", name);
            return false;
        }
        addRound(&qtRatios, q, p);
        addRound(&programRatios, g, p);
        plain += p;
        qtFloor += q;
        program += g;
    }
    std::printf("%s: %d rounds, %lld + %lld + %lld exchanges\n", name, rounds,
                static_cast<long long>(plain.size()), static_cast<long long>(qtFloor.size()),
                static_cast<long long>(program.size()));
    printClient("plain client", plain, nullptr);
    printClient("Qt loop only", qtFloor, &qtRatios);
    printClient("program", program, &programRatios);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    UseQtEventLoop(); // the loop the program runs on
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    const bool ok = measure("full read", Op::Read, rounds) && measure("flash dump", Op::Dump, rounds);
    return ok ? 0 : 1;
}
