/*
 * Exercises SimInstrument as a byte-level device. Each test feeds command frames through receive()
 * and collects what the instrument emits on bytesToHost, then compares it with frames from
 * simwire, which works out checksums apart from the simulator. Around that loop the tests set
 * state through device() and through the fault, model, baud and split settings. They then check
 * stored fields, busy polls, flash reads, acknowledged listings, power-off silence and the
 * exchange log written by writeStats. SimOptions is tested both on its fault-spec parser and
 * through parse followed by apply onto an instrument. Every test builds its own instrument, so no
 * state carries between them.
 */
#include "SimFrame.h"
#include "SimInstrument.h"
#include "SimOptions.h"
#include "simwire.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace simwire;

// Registering SimFault lets it be a QTest column type read with QFETCH in faults().
Q_DECLARE_METATYPE(SimFault)

namespace {

// Sends `bytes` and gathers the answer until it ends with EOT, ETB or a lone CR, or `rawBytes`
// have come; gives up after two seconds.
QByteArray ask(SimInstrument &sim, const QByteArray &bytes, int rawBytes = 0)
{
    // The spy is made before receive() so bytes emitted during that call are recorded too.
    QSignalSpy spy(&sim, &SimInstrument::bytesToHost);
    sim.receive(bytes);
    QByteArray got;
    QElapsedTimer t;
    t.start();
    int taken = 0;
    while (t.elapsed() < 2000) {
        // taken counts the pieces already appended, so each recorded piece is added exactly once
        // across waits.
        for (; taken < spy.size(); ++taken)
            got += spy.at(taken).at(0).toByteArray();
        // With rawBytes a byte count decides, for answers with no terminator to look for;
        // otherwise a CR counts as the end only when it is the whole answer.
        const bool done = rawBytes > 0 ? got.size() >= rawBytes
                                       : !got.isEmpty() && (got.endsWith(EOT) || got.endsWith(ETB) ||
                                                            got == QByteArray(1, CR));
        if (done)
            break;
        spy.wait(50);
    }
    // On timeout the partial bytes are returned, and the callers' comparisons then reject them.
    return got;
}

// True when nothing at all comes back within `ms`.
bool staysSilent(SimInstrument &sim, const QByteArray &bytes, int ms = 80)
{
    QSignalSpy spy(&sim, &SimInstrument::bytesToHost);
    sim.receive(bytes);
    // wait returns true on the first bytesToHost within ms, so any output at all, even a fragment,
    // makes this false.
    return !spy.wait(ms);
}

QList<QByteArray> fieldsOf(const QByteArray &frame)
{
    // mid(5) drops the code, the mode letter and their two commas, e.g. "AF,R,1" leaves "1".
    return textOf(frame).mid(5).split(',');
}

// The instrument's read list: the 180 commands a full read sends, in order.
QList<QByteArray> readList()
{
    // The 30 fixed commands come first.
    QList<QByteArray> list = {"VP,R,", "XZ,R,", "XS,R,****", "IN,R,",   "HN,R,",   "HC,R,",  "AP,R,", "XP,R,",
                              "SD,R,", "SM,R,", "SC,R,",     "XB,R,",   "XW,R,",   "XT,R,",  "HF,R,", "GJ,R,",
                              "A1,R,", "A2,R,", "HA,R,",     "VS,R,",   "AT,R,",   "SG,R,",  "CP,R,", "UQ,R,",
                              "AF,R,", "BS,R,", "LS,R,",     "LI,R,01", "LI,R,02", "LI,R,03"};
    // Then 128 XS reads with four-digit upper-case hex indices from 0000 to 007F, and finally 22
    // more codes: 30 + 128 + 22 = 180.
    for (int n = 0; n < 128; ++n)
        list.append("XS,R," + QByteArray::number(n, 16).toUpper().rightJustified(4, '0'));
    for (const char *c : {"OG", "VG", "V2", "CC", "CF", "CM", "CA", "CD", "CL", "C3", "C4",
                          "C5", "CB", "CE", "CK", "C2", "C1", "C8", "CW", "CY", "CV", "CX"})
        list.append(QByteArray(c) + ",R,");
    return list;
}

} // namespace

class tst_siminstrument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("RC,R,") << wire("RC,R,", "FB") << wire("RC,R,TQ-5000", "64");
        QTest::newRow("AF,R,") << wire("AF,R,", "09") << wire("AF,R,1", "D8");
        QTest::newRow("XS,R,007F") << wire("XS,R,007F", "08") << wire("XS,R,007F,Point 128       ", "37");
        // An unknown code is answered with its own code and mode followed by NAK.
        QTest::newRow("ZZ,R, unknown") << wire("ZZ,R,", "DC") << wire(QByteArray("ZZ,R,") + NAK, "C7");
        QTest::newRow("XC,W,") << wire("XC,W,", "F0") << wire(QByteArray("XC,W,") + ACK, "EA");
        QTest::newRow("lower-case checksum") << wire("RC,R,", "fb") << wire("RC,R,TQ-5000", "64");
        // Bytes before STX are skipped, and the frame after them is still answered.
        QTest::newRow("noise before STX")
            << QByteArray("\xFFzz") + wire("RC,R,", "FB") << wire("RC,R,TQ-5000", "64");
    }
    void answers()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, answer);
        SimInstrument sim;
        QCOMPARE(ask(sim, command), answer);
    }

    void commandInPieces()
    {
        SimInstrument sim;
        const QByteArray command = wire("RC,R,", "FB");
        // The 14-byte frame arrives as 3, 5 and then the last 6 bytes, and only the third piece
        // completes it.
        sim.receive(command.left(3));
        sim.receive(command.mid(3, 5));
        QCOMPARE(ask(sim, command.mid(8)), wire("RC,R,TQ-5000", "64"));
    }

    void ignoresBadFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("RC,R, cc FC") << wire("RC,R,", "FC");
        // Address 0002 is refused too; FA keeps the checksum right, since '2' is one more than
        // '1'.
        QTest::newRow("address 0002") << QByteArray(1, STX) + "0002RC,R," + ETX + "FA" + EOT;
        QTest::newRow("no ETX") << QByteArray(1, STX) + "0001RC,R,FB" + EOT;
    }
    void ignoresBadFrames()
    {
        QFETCH(QByteArray, frame);
        SimInstrument sim;
        QVERIFY(staysSilent(sim, frame));
        // Each row counts as exactly one ignored frame.
        QCOMPARE(sim.ignoredFrames(), 1);
        QCOMPARE(ask(sim, wire("RC,R,", "FB")), wire("RC,R,TQ-5000", "64")); // and it still listens
    }

    void alarmWriteIsStoredAndEchoed()
    {
        SimInstrument sim;
        // The echo equals the command frame byte for byte.
        QCOMPARE(ask(sim, wire("AF,W,0", "D4")), wire("AF,W,0", "D4"));
        // The stored value is then read back.
        QCOMPARE(ask(sim, wire("AF,R,", "09")), wire("AF,R,0", "D9"));
    }

    void writeInReadForm()
    {
        SimInstrument sim;
        // "XB" is written in decimal and read in hex: the echo and later reads carry the hex form.
        QCOMPARE(ask(sim, wire("XB,W,10", "90")), wire("XB,W,000A", "20"));
        QCOMPARE(fieldsOf(ask(sim, frameOf("XB,R,"))), QList<QByteArray>{"000A"});
        // SG,W,5 is echoed with the field "1", not the 5 it carried.
        QCOMPARE(fieldsOf(ask(sim, frameOf("SG,W,5"))), QList<QByteArray>{"1"});
    }

    void writesStoreWhatTheyCarry_data()
    {
        QTest::addColumn<QByteArray>("write");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QByteArray>("fields");
        QTest::newRow("XZ,W,NEW USER        ")
            << QByteArray("XZ,W,NEW USER        ") << QByteArray("XZ,R,") << QByteArray("NEW USER        ");
        QTest::newRow("XS,W,0005,ABC") << QByteArray("XS,W,0005,ABC             ") << QByteArray("XS,R,0005")
                                       << QByteArray("0005,ABC             ");
        QTest::newRow("XS,W,****,HQ") << QByteArray("XS,W,****,HQ              ") << QByteArray("XS,R,****")
                                      << QByteArray("****,HQ              ");
        QTest::newRow("A1,W,   20, 19.0,  2.5,   30,*****")
            << QByteArray("A1,W,   20, 19.0,  2.5,   30,*****") << QByteArray("A1,R,")
            << QByteArray("   20, 19.0,  2.5,   30,*****");
        QTest::newRow("CW,W,0001,0002")
            << QByteArray("CW,W,0001,0002") << QByteArray("CW,R,") << QByteArray("0001,0002");
        // Both records are written with index 00, yet the read gives them as 0 and 1 without the
        // trailing comma, so the read numbers records by position.
        QTest::newRow("LS,W,00,... keeps its numbers")
            << QByteArray(
                   "LS,W,00,Hexane    ,100,1,%LEL,0007,3F800000,00,Propane   ,100,1,%LEL,0002,3FC00000,")
            << QByteArray("LS,R,")
            << QByteArray("0,Hexane    ,100,1,%LEL,0007,3F800000,1,Propane   ,100,1,%LEL,0002,3FC00000");
    }
    void writesStoreWhatTheyCarry()
    {
        QFETCH(QByteArray, write);
        QFETCH(QByteArray, read);
        QFETCH(QByteArray, fields);
        SimInstrument sim;
        // A write that is accepted is echoed as the very same frame.
        QCOMPARE(ask(sim, frameOf(write)), frameOf(write));
        // read.left(5) is the code and mode, and the stored fields follow them.
        QCOMPARE(textOf(ask(sim, frameOf(read))), read.left(5) + fields);
    }

    void malformedWritesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("write");
        QTest::newRow("AF,W,x") << QByteArray("AF,W,x");
        QTest::newRow("A1,W, four fields") << QByteArray("A1,W,   10,   10,   10,   10");
        QTest::newRow("A1,W,ALRM") << QByteArray("A1,W,ALRM,   10,   10,   10,   10");
        QTest::newRow("C1,W, three fields") << QByteArray("C1,W,1,2,3");
        QTest::newRow("GJ,W, short record") << QByteArray("GJ,W,CH4,x,y,z,w");
        // Read as YYMMDDhhmmss, this gives month 13, day 41, hour 25 and minutes and seconds 61.
        QTest::newRow("HC,W,241341256161") << QByteArray("HC,W,241341256161");
        // Index 0080 (128) is one past 007F, the last XS index in the read list.
        QTest::newRow("XS,W,0080,x") << QByteArray("XS,W,0080,x");
    }
    void malformedWritesAreRefused()
    {
        QFETCH(QByteArray, write);
        SimInstrument sim;
        // The field is captured first so the test can show that the refusal left it unchanged.
        const QByteArray before = sim.device().field(write.left(2));
        // A refused write is answered with its code and mode followed by NAK.
        QCOMPARE(textOf(ask(sim, frameOf(write))), write.left(5) + NAK);
        QCOMPARE(sim.device().field(write.left(2)), before);
    }

    // Every command of a full read gets an answer of its own code with a layout a reader accepts.
    void readListAnswersAll()
    {
        SimInstrument sim;
        const QList<QByteArray> list = readList();
        QCOMPARE(list.size(), 180);
        // Expected field counts per code; codes not listed are checked only for framing, echo of
        // code and mode, and absence of NAK.
        const QHash<QByteArray, int> counts = {{"GJ", 5}, {"A1", 5},  {"A2", 5}, {"LS", 14}, {"LI", 13},
                                               {"XS", 2}, {"HA", 10}, {"C1", 8}, {"C2", 8},  {"C8", 4},
                                               {"C5", 4}, {"CW", 2},  {"CV", 2}, {"CB", 4},  {"OG", 2},
                                               {"V2", 7}, {"HC", 1}};
        for (const QByteArray &command : list) {
            const QByteArray answer = ask(sim, frameOf(command));
            // Rebuilding the frame from its text checks both the layout and the checksum digits.
            QVERIFY2(answer.endsWith(EOT) && answer == frameOf(textOf(answer)), command.constData());
            QVERIFY2(textOf(answer).startsWith(command.left(5)), command.constData());
            QVERIFY2(!textOf(answer).contains(NAK), command.constData());
            const QList<QByteArray> fields = fieldsOf(answer);
            const QByteArray code = command.left(2);
            if (counts.contains(code))
                QVERIFY2(fields.size() == counts.value(code), command.constData());
            if (code == "GJ") {
                for (const QByteArray &f : fields)
                    QCOMPARE(f.size(), 25);
            }
            // contains() matches the code as a substring of this space-separated list, and the
            // first field of these codes must parse as a number.
            if (QByteArray("CY CX CE CK CF CM CD CL").contains(code)) {
                bool ok = false;
                fields.at(0).toDouble(&ok);
                QVERIFY2(ok, command.constData());
            }
        }
    }

    void clockFollowsHostWithOffset()
    {
        SimInstrument sim;
        // 3600 s puts the instrument clock one hour ahead of the host.
        sim.device().setClockOffset(3600);
        const QByteArray digits = fieldsOf(ask(sim, frameOf("HC,R,"))).at(0);
        QCOMPARE(digits.size(), 12);
        // The twelve digits read as YYMMDDhhmmss, with the year counted from 2000.
        const QDateTime got(
            QDate(2000 + digits.left(2).toInt(), digits.mid(2, 2).toInt(), digits.mid(4, 2).toInt()),
            QTime(digits.mid(6, 2).toInt(), digits.mid(8, 2).toInt(), digits.mid(10, 2).toInt()));
        // Two seconds of slack cover the exchange and a change of second between the answer and
        // this check.
        QVERIFY(qAbs(QDateTime::currentDateTime().addSecs(3600).secsTo(got)) <= 2);

        // Setting the clock moves the offset; the echo is the command itself.
        QCOMPARE(ask(sim, frameOf("HC,W,240302140509")), frameOf("HC,W,240302140509"));
        // The written time lies before now, so the offset turns negative.
        QVERIFY(sim.device().clockOffset() < 0);
        sim.device().setInvalidClock(true);
        // With the invalid-clock flag the read gives this fixed out-of-range value, the same one
        // that is refused as a write.
        QCOMPARE(fieldsOf(ask(sim, frameOf("HC,R,"))).at(0), QByteArray("241341256161"));
    }

    void channelWithoutSensor()
    {
        SimInstrument sim;
        // Channels are numbered 0 to 4 and match field positions, so channel 2 shows as field 2 of
        // GJ, A1 and DN.
        sim.device().setNoSensor(2);
        const QList<QByteArray> gas = fieldsOf(ask(sim, frameOf("GJ,R,")));
        // A missing sensor's gas record is 25 stars, the full width of a GJ field.
        QCOMPARE(gas.at(2), QByteArray(25, '*'));
        QVERIFY(gas.at(1) != QByteArray(25, '*'));
        QCOMPARE(fieldsOf(ask(sim, frameOf("A1,R,"))).at(2), QByteArray("*****"));
        QCOMPARE(fieldsOf(ask(sim, frameOf("DN,R,"))).at(2), QByteArray("*****"));
    }

    void liveReadingsMove()
    {
        SimInstrument sim;
        const QList<QByteArray> first = fieldsOf(ask(sim, frameOf("DN,R,")));
        const QList<QByteArray> second = fieldsOf(ask(sim, frameOf("DN,R,")));
        // DN gives five readings, and two reads in a row must differ.
        QCOMPARE(first.size(), 5);
        QVERIFY(first != second);
        bool ok = false;
        // Field 1 stays within 0.5 of 20.9.
        QVERIFY(qAbs(first.at(1).toDouble(&ok) - 20.9) < 0.5);
        QVERIFY(ok);
    }

    void longActionsAreBusyForSomePolls()
    {
        SimInstrument sim;
        // With two busy polls the first two checks (mode C) answer SUB and the third answers ACK.
        sim.device().setBusyPolls(2);
        QCOMPARE(ask(sim, wire("XC,W,", "F0")), wire(QByteArray("XC,W,") + ACK, "EA"));
        QCOMPARE(ask(sim, wire("XC,C,", "04")), wire(QByteArray("XC,C,") + SUB, "EA"));
        QCOMPARE(ask(sim, wire("XC,C,", "04")), wire(QByteArray("XC,C,") + SUB, "EA"));
        QCOMPARE(ask(sim, wire("XC,C,", "04")), wire(QByteArray("XC,C,") + ACK, "FE"));
    }

    void zeroCalibration()
    {
        SimInstrument sim;
        sim.device().setBusyPolls(1);
        sim.device().setNoSensor(4);
        // The request marks the channels to zero; with one busy poll the first check answers SUB.
        QCOMPARE(textOf(ask(sim, frameOf("SZ,W,11011"))), QByteArray("SZ,W,") + ACK);
        QCOMPARE(textOf(ask(sim, frameOf("SZ,C,"))), QByteArray("SZ,C,") + SUB);
        // Channel 2 was not asked for, channel 4 has no sensor.
        QCOMPARE(textOf(ask(sim, frameOf("SZ,C,"))), QByteArray("SZ,C,00101"));
        // Channel 0's reading afterwards is at most 1.0.
        QCOMPARE(fieldsOf(ask(sim, frameOf("DN,R,"))).at(0).trimmed().toDouble() <= 1.0, true);
        QCOMPARE(fieldsOf(ask(sim, frameOf("SO,R,"))).at(0).size(), 22);
    }

    void factoryResetWhenDefaultFinishes()
    {
        SimInstrument sim;
        // With zero busy polls the first UX,C check finishes at once with ACK.
        sim.device().setBusyPolls(0);
        ask(sim, frameOf("AF,W,0"));
        ask(sim, frameOf("UX,W,"));
        QCOMPARE(textOf(ask(sim, frameOf("UX,C,"))), QByteArray("UX,C,") + ACK);
        // AF, set to 0 just before, is back to 1 after the reset.
        QCOMPARE(fieldsOf(ask(sim, frameOf("AF,R,"))), QList<QByteArray>{"1"});
    }

    void powerOffSilencesForAWhile()
    {
        SimInstrument sim;
        // 150 ms of silence keeps the test short, and poweredOff is emitted once for RO,W.
        sim.setPowerOffSilence(150);
        QSignalSpy off(&sim, &SimInstrument::poweredOff);
        QCOMPARE(textOf(ask(sim, frameOf("RO,W,"))), QByteArray("RO,W,") + ACK);
        QCOMPARE(off.size(), 1);
        // While off, an RC gets no answer within 50 ms; QTRY then waits for power to return.
        QVERIFY(staysSilent(sim, wire("RC,R,", "FB"), 50));
        QTRY_VERIFY_WITH_TIMEOUT(!sim.isPoweredOff(), 2000);
        QCOMPARE(ask(sim, wire("RC,R,", "FB")), wire("RC,R,TQ-5000", "64"));
    }

    void flashBlocksAreRaw()
    {
        SimInstrument sim;
        // Flash blocks come without framing, so ask stops at a 512-byte count.
        const QByteArray block0 = ask(sim, frameOf("EP,R,0000"), 512);
        QCOMPARE(block0.size(), 512);
        QVERIFY(block0.startsWith("TQ-5000 FLASH IMAGE"));
        const QByteArray block = ask(sim, frameOf("EP,R,03FF"), 512);
        // Block 03FF (1023) is the last block answered; 0400 (1024) is refused with NAK.
        QCOMPARE(block, sim.device().flashImage().mid(qsizetype{1023} * 512, 512));
        QCOMPARE(textOf(ask(sim, frameOf("EP,R,0400"))), QByteArray("EP,R,") + NAK);
    }

    void listingWaitsForAcknowledgement()
    {
        SimInstrument sim;
        sim.device().setListingBytes(300); // frames of 128, 128 and 44 bytes
        const QByteArray first = ask(sim, wire("EF,R,", "05"));
        QVERIFY(first.endsWith(ETB));
        QCOMPARE(fieldsOf(first).at(1), QByteArray("1"));
        // Field 3 holds the data as upper-case hex, so 128 bytes become 256 characters, and the
        // last 44 bytes become 88.
        QCOMPARE(fieldsOf(first).at(3), sim.device().flashImage().left(128).toHex().toUpper());
        // Nothing more until the host acknowledges.
        QVERIFY(staysSilent(sim, QByteArray(), 60));
        // A negative acknowledgement brings the same frame again.
        QCOMPARE(ask(sim, wire(QByteArray(1, NAK) + "EF,R,", "F0", ETB)), first);
        const QByteArray second = ask(sim, wire(QByteArray(1, ACK) + "EF,R,", "FF", ETB));
        QVERIFY(second.endsWith(ETB));
        QCOMPARE(fieldsOf(second).at(1), QByteArray("2"));
        // The second acknowledgement carries ACK and four characters of the previous one.
        const QByteArray last = ask(sim, frameOf(QByteArray(1, ACK) + QByteArray(1, ACK) + "EF,", ETB));
        QVERIFY(last.endsWith(EOT));
        QCOMPARE(fieldsOf(last).at(1), QByteArray("3"));
        QCOMPARE(fieldsOf(last).at(3).size(), 88);
        // After the final EOT frame, a further acknowledgement gets no answer.
        QVERIFY(staysSilent(sim, frameOf(QByteArray(1, ACK) + "EF,R,", ETB), 60));
    }

    void faults_data()
    {
        QTest::addColumn<SimFault>("fault");
        QTest::addColumn<QByteArray>("answer");
        // Silence is the only fault with no bytes at all, so staysSilent checks it below.
        QTest::newRow("silence") << SimFault::Silence << QByteArray();
        // BadChecksum sends digits one off: 65 where 64 is right.
        QTest::newRow("bad checksum 65") << SimFault::BadChecksum << wire("RC,R,TQ-5000", "65");
        QTest::newRow("lone CR") << SimFault::LoneCr << QByteArray(1, CR);
        QTest::newRow("NAK") << SimFault::Nak << wire(QByteArray("RC,R,") + NAK, "E6");
        // Garbage puts the bytes set by setGarbage in front of an otherwise good answer.
        QTest::newRow("garbage") << SimFault::Garbage << QByteArray("#!") + wire("RC,R,TQ-5000", "64");
    }
    void faults()
    {
        QFETCH(SimFault, fault);
        QFETCH(QByteArray, answer);
        const QByteArray rc = wire("RC,R,", "FB");
        const QByteArray good = wire("RC,R,TQ-5000", "64");

        // Once, for one code: another code is not touched, the next RC is answered well.
        SimInstrument sim;
        sim.setGarbage("#!");
        // By default injectFault fires once, for the named code only.
        sim.injectFault(fault, "RC");
        QCOMPARE(ask(sim, wire("AF,R,", "09")), wire("AF,R,1", "D8"));
        if (answer.isEmpty())
            QVERIFY(staysSilent(sim, rc));
        else
            QCOMPARE(ask(sim, rc), answer);
        QCOMPARE(ask(sim, rc), good);

        // Always, for any code.
        sim.injectFault(fault, "*", -1);
        for (int i = 0; i < 3; ++i) {
            if (answer.isEmpty())
                QVERIFY(staysSilent(sim, rc, 40));
            else
                QCOMPARE(ask(sim, rc), answer);
        }
        sim.clearFaults();
        QCOMPARE(ask(sim, rc), good);
    }

    void refusedCommandsAreNotCarriedOut()
    {
        SimInstrument sim;
        // With NAK injected the write is refused, and AF keeps its value of 1.
        sim.injectFault(SimFault::Nak, "AF,W");
        ask(sim, frameOf("AF,W,0"));
        QCOMPARE(sim.device().field("AF"), QByteArray("1"));
        sim.injectFault(SimFault::BadChecksum, "AF,W");
        ask(sim, frameOf("AF,W,0"));
        QCOMPARE(sim.device().field("AF"), QByteArray("0")); // heard and done, only the answer spoilt
    }

    // "Echoes but does not store": the usual echo, and the instrument keeps its old value.
    void echoWithoutStoring()
    {
        SimInstrument sim;
        // After the first write A1 still holds 10 in its first field; the same write sent again
        // stores 12.
        sim.injectFault(SimFault::NoStore, "A1,W");
        const QByteArray write = frameOf("A1,W,   12, 19.5,  5.0,   25, 10.0");
        QCOMPARE(ask(sim, write), write);
        QCOMPARE(sim.device().field("A1"), QByteArray("   10, 19.5,  5.0,   25, 10.0"));
        QCOMPARE(ask(sim, write), write);
        QCOMPARE(sim.device().field("A1"), QByteArray("   12, 19.5,  5.0,   25, 10.0"));
    }

    void anotherModel()
    {
        SimInstrument sim;
        sim.setModel("TQ-5000X");
        // The model name is the data of the RC,R, answer, so the longer name changes the checksum
        // to 0C.
        QCOMPARE(ask(sim, wire("RC,R,", "FB")), wire("RC,R,TQ-5000X", "0C"));
    }

    void splitAnswersComeInPieces()
    {
        SimInstrument sim;
        sim.setSplitAnswers(4);
        QSignalSpy spy(&sim, &SimInstrument::bytesToHost);
        QCOMPARE(ask(sim, wire("RC,R,", "FB")), wire("RC,R,TQ-5000", "64"));
        // 21 bytes in pieces of at most 4 give 4+4+4+4+4+1, which is six emits.
        QCOMPARE(spy.size(), 6); // 21 bytes in pieces of 4
        for (const QList<QVariant> &piece : spy)
            QVERIFY(piece.at(0).toByteArray().size() <= 4);
    }

    void pacingAtBaudRate()
    {
        SimInstrument sim;
        sim.setBaudRate(9600);
        QElapsedTimer t;
        t.start();
        const QByteArray answer = ask(sim, wire("RC,R,", "FB"));
        const qint64 ns = t.nsecsElapsed();
        QCOMPARE(answer, wire("RC,R,TQ-5000", "64"));
        // 21 bytes of 10 bits at 9600 baud take 21.9 ms; the answer may not come earlier.
        const qint64 lineNs = qint64(answer.size()) * 10 * 1000000000 / 9600;
        QVERIFY2(ns >= lineNs, qPrintable(QString::number(ns)));
        // exchanges() logs each command heard, with its timing and answer size.
        const SimInstrument::Exchange e = sim.exchanges().constLast();
        QCOMPARE(e.command, QByteArray("RC,R,"));
        QCOMPARE(e.answerBytes, 21);
        QVERIFY(e.answerDoneNs - e.commandNs >= lineNs);
        // The two-second ceiling rules out a stalled answer being counted as paced.
        QVERIFY(e.answerDoneNs - e.commandNs < 2000000000);
    }

    void statsFile()
    {
        SimInstrument sim;
        ask(sim, wire("RC,R,", "FB"));
        QVERIFY(staysSilent(sim, wire("RC,R,", "FC"), 20)); // not counted: never heard
        sim.injectFault(SimFault::Silence, "AF");
        // A command silenced by a fault is still logged, with -1 as its answer time and 0 bytes.
        QVERIFY(staysSilent(sim, wire("AF,R,", "09"), 20));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stats.csv"));
        QVERIFY(sim.writeStats(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // A comment line comes first, then the header, then one row per exchange; split('\n')
        // leaves the CR of each CRLF line end in place.
        QVERIFY(lines.at(0).startsWith("#"));
        QCOMPARE(lines.at(1), QByteArray("seq,command,command_ns,answer_done_ns,answer_bytes\r"));
        const QList<QByteArray> rc = lines.at(2).trimmed().split(',');
        QCOMPARE(rc.size(), 7); // the quoted command holds two commas
        QCOMPARE(rc.at(0), QByteArray("1"));
        // The quoted command splits into three fields, so answer-done sits at index 5 and command
        // time at index 4.
        QVERIFY(rc.at(5).toLongLong() >= rc.at(4).toLongLong());
        QCOMPARE(rc.at(6), QByteArray("21"));
        QVERIFY(lines.at(3).startsWith("2,\"AF,R,\","));
        QVERIFY(lines.at(3).contains(",-1,0"));
    }

    void faultSpecs_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("times");
        // A spec is a code with an optional ":count" or ":always"; no count means once, and always
        // means -1.
        QTest::newRow("AF,W:3") << QStringLiteral("AF,W:3") << true << QByteArray("AF,W") << 3;
        // "*" stands for any code and comes back as an empty code.
        QTest::newRow("*:always") << QStringLiteral("*:always") << true << QByteArray() << -1;
        QTest::newRow("RC") << QStringLiteral("RC") << true << QByteArray("RC") << 1;
        // A non-numeric or zero count is refused, though the code part is still returned.
        QTest::newRow("RC:x") << QStringLiteral("RC:x") << false << QByteArray("RC") << 0;
        QTest::newRow("RC:0") << QStringLiteral("RC:0") << false << QByteArray("RC") << 0;
    }
    void faultSpecs()
    {
        QFETCH(QString, spec);
        QFETCH(bool, ok);
        QFETCH(QByteArray, code);
        QFETCH(int, times);
        QByteArray gotCode;
        int gotTimes = 0;
        QCOMPARE(SimOptions::parseFault(spec, &gotCode, &gotTimes), ok);
        QCOMPARE(gotCode, code);
        if (ok)
            QCOMPARE(gotTimes, times);
    }

    void commandLine()
    {
        SimOptions o;
        QString error;
        // --time-scale 0.05 shrinks the 3000 ms power-off time to 150 ms.
        QVERIFY(o.parse({"tq5000-sim", "--tcp", "0", "--model", "TQ-9", "--no-sensor", "3", "--silence",
                         "RC:always", "--nak", "AF,W", "--baud", "9600", "--busy-polls", "4",
                         "--power-off-ms", "3000", "--time-scale", "0.05"},
                        &error));
        SimInstrument sim;
        o.apply(sim);
        QCOMPARE(o.endpoint, SimOptions::Endpoint::Tcp);
        QCOMPARE(sim.model(), QByteArray("TQ-9"));
        QCOMPARE(sim.baudRate(), 9600);
        QCOMPARE(sim.device().busyPolls(), 4);
        QCOMPARE(sim.powerOffSilence(), 150);
        QVERIFY(!sim.device().hasSensor(3));
        // RC:always silences RC from the very first command.
        QVERIFY(staysSilent(sim, wire("RC,R,", "FB"), 20));

        SimOptions bad;
        // Channel 5 is outside 0 to 4, and the error names the option.
        QVERIFY(!bad.parse({"tq5000-sim", "--no-sensor", "5"}, &error));
        QVERIFY(error.contains(QLatin1String("--no-sensor")));
        // --pty and --tcp together are refused.
        QVERIFY(!bad.parse({"tq5000-sim", "--pty", "--tcp", "1"}, &error));
        // Zero, negative, above-100 and non-numeric scales are all refused, each with the option
        // named in the error.
        for (const char *scale : {"0", "-1", "101", "fast"}) {
            QVERIFY2(!SimOptions().parse({"tq5000-sim", "--time-scale", scale}, &error), scale);
            QVERIFY(error.contains(QLatin1String("--time-scale")));
        }
    }
};

QTEST_GUILESS_MAIN(tst_siminstrument)
#include "tst_siminstrument.moc"
