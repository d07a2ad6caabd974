// Link efficiency against the simulated instrument on a pseudo-terminal paced at 921600 baud:
//
//   dump    a full flash dump (1024 raw blocks of 512 bytes)
//   write   an update of all settings: the instrument is read first (not measured), then every
//           group is marked (SetChangeFlags(true, true) and the STEL/TWA levels) and written
//   seq     settings file export (a full read, then the ".seq" file) and import (the file read
//           back, every settings group marked as the window's import does, then the write)
//
// For each: the number of exchanges; L, the wire-time lower bound (request + answer bytes × 10
// bits / 921600); H, the program's summed reaction time from an answer's last byte to the next
// command, taken from the simulator's own time stamps (--stats); the ratio (L + H) / L; the host
// CPU time and the wall time of the operation.
//
//   transfer_bench [dump|write|seq|all]      default: all
#include "SimDevice.h"
#include "SimStats.h"
#include "config/CommandSequenceFile.h"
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
#include <ctime>
#include <functional>
#include <memory>

namespace {

constexpr int Baud = 921600;

// The serial transport, counting the frames and bytes the program writes.
class CountingTransport : public Transport
{
public:
    explicit CountingTransport(const QString &device)
    {
        m_inner.setDeviceName(device);
        m_inner.setSettings(QStringLiteral("921600,n,8,1"));
        connect(&m_inner, &Transport::commEvent, this, &Transport::commEvent);
    }
    Kind kind() const override { return Serial; }
    bool open() override { return m_inner.open(); }
    void close() override { m_inner.close(); }
    bool isOpen() const override { return m_inner.isOpen(); }
    bool write(const QByteArray &bytes) override
    {
        ++frames;
        this->bytes += bytes.size();
        return m_inner.write(bytes);
    }
    QByteArray readAll() override { return m_inner.readAll(); }
    bool cts() const override { return m_inner.cts(); }
    bool dsr() const override { return m_inner.dsr(); }
    void poll() override { m_inner.poll(); }
    QString errorText() const override { return m_inner.errorText(); }

    qint64 frames = 0;
    qint64 bytes = 0;

private:
    SerialTransport m_inner;
};

struct Session
{
    QTemporaryDir dir;
    QProcess sim;
    clsInstrument model;
    std::unique_ptr<uclKdif> link;
    CountingTransport *wire = nullptr;

    QString statsPath() const { return dir.filePath(QStringLiteral("stats.csv")); }

    bool start(const QString &simExe)
    {
        sim.start(simExe, {QStringLiteral("--pty"), QStringLiteral("--baud"), QString::number(Baud),
                           QStringLiteral("--stats"), statsPath()});
        if (!sim.waitForStarted(5000) || !QTest::qWaitFor([this] { return sim.canReadLine(); }, 5000))
            return false;
        const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
        link = std::make_unique<uclKdif>();
        link->setLogDirectory(dir.path());
        link->setRetry(3);
        link->setTimeout(3);
        link->setInstrument(&model);
        auto t = std::make_unique<CountingTransport>(device);
        wire = t.get();
        link->setTransport(std::move(t));
        link->setPortOpen(true);
        link->setStatus(uclKdif::XchgDone);
        return QTest::qWaitFor([this] { return link->Connected() && link->Status() == uclKdif::XchgDone; },
                               10000);
    }

    QList<StatsRow> stop()
    {
        link.reset();
        sim.terminate();
        sim.waitForFinished(5000);
        return ReadSimStats(statsPath());
    }
};

// Runs `op` on a fresh session, after `prepare` (not measured), and prints its figures.
bool measure(const char *name, const QString &simExe, const std::function<bool(Session &)> &op,
             const std::function<bool(Session &)> &prepare = {})
{
    Session s;
    if (!s.start(simExe)) {
        std::fprintf(stderr, "%s: the simulated instrument did not connect\n", name);
        return false;
    }
    if (prepare && !prepare(s)) {
        std::fprintf(stderr, "%s: the preparation failed\n", name);
        return false;
    }
    const qint64 framesBefore = s.wire->frames;
    const qint64 bytesBefore = s.wire->bytes;
    const std::clock_t cpu0 = std::clock();
    QElapsedTimer wall;
    wall.start();
    const bool ok = op(s);
    const double wallMs = wall.nsecsElapsed() / 1e6;
    const double cpuMs = double(std::clock() - cpu0) * 1000.0 / CLOCKS_PER_SEC;
    const qint64 requestBytes = s.wire->bytes - bytesBefore;
    const QList<StatsRow> rows = s.stop().mid(framesBefore);
    if (!ok || rows.isEmpty()) {
        std::fprintf(stderr, "%s: the operation failed\n", name);
        return false;
    }

    const qint64 answerBytes = AnswerBytes(rows);
    const double reactionNs = HostReactionNs(rows);
    const double wireMs = double(requestBytes + answerBytes) * 10.0 / Baud * 1000.0;
    const double reactionMs = reactionNs / 1e6;
    std::printf("%s: %lld exchanges, %lld request + %lld answer bytes\n", name,
                static_cast<long long>(rows.size()), static_cast<long long>(requestBytes),
                static_cast<long long>(answerBytes));
    std::printf("  L (wire lower bound) %.1f ms, H (host reaction) %.1f ms, (L + H) / L = %.3f\n", wireMs,
                reactionMs, (wireMs + reactionMs) / wireMs);
    std::printf("  host CPU %.1f ms, wall %.1f ms (wall / L = %.3f)\n", cpuMs, wallMs, wallMs / wireMs);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("all");
    if (which != u"dump" && which != u"write" && which != u"seq" && which != u"all") {
        std::fprintf(stderr, "usage: transfer_bench [dump|write|seq|all]\n");
        return 2;
    }
    const QString simExe = QStringLiteral(TQ_SIM_PATH);
    bool ok = true;

    if (which == u"dump" || which == u"all") {
        ok = measure(
                 "full flash dump", simExe,
                 [](Session &s) {
                     const QString image = s.dir.filePath(QStringLiteral("flash.bin"));
                     if (!s.link->GetBinDump(image, 0, 1023))
                         return false;
                     QFile f(image);
                     const bool same = f.open(QIODevice::ReadOnly) && f.readAll() == SimDevice().flashImage();
                     if (!same)
                         std::fprintf(stderr, "full flash dump: the image differs from the instrument's\n");
                     return same;
                 }) &&
             ok;
    }
    if (which == u"seq" || which == u"all") {
        ok =
            measure("settings file export", simExe,
                    [](Session &s) {
                        return s.link->GetInstrument(&s.model) &&
                               CommandSequenceFile::write(s.dir.filePath(QStringLiteral("set.seq")), s.model);
                    }) &&
            ok;
        ok = measure("settings file import + write", simExe,
                     [](Session &s) {
                         // The file of a fresh instrument, as an export would have written it.
                         clsInstrument source;
                         if (!s.link->GetInstrument(&source))
                             return false;
                         const QString file = s.dir.filePath(QStringLiteral("set.seq"));
                         QElapsedTimer importClock;
                         if (!CommandSequenceFile::write(file, source))
                             return false;
                         importClock.start();
                         const int before = int(s.wire->frames);
                         if (!CommandSequenceFile::read(file, s.model).ok())
                             return false;
                         s.model.SetChangeFlags(true, false);
                         const bool written = s.link->SetInstrument(&s.model);
                         std::printf("  (import + write alone: %lld exchanges, %.1f ms wall)\n",
                                     static_cast<long long>(s.wire->frames - before),
                                     importClock.nsecsElapsed() / 1e6);
                         return written;
                     }) &&
             ok;
    }
    if (which == u"write" || which == u"all") {
        ok = measure(
                 "update of all settings (SetInstrument after a read)", simExe,
                 [](Session &s) {
                     s.model.SetChangeFlags(true, true);
                     for (int i = 0; i < clsInstrument::Channels; ++i) {
                         s.model.setChange_Stel(i, true);
                         s.model.setChange_Twa(i, true);
                     }
                     return s.link->SetInstrument(&s.model);
                 },
                 [](Session &s) { return s.link->GetInstrument(&s.model); }) &&
             ok;
    }
    return ok ? 0 : 1;
}
