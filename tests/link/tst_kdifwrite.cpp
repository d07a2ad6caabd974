// The write sequence (SetInstrument) against the simulated instrument and a scripted line.

#include "SimRig.h"
#include "link/SerialLog.h"

#include "app/TimeSource.h"
#include "link/LinkGlobals.h"
#include "protocol/Frame.h"
#include "support/FakeTransport.h"

#include <QtTest>

namespace {

// One changed group: what the model gets, what goes on the wire (before the closing "DW,W,"),
// and the group's flag, which is clear afterwards unless `flagStays`.
struct WriteCase
{
    const char *name;
    void (*apply)(clsInstrument &);
    QStringList wire;
    bool (*flag)(const clsInstrument &);
    bool flagStays = false;
};

const QString Stars25(25, u'*');

const WriteCase &writeCase(int i)
{
    static const WriteCase cases[] = {
        {"XZ,W,NEW USER",
         [](clsInstrument &m) { m.setUserID(QStringLiteral("NEW USER")); },
         {QStringLiteral("XZ,W,NEW USER        ")},
         [](const clsInstrument &m) { return m.Change_UserID(); }},
        {"BS,W,SPEC-9 then XZ,W,U1",
         [](clsInstrument &m) {
             m.setUserID(QStringLiteral("U1"));
             m.setSpecNo(QStringLiteral("SPEC-9"));
         },
         {QStringLiteral("BS,W,SPEC-9    "), QStringLiteral("XZ,W,U1              ")},
         [](const clsInstrument &m) { return m.Change_UserID() || m.Change_SpecNo(); }},
        {"XS,W,0005,ABC",
         [](clsInstrument &m) { m.setStationList(5, QStringLiteral("ABC")); },
         {QStringLiteral("XS,W,0005,ABC             ")},
         [](const clsInstrument &m) { return m.Change_StationList(5); }},
        {"XS,W,****,HALL 2",
         [](clsInstrument &m) { m.setStationID(QStringLiteral("HALL 2")); },
         {QStringLiteral("XS,W,****,HALL 2          ")},
         [](const clsInstrument &m) { return m.Change_StationID(); }},
        {"GJ,W (channel 4 changed: all five records)",
         [](clsInstrument &m) { m.setChange_GasEnable(4, true); },
         {QStringLiteral("GJ,W,") + QStringList(5, Stars25).join(u',')},
         [](const clsInstrument &m) { return m.Change_GasEnable(4); }},
        {"LS,W,00,Methane",
         [](clsInstrument &m) {
             m.setLS_No(0, 7); // the number goes out as "00" whatever it holds
             m.setLS_Name(0, QStringLiteral("Methane"));
         },
         {QStringLiteral("LS,W,00,Methane   ,    0,    0,    ,0000,00000000,"
                         "00,          ,    0,    0,    ,0000,00000000,")},
         [](const clsInstrument &m) { return m.Change_LSData(0); }},
        {"XB,W,5 (echoed as hex 0005)",
         [](clsInstrument &m) { m.setConfirmation(5); },
         {QStringLiteral("XB,W,5")},
         [](const clsInstrument &m) { return m.Change_Confirmation(); }},
        {"SG,W,2 (echoed as flag 1)",
         [](clsInstrument &m) { m.setDemandZero(2); },
         {QStringLiteral("SG,W,2")},
         [](const clsInstrument &m) { return m.Change_DemandZero(); }},
        {"XT,W,000A",
         [](clsInstrument &m) { m.setLcdBackLight(10); },
         {QStringLiteral("XT,W,000A")},
         [](const clsInstrument &m) { return m.Change_LcdBackLight(); }},
        {"SD,W,1",
         [](clsInstrument &m) { m.setDispCalLimit(7); },
         {QStringLiteral("SD,W,1")},
         [](const clsInstrument &m) { return m.Change_DispCalLimit(); }},
        {"A1,W,   10,*****",
         [](clsInstrument &m) { m.setWarning(0, 10.0f); },
         {QStringLiteral("A1,W,   10,*****,*****,*****,*****")},
         [](const clsInstrument &m) { return m.Change_Warn(0); }},
        {"AF,W,0 (flag stays)",
         [](clsInstrument &m) { m.setAlarmOnOff(0); },
         {QStringLiteral("AF,W,0")},
         [](const clsInstrument &m) { return m.Change_AlarmOnOff(); },
         true},
    };
    return cases[i];
}
constexpr int WriteCases = 12;

// Answers every command with its own frame (an exact echo), "DW,W," with ACK, and the alarm-level
// writes with `levelEcho` when it is set.
void echoAll(FakeTransport &wire, const QString &levelEcho)
{
    wire.setResponder([levelEcho](FakeTransport &t, const QString &written) {
        const QString text = written.mid(5, written.size() - 9);
        if (text.startsWith(u"DW,W"))
            t.reply(Frame::build(QStringLiteral("DW,W,") + QChar(Frame::ACK)).toLatin1());
        else if (text.startsWith(u"A1,W") && !levelEcho.isEmpty())
            t.reply(Frame::build(levelEcho).toLatin1());
        else
            t.reply(written.toLatin1());
    });
}

} // namespace

class tst_kdifwrite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TimeSource::setScale(0.05); }
    void init() { InstrumentModel.clear(); }

    void oneGroup_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < WriteCases; ++i)
            QTest::newRow(writeCase(i).name) << i;
    }

    // Only the changed group goes out, in its wire form, then "DW,W,"; its flag is cleared.
    void oneGroup()
    {
        QFETCH(int, index);
        const WriteCase &c = writeCase(index);
        SimRig rig;
        QVERIFY(rig.connect());
        rig.model.ClearChangeFlags();
        rig.model.setChange_AlarmOnOff(false);
        c.apply(rig.model);

        QVERIFY(rig.link.SetInstrument(&rig.model));
        QCOMPARE(rig.commands, c.wire + QStringList{QStringLiteral("DW,W,")});
        QCOMPARE(c.flag(rig.model), c.flagStays);
        QVERIFY(rig.log().contains(QStringLiteral("---Instrument Upload Finished---")));
    }

    // A failed step stops the run: its flag and every later one stay set for the next call.
    void failedStepLeavesLaterFlags()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        rig.model.ClearChangeFlags();
        rig.model.setSpecNo(QStringLiteral("S"));
        rig.model.setUserID(QStringLiteral("U"));
        rig.model.setStationID(QStringLiteral("ST"));
        rig.model.setSerialNo(QStringLiteral("SN"));
        rig.model.setAlarmMode(1);
        rig.model.setStationList(3, QStringLiteral("X"));
        rig.sim.injectFault(SimFault::Silence, "XS,W", -1); // any answer to "XS,W" would do

        QVERIFY(!rig.link.SetInstrument(&rig.model));
        QCOMPARE(rig.commands.mid(0, 2),
                 (QStringList{QStringLiteral("BS,W,S         "), QStringLiteral("XZ,W,U               ")}));
        // The unanswered station write is repeated up to the retry limit, and nothing comes after it.
        QCOMPARE(rig.commands.mid(2), QStringList(4, QStringLiteral("XS,W,****,ST              ")));
        QVERIFY(!rig.model.Change_SpecNo());
        QVERIFY(!rig.model.Change_UserID());
        QVERIFY(rig.model.Change_StationID());
        QVERIFY(rig.model.Change_SerialNo());
        QVERIFY(rig.model.Change_AlarmMode());
        QVERIFY(rig.model.Change_StationList(3));
        QVERIFY(rig.log().contains(QStringLiteral("---Instrument Upload Failed---")));

        // A second call resumes with exactly the groups not yet written.
        rig.sim.clearFaults();
        rig.commands.clear();
        QVERIFY(rig.link.SetInstrument(&rig.model));
        QCOMPARE(rig.commands.first(), QStringLiteral("XS,W,****,ST              "));
        QCOMPARE(rig.commands.size(), 5); // XS, IN, AP, station 3, DW
        QVERIFY(!rig.model.Change_StationList(3));
    }

    // A stop asked for during a write takes effect before the next one: the write on the line is
    // confirmed, what was confirmed is stored ("DW,W,"), and the groups written and not written are
    // named; progress counts the groups of the plan.
    void stopBetweenGroups()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        rig.model.ClearChangeFlags();
        rig.model.setChange_AlarmOnOff(false);
        rig.model.setSpecNo(QStringLiteral("S"));
        rig.model.setUserID(QStringLiteral("U"));
        rig.model.setStationID(QStringLiteral("ST"));
        rig.model.setAlarmMode(1);
        QList<int> counted;
        int total = 0;
        QObject::connect(&rig.link, &uclKdif::WriteProgress, &rig.link, [&](const QString &, int n, int all) {
            counted << n;
            total = all;
        });
        QObject::connect(&rig.sim, &SimInstrument::commandReceived, &rig.link, [&](const QByteArray &text) {
            if (text.startsWith("XZ,W"))
                rig.link.StopWriting();
        });

        QVERIFY(!rig.link.SetInstrument(&rig.model));
        QVERIFY(rig.link.WriteStopped());
        QVERIFY(rig.link.WriteFailure().isEmpty());
        QCOMPARE(rig.commands,
                 (QStringList{QStringLiteral("BS,W,S         "), QStringLiteral("XZ,W,U               "),
                              QStringLiteral("DW,W,")}));
        QCOMPARE(counted, (QList<int>{1, 2}));
        QCOMPARE(total, 4);
        QCOMPARE(rig.link.WrittenGroups().size(), 2);
        QVERIFY(rig.link.WrittenGroups().at(1).startsWith(u"XZ"));
        QCOMPARE(rig.link.UnwrittenGroups().size(), 2);
        QVERIFY(rig.link.UnwrittenGroups().at(0).startsWith(u"XS"));
        QVERIFY(!rig.model.Change_UserID());
        QVERIFY(rig.model.Change_StationID() && rig.model.Change_AlarmMode());

        // The next write is not stopped by the last one's request and resumes where it stopped.
        rig.commands.clear();
        QObject::disconnect(&rig.sim, &SimInstrument::commandReceived, &rig.link, nullptr);
        QVERIFY(rig.link.SetInstrument(&rig.model));
        QVERIFY(!rig.link.WriteStopped());
        QCOMPARE(rig.commands.size(), 3); // XS, the alarm mode, DW
    }

    void nothingToWrite()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        rig.model.ClearChangeFlags();
        rig.model.setChange_AlarmOnOff(false);
        rig.model.setHcMode(1); // never written by this operation
        QVERIFY(!rig.link.SetInstrument(&rig.model));
        QVERIFY(rig.commands.isEmpty());
        QVERIFY(rig.model.Change_HCMode());
        QVERIFY(!rig.link.SetInstrument(nullptr));
    }

    // An alarm-level write counts only when the echo is the very frame sent: a different (valid)
    // echo is tried twice more before the next group; still unconfirmed, the write has failed:
    // nothing more is sent ("DW,W," neither), the flags stay set and the failure names the group.
    void levelEchoMismatch()
    {
        QTemporaryDir dir;
        clsInstrument model;
        uclKdif link;
        link.setLogDirectory(dir.path());
        link.setRetry(3);
        link.setTimeout(1);
        auto t = std::make_unique<FakeTransport>();
        t->setLinesOnAtOpen(false);
        FakeTransport *wire = t.get();
        link.setTransport(std::move(t));
        link.setPortOpen(true);
        echoAll(*wire, QStringLiteral("A1,W,   11,*****,*****,*****,*****"));

        model.ClearChangeFlags();
        model.setChange_AlarmOnOff(false);
        model.setWarning(0, 10.0f);
        model.setAlarm(1, 20.0f);
        model.setIntervals(30);
        QVERIFY(!link.SetInstrument(&model));

        QStringList texts;
        for (const QString &w : wire->written())
            texts << w.mid(5, w.size() - 9);
        const QString a1 = QStringLiteral("A1,W,   10,*****,*****,*****,*****");
        const QString a2 = QStringLiteral("A2,W,*****,   20,*****,*****,*****");
        QCOMPARE(texts, (QStringList{a1, a1, a1}));
        QVERIFY(model.Change_Warn(0));
        QVERIFY(model.Change_Alarm(1));
        QVERIFY(model.Change_Interval());
        const QString why =
            QStringLiteral("A1 (Warning) was not written: its echo did not match what was sent.");
        QCOMPARE(link.WriteFailure(), why);
        // An echo that never matched is no confirmation: the level group counts as not written.
        QVERIFY(link.WrittenGroups().isEmpty());
        QCOMPARE(link.UnwrittenGroups().first(), QStringLiteral("A1 (Warning)"));
        SerialLog::flushAll(); // lines held since the last answer
        QFile log(SerialLog::filePath(dir.path()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains(why.toLatin1()));
        QVERIFY(text.contains("---Instrument Upload Failed---"));

        // A mismatch once: the same group again at once, then the next.
        wire->clearWritten();
        echoAll(*wire, QString());
        int a1Answers = 0;
        wire->setResponder([&a1Answers](FakeTransport &t, const QString &written) {
            const QString text = written.mid(5, written.size() - 9);
            if (text.startsWith(u"DW,W"))
                t.reply(Frame::build(QStringLiteral("DW,W,") + QChar(Frame::ACK)).toLatin1());
            else if (text.startsWith(u"A1,W") && a1Answers++ == 0)
                t.reply(Frame::build(QStringLiteral("A1,W,   11,*****,*****,*****,*****")).toLatin1());
            else
                t.reply(written.toLatin1());
        });
        QVERIFY(link.SetInstrument(&model));
        texts.clear();
        for (const QString &w : wire->written())
            texts << w.mid(5, w.size() - 9);
        QCOMPARE(texts.mid(0, 3), (QStringList{a1, a1, a2}));
        QVERIFY(link.WriteFailure().isEmpty());
    }

    // Every group the write carries, then a look at what the instrument holds and a read-back.
    void fullWriteIsStored()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        clsInstrument &m = rig.model;
        m.setUserID(QStringLiteral("SVC-7"));
        m.setSerialNo(QStringLiteral("TQ5K-99"));
        m.setAlarmMode(2);
        m.setIntervals(0x78);
        m.setCalLimit(0x1F);
        m.setLogOverWrite(0);
        m.setStationList(5, QStringLiteral("ABC"));
        m.ApplyGasRecord(0, GasRecord{true, QStringLiteral("CH4"), 100.0f, 1.0f, 0, QStringLiteral("%LEL")});
        m.setWarning(0, 12.0f);
        m.setAlarm(0, 40.0f);
        m.setAutoZero(1);
        m.setFlowLevel(0x1234); // raises its own flag: SetChangeFlags leaves the pump level alone
        m.setpressOffset(0x3C);
        m.SetChangeFlags(true, true);

        QVERIFY(rig.link.SetInstrument(&m));
        // Not the station identifier, the manufacture number and 127 station names: never read nor set.
        QCOMPARE(rig.commands.size(), 24);
        QCOMPARE(rig.commands.last(), QStringLiteral("DW,W,"));
        const SimDevice &d = rig.sim.device();
        QCOMPARE(d.field("XZ"), QByteArray("SVC-7           "));
        QCOMPARE(d.field("IN"), QByteArray("TQ5K-99             "));
        QCOMPARE(d.field("AP"), QByteArray("2"));
        QCOMPARE(d.field("XP"), QByteArray("0078"));
        QCOMPARE(d.field("SC"), QByteArray("001F"));
        QCOMPARE(d.field("XW"), QByteArray("0"));
        QCOMPARE(d.station(5), QByteArray("ABC             "));
        QVERIFY(d.field("GJ").startsWith("CH4          100    1%LEL,"));
        QVERIFY(d.field("A1").startsWith("   12,"));
        QVERIFY(d.field("A2").startsWith("   40,"));
        QCOMPARE(d.field("SJ"), QByteArray("1"));
        QCOMPARE(d.field("CP"), QByteArray("1234"));
        QCOMPARE(d.field("HF"), QByteArray("3C"));
        QVERIFY(!m.Change_FlowLevel() && !m.Change_pressOffset());
        QVERIFY(!m.Change_UserID() && !m.Change_StationList(127) && !m.Change_Warn(0) &&
                !m.Change_Interval());

        // Read back into a fresh model: the values written come back.
        clsInstrument back;
        QVERIFY(rig.link.GetInstrument(&back));
        QCOMPARE(back.UserID(), QStringLiteral("SVC-7"));
        QCOMPARE(back.SerialNo(), QStringLiteral("TQ5K-99"));
        QCOMPARE(back.AlarmMode(), qint16(2));
        QCOMPARE(back.Intervals(), qint16(0x78));
        QCOMPARE(back.CalLimit(), qint16(0x1F));
        QCOMPARE(back.LogOverWrite(), qint16(0));
        QCOMPARE(back.StationList(5).trimmed(), QStringLiteral("ABC"));
        QCOMPARE(back.GasRecordOf(0), m.GasRecordOf(0));
        QCOMPARE(back.Warning(0), 12.0f);
        QCOMPARE(back.Alarm(0), 40.0f);
        QCOMPARE(back.AutoZero(), qint16(1));
        QVERIFY(!back.GasEnabled(1)); // written as a channel without sensor
    }
    // STEL, TWA and auto-zero read, edited, written (levels confirmed by their exact echo) and read
    // back; an "Update" after a read writes the auto-zero the instrument holds.
    void stelTwaAutoZeroRoundTrip()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        rig.sim.device().setField("SJ", "1");
        clsInstrument &m = rig.model;
        QVERIFY(rig.link.GetInstrument(&m));
        QCOMPARE(m.Stel(2), 15.0f);
        QCOMPARE(m.Twa(3), 25.0f);
        QCOMPARE(m.AutoZero(), qint16(1));

        m.setStel(2, 20.0f);
        m.setTwa(3, 30.0f);
        m.SetChangeFlags(true, false); // what "Update" marks
        rig.commands.clear();
        QVERIFY(rig.link.SetInstrument(&m));
        QVERIFY(rig.commands.contains(QStringLiteral("AS,W,*****,*****, 20.0,  200,*****")));
        QVERIFY(rig.commands.contains(QStringLiteral("AW,W,*****,*****,  1.0,   30,*****")));
        QVERIFY(rig.commands.contains(QStringLiteral("SJ,W,1")));
        QVERIFY(!m.Change_Stel(2) && !m.Change_Twa(3));

        clsInstrument back;
        QVERIFY(rig.link.GetInstrument(&back));
        QCOMPARE(back.Stel(2), 20.0f);
        QCOMPARE(back.Twa(3), 30.0f);
        QCOMPARE(back.Stel(0), -101.0f);
        QCOMPARE(back.AutoZero(), qint16(1));
    }

    // After a read that left auto-zero or STEL unread, "Update" neither writes the program's default
    // auto-zero nor a STEL group whose other channels would go out as "not used".
    void unreadValuesAreNotWritten()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        rig.sim.injectFault(SimFault::Nak, "SJ,R", -1);
        rig.sim.injectFault(SimFault::Nak, "AS,R", -1);
        clsInstrument &m = rig.model;
        QVERIFY(rig.link.GetInstrument(&m));
        m.SetChangeFlags(true, false);
        rig.commands.clear();
        QVERIFY(rig.link.SetInstrument(&m));
        QVERIFY(rig.commands.filter(QStringLiteral("SJ,W")).isEmpty());
        QCOMPARE(rig.sim.device().field("SJ"), QByteArray("0"));

        // A STEL change (a gas change raises it) on an instrument that does not give STEL is dropped
        // with a note; the rest of the "Update" is written, and so is every later one.
        const QString note = QStringLiteral(
            "AS (Stel) not written: the instrument did not give these levels, so the change was dropped.");
        for (int round = 0; round < 2; ++round) {
            m.setStel(2, 10.0f);
            m.SetChangeFlags(true, false);
            rig.commands.clear();
            QVERIFY(rig.link.SetInstrument(&m));
            QVERIFY(rig.commands.filter(QStringLiteral("AS,W")).isEmpty());
            QVERIFY(!rig.commands.filter(QStringLiteral("A1,W")).isEmpty());
            QVERIFY(!m.Change_Stel(2));
            QCOMPARE(rig.link.WriteNotes(), QStringList{note});
        }
        QVERIFY(rig.log().contains(note));

        // The STEL change alone: nothing is written, and the failure says why.
        m.ClearChangeFlags();
        m.setChange_AlarmOnOff(false);
        m.setStel(2, 10.0f);
        rig.commands.clear();
        QVERIFY(!rig.link.SetInstrument(&m));
        QVERIFY(rig.commands.isEmpty());
        QCOMPARE(rig.link.WriteFailure(), note);
    }

    // Identity values neither read nor set ("Update2" after a settings file was imported without a
    // read) are never written: nothing goes out, and the failure names what is missing. Set by the
    // technician, a value is written; once read, all of them are.
    void unknownIdentityIsNotWritten()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        clsInstrument &m = rig.model;
        m.setCalLimit(90); // as an imported settings file would
        m.SetChangeFlags(false, true);
        QVERIFY(!rig.link.SetInstrument(&m));
        QVERIFY(rig.commands.isEmpty());
        QCOMPARE(
            rig.link.WriteFailure(),
            QStringLiteral("Not written, as it was neither read from the instrument nor set: XZ (User ID), "
                           "XS (Station ID), IN (Serial No.), HN (Manufacture number), XS (StationList). "
                           "Read the instrument first."));
        QVERIFY(!m.Change_SerialNo());
        QCOMPARE(rig.sim.device().field("IN"), QByteArray("TQ5K-24A-000123     "));

        m.setUserID(QStringLiteral("TECH"));
        m.SetChangeFlags(false, true);
        QVERIFY(rig.link.SetInstrument(&m));
        QCOMPARE(rig.commands,
                 (QStringList{QStringLiteral("XZ,W,TECH            "), QStringLiteral("DW,W,")}));
        QCOMPARE(rig.link.WriteNotes().size(), 1);

        QVERIFY(rig.link.GetInstrument(&m));
        m.SetChangeFlags(false, true);
        rig.commands.clear();
        QVERIFY(rig.link.SetInstrument(&m));
        QCOMPARE(rig.commands.size(), 4 + clsInstrument::Stations + 1);
        QVERIFY(rig.link.WriteNotes().isEmpty());
    }

    // A write that fails names the group and why, in the failure text and the serial log.
    void failureNamesGroupAndCause_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("cause");
        QTest::newRow("wrong echo") << int(SimFault::WrongEcho)
                                    << QStringLiteral("its echo did not match what was sent");
        QTest::newRow("refused") << int(SimFault::Nak) << QStringLiteral("the instrument refused it");
        QTest::newRow("no answer") << int(SimFault::Silence)
                                   << QStringLiteral("the instrument did not answer");
        QTest::newRow("broken answer")
            << int(SimFault::Garbled)
            << QStringLiteral("its answer came broken (damaged or not readable), so it is not confirmed");
    }
    void failureNamesGroupAndCause()
    {
        QFETCH(int, fault);
        QFETCH(QString, cause);
        SimRig rig;
        QVERIFY(rig.connect());
        rig.model.ClearChangeFlags();
        rig.model.setChange_AlarmOnOff(false);
        rig.model.setCalLimit(90);
        rig.sim.injectFault(SimFault(fault), "SC,W", -1);
        QVERIFY(!rig.link.SetInstrument(&rig.model));
        const QString why = QStringLiteral("SC (Cal.Interval(Days)) was not written: %1.").arg(cause);
        QCOMPARE(rig.link.WriteFailure(), why);
        QVERIFY2(rig.log().contains(why), qPrintable(rig.log().right(400)));
        QVERIFY(rig.model.Change_CalLimit());
    }

    // The plan is what SetInstrument sends when every write is confirmed; the model is untouched.
    void writePlan()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        clsInstrument &m = rig.model;
        m.ClearChangeFlags();
        m.setChange_AlarmOnOff(false);
        m.setUserID(QStringLiteral("U1"));
        m.setWarning(0, 10.0f);
        const QStringList plan = uclKdif::WritePlan(m);
        QVERIFY(m.Change_UserID() && m.Change_Warn(0));
        QVERIFY(rig.commands.isEmpty());
        QVERIFY(rig.link.SetInstrument(&m));
        QCOMPARE(plan, rig.commands);
    }
};

QTEST_GUILESS_MAIN(tst_kdifwrite)
#include "tst_kdifwrite.moc"
