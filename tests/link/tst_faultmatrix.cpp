// Every long operation against every line fault of the simulated instrument: the operation's
// result, its trace in the serial log, what it leaves in the model or the file, and one exchange
// at a time on the line whatever happened.

#include "SimRig.h"
#include "support/TestFiles.h"

#include "app/TimeSource.h"
#include "link/LinkGlobals.h"

#include <QtTest>

#include <functional>

namespace {

enum class Fault { Silence, Nak, Garbage, Split, BadChecksum, LoneCr, UnplugStart, UnplugMiddle, UnplugEnd };

// One operation: how to run it on a connected rig, the command its line faults hit, and what it
// must leave behind when it failed (checked after the result).
struct Operation
{
    const char *name;
    QByteArray faultCommand;
    std::function<void(SimRig &)> prepare;
    std::function<bool(SimRig &)> run;
    // What is wrong with what the operation left behind; empty when it is as promised.
    std::function<QString(SimRig &, bool ok)> check;
};

const QByteArray OldImage(524288, 'O');
const QByteArray OldListing("an earlier listing\r\n");

QString image(SimRig &rig)
{
    return rig.path(QStringLiteral("flash.bin"));
}

QString listing(SimRig &rig)
{
    return rig.path(QStringLiteral("listing.txt"));
}

// Live readings for a fixed time: true when readings arrived. A reading that did not arrive comes
// as "missing" (-101 on every channel) and does not count.
bool liveReadings(SimRig &rig)
{
    int readings = 0;
    QObject::connect(&rig.link, &uclKdif::Densty, &rig.link,
                     [&readings](float v1, float v2, float v3, float v4, float v5) {
                         for (const float v : {v1, v2, v3, v4, v5})
                             if (v != -101.0f) {
                                 ++readings;
                                 return;
                             }
                     });
    rig.link.setRunDensty(true);
    QTest::qWait(TimeSource::interval(6000));
    rig.link.setRunDensty(false);
    return readings > 0;
}

QList<Operation> operations()
{
    const auto none = [](SimRig &) {};
    return {
        {"full read", "HA,R", none, [](SimRig &r) { return r.link.GetInstrument(&r.model); },
         [](SimRig &r, bool ok) {
             // A failed read names the command it stopped at.
             return r.link.ReadFailCommand().isEmpty() == ok ? QString() : QStringLiteral("fail command");
         }},
        {"write all settings", "A1,W",
         [](SimRig &r) {
             QVERIFY(r.link.GetInstrument(&r.model));
             r.model.SetChangeFlags(true, true);
         },
         [](SimRig &r) { return r.link.SetInstrument(&r.model); },
         [](SimRig &r, bool ok) {
             // Confirmed steps lower their flags; a step the instrument did not confirm (the
             // warnings, where the faults hit) keeps its flag raised for the next try.
             const bool failedAtWarnings =
                 !ok && !r.sim.exchanges().isEmpty() && r.sim.exchanges().last().command.startsWith("A1,W");
             if (ok || failedAtWarnings)
                 return r.model.Change_Warn(0) == failedAtWarnings
                            ? QString()
                            : QStringLiteral("change flag of the warnings");
             return QString();
         }},
        {"flash dump", "EP,R,0200", [](SimRig &r) { QVERIFY(writeFile(image(r), OldImage)); },
         [](SimRig &r) { return r.link.GetBinDump(image(r), 0, 1023); },
         [](SimRig &r, bool ok) {
             // Complete, or the earlier image exactly as it was.
             if (readFile(image(r)) != (ok ? r.sim.device().flashImage() : OldImage))
                 return QStringLiteral("image differs");
             return QFile::exists(image(r) + QStringLiteral(".part")) ? QStringLiteral("work file left")
                                                                      : QString();
         }},
        {"memory listing", "EF,R", [](SimRig &r) { QVERIFY(writeFile(listing(r), OldListing)); },
         [](SimRig &r) { return r.link.GetRomDump2(listing(r)); },
         [](SimRig &r, bool ok) {
             // Complete, or the earlier listing exactly as it was.
             const QByteArray text = readFile(listing(r));
             const bool sound =
                 ok ? text.contains("Total Download Time") && text.contains("Adrs") : text == OldListing;
             return sound ? QString() : QStringLiteral("listing file: ") + QString::fromLatin1(text.left(80));
         }},
        {"clear data", "XC,C", none, [](SimRig &r) { return r.link.BodyDataClear(); },
         [](SimRig &, bool) { return QString(); }},
        {"zero calibration", "SZ,C", none, [](SimRig &r) { return r.link.ZeroCal(QStringLiteral("11111")); },
         [](SimRig &r, bool ok) {
             return ok || !r.link.ZeroStatus(0) ? QString() : QStringLiteral("zero status");
         }},
        {"span calibration", "S2,W", none, [](SimRig &r) { return r.link.SpanCal(QStringLiteral("11111")); },
         [](SimRig &r, bool ok) {
             return ok || !r.link.SpanStatus(0) ? QString() : QStringLiteral("span status");
         }},
        {"live readings", "DN,R", none, liveReadings, [](SimRig &, bool) { return QString(); }},
    };
}

struct FaultCase
{
    const char *name;
    Fault fault;
};

const FaultCase Faults[] = {
    {"silence", Fault::Silence},
    {"NAK", Fault::Nak},
    {"garbage", Fault::Garbage},
    {"split", Fault::Split},
    {"bad checksum", Fault::BadChecksum},
    {"lone CR", Fault::LoneCr},
    {"unplug at start", Fault::UnplugStart},
    {"unplug in the middle", Fault::UnplugMiddle},
    {"unplug at the end", Fault::UnplugEnd},
};

// Line faults the link gets over by itself: noise in front of an answer, an answer in pieces.
bool harmless(Fault f)
{
    return f == Fault::Garbage || f == Fault::Split;
}

// Unplugs the instrument once the answer to its n-th frame (1-based; commands and the
// acknowledgements of a listing alike) is on the line: that answer reaches the link, nothing after
// it does.
void unplugAfterFrame(SimRig &rig, int n)
{
    QObject::connect(&rig.sim, &SimInstrument::bytesToHost, &rig.sim, [&rig, n] {
        const QList<SimInstrument::Exchange> xs = rig.sim.exchanges();
        if (rig.sim.isPlugged() && xs.size() >= n && xs.at(n - 1).answerDoneNs >= 0)
            rig.sim.unplug();
    });
}

} // namespace

class tst_faultmatrix : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TimeSource::setScale(0.05); }
    void init() { InstrumentModel.clear(); }

    void operationUnderFault_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("fault");
        const QList<Operation> ops = operations();
        for (int o = 0; o < ops.size(); ++o)
            for (const FaultCase &f : Faults)
                QTest::addRow("%s, %s", ops.at(o).name, f.name) << o << int(f.fault);
    }

    void operationUnderFault()
    {
        QFETCH(int, operation);
        QFETCH(int, fault);
        const Operation op = operations().at(operation);
        const auto f = static_cast<Fault>(fault);

        // How many frames the operation sends on a clean line, for the unplug points.
        int clean = 0;
        {
            SimRig rig;
            QVERIFY(rig.connect());
            op.prepare(rig);
            rig.commands.clear();
            rig.sim.clearExchanges();
            QVERIFY2(op.run(rig), "the operation fails on a clean line");
            clean = int(rig.sim.exchanges().size());
        }

        SimRig rig;
        QVERIFY(rig.connect());
        op.prepare(rig);
        rig.commands.clear();
        rig.sim.clearExchanges();
        const QByteArray name(op.name);
        const bool dump = name == "flash dump";
        // A raw flash block carries no checksum, so that fault does not apply to it; a listing
        // frame with a bad checksum is asked for again with NAK and comes back whole. Noise in
        // front of every answer to one raw block leaves no way to tell the block from the noise:
        // the dump fails rather than store it.
        bool expected = (harmless(f) && !(dump && f == Fault::Garbage)) ||
                        (f == Fault::BadChecksum && (dump || name == "memory listing"));
        // Unplugged right after the answer to the n-th frame: when that was the last frame, the
        // operation was already over.
        const int unplugAt = f == Fault::UnplugMiddle ? qMax(1, clean / 2) : clean;
        if (f == Fault::UnplugMiddle || f == Fault::UnplugEnd)
            expected = unplugAt == clean;
        // How often a polling operation asks depends on timing, so its last command is not known in
        // advance: unplugged late, it may or may not have finished; it must still end.
        const bool polling = name == "clear data" || name == "zero calibration";
        switch (f) {
        case Fault::Silence: rig.sim.injectFault(SimFault::Silence, op.faultCommand, -1); break;
        case Fault::Nak: rig.sim.injectFault(SimFault::Nak, op.faultCommand, -1); break;
        case Fault::Garbage: rig.sim.injectFault(SimFault::Garbage, op.faultCommand, -1); break;
        case Fault::Split: rig.sim.setSplitAnswers(dump ? 100 : 3); break;
        case Fault::BadChecksum: rig.sim.injectFault(SimFault::BadChecksum, op.faultCommand, -1); break;
        case Fault::LoneCr: rig.sim.injectFault(SimFault::LoneCr, op.faultCommand, -1); break;
        case Fault::UnplugStart: rig.sim.unplug(); break;
        case Fault::UnplugMiddle:
        case Fault::UnplugEnd: unplugAfterFrame(rig, unplugAt); break;
        }
        // Live readings go on polling: answers that do not come give no reading.
        if (name == "live readings")
            expected = harmless(f) || f == Fault::UnplugMiddle || f == Fault::UnplugEnd;
        // The polling operations have no limit of their own: a fault that keeps them polling is
        // ended with Cancel, as the technician would.
        QTimer::singleShot(TimeSource::interval(60000), &rig.link, [&rig] { rig.link.setCancel(true); });

        const bool ok = op.run(rig);
        if (polling && f == Fault::UnplugEnd)
            expected = ok;
        QString problem = ok == expected ? op.check(rig, ok)
                                         : QStringLiteral("result %1, expected %2").arg(ok).arg(expected);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));

        // The serial log shows the operation's commands, and a broken answer where there was one.
        const QString log = rig.log();
        if (f != Fault::UnplugStart)
            QVERIFY(log.contains(QStringLiteral("W : [STX]0001") +
                                 QString::fromLatin1(op.faultCommand.left(4))) ||
                    f >= Fault::UnplugMiddle);
        if (f == Fault::BadChecksum && !dump)
            QVERIFY(log.contains(QStringLiteral("<<< Checksum error >>>")));
        // A refused read or calibration is named in the log (writes report the echo that did not
        // come, a raw block is not decoded, a refused reading or poll has a meaning of its own).
        const bool refusalLogged =
            name == "full read" || name == "memory listing" || name == "span calibration";
        if (f == Fault::Nak && refusalLogged)
            QVERIFY(log.contains(QStringLiteral("refused >>>")));

        // One exchange at a time: no command reached the instrument before the answer to the
        // previous one had fully left it.
        const QList<SimInstrument::Exchange> xs = rig.sim.exchanges();
        for (qsizetype i = 0; i + 1 < xs.size(); ++i)
            if (xs.at(i).answerDoneNs >= 0)
                QVERIFY2(xs.at(i + 1).commandNs >= xs.at(i).answerDoneNs,
                         qPrintable(QStringLiteral("%1 overlaps %2")
                                        .arg(QString::fromLatin1(xs.at(i + 1).command),
                                             QString::fromLatin1(xs.at(i).command))));
    }
};

QTEST_GUILESS_MAIN(tst_faultmatrix)
#include "tst_faultmatrix.moc"
