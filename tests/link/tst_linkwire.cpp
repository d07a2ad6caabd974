// What the link puts on the wire and takes from it, operation by operation: the serial log's frame
// lines ("W : …", "R : …", time stamps dropped) against the simulated instrument, compared with the
// sequences kept in tests/data/linkwire. A change of the link's inner structure must leave these
// untouched; a change meant to alter the wire updates them on purpose:
//
//   TQ_LINKWIRE_REGENERATE=1 ctest -R tst_linkwire      (then review the diff of tests/data/linkwire)

#include "SimRig.h"
#include "support/TestFiles.h"

#include "config/CommandSequenceFile.h"
#include "link/LinkGlobals.h"

#include <QRegularExpression>
#include <QtTest>

#include <functional>

namespace {

using Operation = std::function<bool(SimRig &)>;

QString goldenPath(const QString &name)
{
    return QStringLiteral(TQ_LINKWIRE_DATA "/") + name + QStringLiteral(".txt");
}

// The frame lines of a serial log, without their time stamps. The instrument's clock (the answer to
// "HC,R,") is the one text that changes from run to run: its digits and checksum are masked.
QStringList frameLines(const QString &log)
{
    static const QRegularExpression frameLine(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d ([WR] : .*)$"));
    static const QRegularExpression clockAnswer(
        QStringLiteral("^(R : \\[STX\\]\\d{4}HC,R,)\\d{12}\\[ETX\\]..(.*)$"));
    QStringList lines;
    for (const QString &line : log.split(QStringLiteral("\r\n"))) {
        const QRegularExpressionMatch m = frameLine.match(line);
        if (!m.hasMatch())
            continue;
        QString text = m.captured(1);
        const QRegularExpressionMatch clock = clockAnswer.match(text);
        if (clock.hasMatch())
            text = clock.captured(1) + QStringLiteral("YYMMDDhhnnss[ETX]cc") + clock.captured(2);
        lines << text;
    }
    return lines;
}

// frmMain's "Update": every settings group, the gas library, pump and pressure only when set.
bool update(SimRig &r)
{
    clsInstrument &m = r.model;
    const bool library[2] = {m.Change_LSData(0), m.Change_LSData(1)};
    const bool pump = m.Change_FlowLevel();
    const bool pressure = m.Change_pressOffset();
    m.SetChangeFlags(true, false);
    m.setChange_LSData(0, library[0]);
    m.setChange_LSData(1, library[1]);
    m.setChange_FlowLevel(pump);
    m.setChange_pressOffset(pressure);
    return r.link.SetInstrument(&m);
}

// "Update2": the identity group.
bool update2(SimRig &r)
{
    r.model.SetChangeFlags(false, true);
    return r.link.SetInstrument(&r.model);
}

// "tq5000ctl import": a file exported from the instrument with three values changed, written, then
// read back.
bool seqImport(SimRig &r)
{
    clsInstrument &m = r.model;
    m.ClearChangeFlags();
    m.setChange_AlarmOnOff(false);
    const clsInstrument before = m;
    clsInstrument edited = m;
    edited.setIntervals(static_cast<qint16>(m.Intervals() + 1));
    edited.setCalLimit(static_cast<qint16>(m.CalLimit() + 1));
    edited.setWarning(0, m.Warning(0) - 1);
    if (!CommandSequenceFile::parse(CommandSequenceFile::contents(edited), m).ok())
        return false;
    CommandSequenceFile::clearUnchangedFlags(before, m);
    clsInstrument check;
    const bool ok = r.link.SetInstrument(&m) && r.link.GetInstrument(&check);
    r.link.setInstrument(&m);
    return ok;
}

bool flashDump(SimRig &r)
{
    return r.link.GetBinDump(r.path(QStringLiteral("flash.bin")), 0, 1023);
}

bool listing(SimRig &r)
{
    r.sim.device().setListingBytes(1000);
    return r.link.GetRomDump2(r.path(QStringLiteral("DumpEF.dat")));
}

bool zero(SimRig &r)
{
    r.sim.device().setBusyPolls(1);
    return r.link.ZeroCal(QStringLiteral("11111"));
}

bool span(SimRig &r)
{
    return r.link.SpanCal(QStringLiteral("10100,   50,*****, 25.0,*****,*****"));
}

} // namespace

Q_DECLARE_METATYPE(Operation)

class tst_linkwire : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { InstrumentModel.clear(); }

    // Each operation runs on a fresh, connected link; all but "connect" after a full read, as the
    // window and the command line do. Only the operation's own lines are compared.
    void sameFramesAsBefore_data()
    {
        QTest::addColumn<bool>("readFirst");
        QTest::addColumn<Operation>("operation");
        const auto none = [](SimRig &) { return true; };
        const auto read = [](SimRig &r) { return r.link.GetInstrument(&r.model); };
        QTest::newRow("connect") << false << Operation(none);
        QTest::newRow("fullread") << false << Operation(read);
        QTest::newRow("update") << true << Operation(update);
        QTest::newRow("update2") << true << Operation(update2);
        QTest::newRow("seqimport") << true << Operation(seqImport);
        QTest::newRow("flashdump") << false << Operation(flashDump);
        QTest::newRow("listing") << false << Operation(listing);
        QTest::newRow("zero") << false << Operation(zero);
        QTest::newRow("span") << false << Operation(span);
    }

    void sameFramesAsBefore()
    {
        QFETCH(bool, readFirst);
        QFETCH(Operation, operation);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        SimRig rig(3, 3);
        const bool connectOnly = name == u"connect";
        QVERIFY(QTest::qWaitFor(
            [&rig] { return rig.link.Connected() && rig.link.Status() == uclKdif::XchgDone; }, 5000));
        if (readFirst)
            QVERIFY(rig.link.GetInstrument(&rig.model));
        const qsizetype skip = connectOnly ? 0 : frameLines(rig.log()).size();
        QVERIFY(operation(rig));
        const QStringList lines = frameLines(rig.log()).mid(skip);
        QVERIFY(!lines.isEmpty());

        const QString golden = goldenPath(name);
        if (qEnvironmentVariableIsSet("TQ_LINKWIRE_REGENERATE")) {
            QVERIFY(writeFile(golden, (lines.join(QStringLiteral("\n")) + u'\n').toLatin1()));
            return;
        }
        const QByteArray kept = readFile(golden);
        QVERIFY2(!kept.isEmpty(), qPrintable(QStringLiteral("no sequence kept in %1").arg(golden)));
        QStringList expected = QString::fromLatin1(kept).split(u'\n');
        expected.removeLast(); // the file ends with a line end
        for (qsizetype i = 0; i < qMin(lines.size(), expected.size()); ++i)
            QVERIFY2(lines.at(i) == expected.at(i),
                     qPrintable(QStringLiteral("line %1: got \"%2\", kept \"%3\"")
                                    .arg(i + 1)
                                    .arg(lines.at(i), expected.at(i))));
        QCOMPARE(lines.size(), expected.size());
    }
};

QTEST_GUILESS_MAIN(tst_linkwire)
#include "tst_linkwire.moc"
