// The link analyser on logs the link itself writes against the simulated instrument: each line
// fault is named at the sending the simulator spoilt, every operation reads back without a failure
// under its own name, and old log generations are read in the order of their runs.

#include "SimRig.h"

#include "analysis/ExchangeDecoder.h"
#include "analysis/ExchangeSummary.h"
#include "analysis/LogExchangeText.h"
#include "analysis/SerialLogSource.h"
#include "app/TimeSource.h"
#include "link/LinkGlobals.h"
#include "protocol/Frame.h"

#include <QtTest>

namespace {

// Opens the log read-only and collects every exchange the decoder reports, in the order it reports
// them. A file that cannot be opened yields an empty list, which the callers then catch as a
// missing exchange.
QList<LogExchange> decodeFile(const QString &path)
{
    QList<LogExchange> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    SerialLogSource::decode(file, path, [&out](const LogExchange &ex) { out.append(ex); });
    return out;
}

QList<LogExchange> decodeLog(SimRig &rig)
{
    rig.log(); // writes the lines still held
    // The log file is read only after rig.log(), so answers still held back by the log are already
    // in it; read earlier, the last exchange could be cut short.
    return decodeFile(SerialLog::filePath(rig.dir.path()));
}

// Renders each problem as "send kind" and joins them with ", ". For example, a problem at send 1
// of kind checksum gives "1 checksum", the form the data rows expect. No problems give an empty
// string.
QString problemsOf(const LogExchange &ex)
{
    QStringList out;
    for (const LogExchange::Problem &p : ex.problems)
        out << QStringLiteral("%1 %2").arg(p.send).arg(LogExchangeText::problemKind(p.kind));
    return out.join(QStringLiteral(", "));
}

} // namespace

class tst_linkanalyser_sim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set once for the whole class, before any rig is built.
    void initTestCase() { TimeSource::setScale(0.05); }
    // Emptied before each test and each data row, so no model state carries over between rows.
    void init() { InstrumentModel.clear(); }

    // Each row names a fault, the command it spoils, how many sendings the logged exchange should
    // show and the expected problem text. The "AF,W" row spoils a write, so it runs the alarm
    // switch rather than a read.
    void namesTheInjectedFault_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("sends");
        QTest::addColumn<QString>("problems");
        const QByteArray a1("A1,R");
        QTest::newRow("silence") << int(SimFault::Silence) << a1 << 2 << QStringLiteral("1 no answer");
        // A lone CR is not logged: it reads as an answer that did not come.
        QTest::newRow("lone CR") << int(SimFault::LoneCr) << a1 << 2 << QStringLiteral("1 no answer");
        QTest::newRow("bad checksum")
            << int(SimFault::BadChecksum) << a1 << 2 << QStringLiteral("1 checksum");
        QTest::newRow("NAK") << int(SimFault::Nak) << a1 << 2 << QStringLiteral("1 refused");
        QTest::newRow("garbage") << int(SimFault::Garbage) << a1 << 1 << QStringLiteral("1 noise");
        QTest::newRow("wrong echo") << int(SimFault::WrongEcho) << QByteArray("AF,W") << 2
                                    << QStringLiteral("1 response");
    }

    void namesTheInjectedFault()
    {
        QFETCH(int, fault);
        QFETCH(QByteArray, command);
        QFETCH(int, sends);
        QFETCH(QString, problems);
        SimRig rig;
        QVERIFY(rig.connect());
        // A count of 1 spoils only the first sending. The repeat then succeeds, which is why most
        // rows expect 2 sends and a problem at send 1.
        rig.sim.injectFault(static_cast<SimFault>(fault), command, 1);
        QVERIFY(command.startsWith("AF") ? rig.link.AlarmFunctionOnOff(QStringLiteral("1"))
                                         : rig.link.GetInstrument(&rig.model));

        const QList<LogExchange> xs = decodeLog(rig);
        QList<LogExchange> hit;
        // Every decoded entry must be an exchange. Only the exchange whose code equals the spoiled
        // command may carry problems. Codes are compared without the trailing comma, as in "A1,R".
        for (const LogExchange &ex : xs) {
            QVERIFY2(ex.kind == LogExchange::Kind::Exchange, qPrintable(LogExchangeText::entry(ex)));
            if (ex.code == QString::fromLatin1(command))
                hit << ex;
            else if (ex.hasProblems())
                QFAIL(qPrintable(QStringLiteral("a fault where none was: ") + LogExchangeText::entry(ex)));
        }
        // Exactly one logged exchange matches, and it is not marked failed: the fault is named but
        // the link recovered from it.
        QCOMPARE(hit.size(), 1);
        QCOMPARE(hit.first().sends, sends);
        QCOMPARE(problemsOf(hit.first()), problems);
        QVERIFY(!hit.first().failed);
    }

    // Faults the link gets over unseen leave nothing to name; an instrument that goes away fails
    // the exchange it went away in, and nothing before it.
    void splitAnswersAndUnplugging()
    {
        {
            SimRig rig;
            QVERIFY(rig.connect());
            // With answers split, the read must still succeed and nothing in its log may be named
            // as a problem.
            rig.sim.setSplitAnswers(3);
            QVERIFY(rig.link.GetInstrument(&rig.model));
            for (const LogExchange &ex : decodeLog(rig))
                QVERIFY2(!ex.hasProblems(), qPrintable(LogExchangeText::entry(ex)));
        }
        SimRig rig;
        QVERIFY(rig.connect());
        // Unplugged once the answer to the 20th command is on the line.
        QObject::connect(&rig.sim, &SimInstrument::bytesToHost, &rig.sim, [&rig] {
            const QList<SimInstrument::Exchange> xs = rig.sim.exchanges();
            if (rig.sim.isPlugged() && xs.size() >= 20 && xs.at(19).answerDoneNs >= 0)
                rig.sim.unplug();
        });
        QVERIFY(!rig.link.GetInstrument(&rig.model));
        const QList<LogExchange> xs = decodeLog(rig);
        QVERIFY(!xs.isEmpty());
        // The bound i + 1 < size leaves out the last entry, the only one allowed to carry
        // problems.
        for (qsizetype i = 0; i + 1 < xs.size(); ++i)
            QVERIFY2(!xs.at(i).hasProblems(), qPrintable(LogExchangeText::entry(xs.at(i))));
        const LogExchange &last = xs.last();
        QVERIFY2(last.failed, qPrintable(LogExchangeText::entry(last)));
        // The failed exchange in the log is the very command the link reports as its read failure.
        QCOMPARE(last.command, rig.link.ReadFailCommand());
        QVERIFY(!last.problems.isEmpty());
        for (const LogExchange::Problem &p : last.problems)
            QVERIFY2(p.kind == LogExchange::Problem::Kind::NoAnswer ||
                         p.kind == LogExchange::Problem::Kind::NotSent,
                     qPrintable(LogExchangeText::entry(last)));
    }

    // Runs the operations one after another on one link, then checks the decoded log: no exchange
    // has a problem or falls under "other". The summary must list all fourteen names, "connect"
    // coming from rig.connect().
    void everyOperationReadsBack()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        QVERIFY(rig.link.GetInstrument(&rig.model));
        rig.model.setUserID(QStringLiteral("ANALYSER"));
        QVERIFY(rig.link.SetInstrument(&rig.model));
        QVERIFY(rig.link.GetBinDump(rig.path(QStringLiteral("flash.bin")), 0, 7));
        QVERIFY(rig.link.GetRomDump2(rig.path(QStringLiteral("listing.txt"))));
        QVERIFY(rig.link.BodyDataClear());
        QVERIFY(rig.link.PowerDataClear());
        QVERIFY(rig.link.SetDateTime(QDateTime::currentDateTime()));
        QVERIFY(rig.link.SetPump(true));
        QVERIFY(rig.link.SetCheckData());
        QVERIFY(rig.link.ZeroCal(QStringLiteral("11111")));
        QVERIFY(rig.link.SpanCal(QStringLiteral("10100,   50,*****, 25.0,*****,*****")));
        QVERIFY(rig.link.AlarmFunctionOnOff(QStringLiteral("0")));
        QVERIFY(rig.link.DefaultInstrument());

        ExchangeSummary summary;
        for (const LogExchange &ex : decodeLog(rig)) {
            QVERIFY2(!ex.hasProblems(), qPrintable(LogExchangeText::entry(ex)));
            QVERIFY2(ex.operation != QLatin1String("other"), qPrintable(LogExchangeText::entry(ex)));
            summary.add(ex);
        }
        QStringList ops;
        for (const ExchangeSummary::Line &l : summary.operations())
            ops << l.name;
        for (const char *op : {"connect", "read", "Update", "flash dump", "memory listing", "clear data",
                               "clear power log", "clock", "pump", "check data", "zero calibration",
                               "span calibration", "alarm switch", "factory defaults"})
            QVERIFY2(ops.contains(QLatin1String(op)), op);
        // No log line may be left that the summary could not read.
        QCOMPARE(summary.unreadable(), 0);
    }

    void generationsInTimeOrder()
    {
        // Three runs, each its own log; rotation makes the older ones generations 2 and 1.
        QTemporaryDir dir;
        // The first pass rotates nothing and writes VP. The second moves VP to generation 1 and
        // writes XZ. The third moves VP to 2 and XZ to 1 and writes IN, so each file holds one W
        // line.
        for (const char *code : {"VP", "XZ", "IN"}) {
            SerialLog::rotate(dir.path());
            SerialLog::clear(dir.path());
            SerialLog log(dir.path());
            log.addLine(QStringLiteral("W : ") +
                        Frame::visible(Frame::build(QLatin1String(code) + QStringLiteral(",R,"))));
        }
        // The files are expected oldest first: generation 2, then 1, then the current log.
        const QStringList files = SerialLogSource::expand({dir.path()}, QString());
        QCOMPARE(files, (QStringList{SerialLog::filePath(dir.path(), 2), SerialLog::filePath(dir.path(), 1),
                                     SerialLog::filePath(dir.path())}));
        QStringList codes;
        for (const QString &f : files)
            for (const LogExchange &ex : decodeFile(f))
                codes << ex.code;
        // Decoding the files in that order gives the run order. The codes lack the trailing comma
        // that was framed.
        QCOMPARE(codes, (QStringList{"VP,R", "XZ,R", "IN,R"}));
    }
};

QTEST_GUILESS_MAIN(tst_linkanalyser_sim)
#include "tst_linkanalyser_sim.moc"
