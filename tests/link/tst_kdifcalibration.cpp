// Calibration operations and the live-reading poll.

#include "SimRig.h"

#include "app/TimeSource.h"
#include "link/LinkGlobals.h"
#include "protocol/FieldCodec.h"
#include "protocol/Frame.h"
#include "support/FakeTransport.h"

#include <QtTest>

namespace {

// A link on a scripted line that answers each command text from a table (no entry: silence).
struct ScriptRig
{
    QTemporaryDir dir;
    clsInstrument model;
    uclKdif link;
    // Non-owning pointer kept before the transport is moved into the link; it stays valid only
    // while the link owns that transport.
    FakeTransport *wire = nullptr;

    explicit ScriptRig(const QHash<QString, QString> &answers)
    {
        link.setLogDirectory(dir.path());
        link.setRetry(2);
        link.setTimeout(1);
        link.setInstrument(&model);
        auto t = std::make_unique<FakeTransport>();
        t->setLinesOnAtOpen(false);
        t->setResponder([answers](FakeTransport &w, const QString &written) {
            // Drops the first 5 and the last 4 characters of the written frame to get the command
            // text, then picks the answer by its first five characters; "SZ,W,11111" is keyed by
            // "SZ,W,". A command with no entry gets no reply at all.
            const QString text = written.mid(5, written.size() - 9);
            const auto it = answers.constFind(text.left(5));
            if (it != answers.constEnd())
                w.reply(Frame::build(it.value()).toLatin1());
        });
        wire = t.get();
        link.setTransport(std::move(t));
        // Only the port is opened: no status is set, so each test starts the exchange itself
        // through the call it checks.
        link.setPortOpen(true);
    }
};

// One-character ACK and NAK strings, appended to an echoed command text to build a positive or
// negative answer.
const QString Ack(1, QChar(Frame::ACK));
const QString Nak(1, QChar(Frame::NAK));

} // namespace

class tst_kdifcalibration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TimeSource::setScale(0.05); }
    // Clears the global InstrumentModel before every test, so nothing one test leaves in it
    // reaches the next.
    void init() { InstrumentModel.clear(); }

    // Busy twice (SUB), then the five results; channel 2 has no sensor and reports "1".
    void zeroCalibration()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        // Two busy polls mean "SZ,C," goes out three times, two busy answers and then the result,
        // which is why the expected list holds one write and three checks.
        rig.sim.device().setBusyPolls(2);
        rig.sim.device().setNoSensor(2);
        QVERIFY(rig.link.ZeroCal(QStringLiteral("11111")));
        QCOMPARE(rig.commands, (QStringList{QStringLiteral("SZ,W,11111"), QStringLiteral("SZ,C,"),
                                            QStringLiteral("SZ,C,"), QStringLiteral("SZ,C,")}));
        // One character per channel, counted from 0: channel 2, which has no sensor, is the only
        // "1".
        QCOMPARE(rig.link.ZeroStatusText(), QStringLiteral("00100"));
    }

    void zeroRefused()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        QVERIFY(!rig.link.ZeroCal(QStringLiteral("1")));
        QCOMPARE(rig.commands, QStringList{QStringLiteral("SZ,W,1")}); // never repeated
        QVERIFY(rig.log().contains(QStringLiteral("---Calibration Upload Failed---")));
    }

    void zeroStatus_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("ok");
        // A "1" at the index means that channel failed, and an index outside 0..4 is false.
        QTest::newRow("SZ,C,00100 channel 2") << QStringLiteral("00100") << 2 << false;
        QTest::newRow("SZ,C,00100 channel 0") << QStringLiteral("00100") << 0 << true;
        QTest::newRow("SZ,C,00100 channel 4") << QStringLiteral("00100") << 4 << true;
        QTest::newRow("SZ,C,00000 channel 5") << QStringLiteral("00000") << 5 << false;
        QTest::newRow("SZ,C,00000 channel -1") << QStringLiteral("00000") << -1 << false;
        // " 000 " trims to three characters, so ZeroCal reports it unfinished and no channel reads
        // as ok.
        QTest::newRow("SZ,C, 000  (trimmed too short)") << QStringLiteral(" 000 ") << 0 << false;
    }

    void zeroStatus()
    {
        QFETCH(QString, result);
        QFETCH(int, index);
        QFETCH(bool, ok);
        ScriptRig rig({{QStringLiteral("SZ,W,"), QStringLiteral("SZ,W,") + Ack},
                       {QStringLiteral("SZ,C,"), QStringLiteral("SZ,C,") + result}});
        // Before any result has arrived, every channel reads as not zeroed.
        QCOMPARE(rig.link.ZeroStatus(0), false); // nothing known yet
        const bool finished = rig.link.ZeroCal(QStringLiteral("11111"));
        QCOMPARE(finished, result.trimmed().size() == 5);
        QCOMPARE(rig.link.ZeroStatus(index), ok);
        // A zero calibration leaves every span status false.
        QCOMPARE(rig.link.SpanStatus(index), false);
    }

    void span()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        QVERIFY(rig.link.SpanCal(QStringLiteral("10100,   50,*****, 25.0,*****,*****")));
        // Read like the zero result, "01011" makes channels 0 and 2 succeed and channels 1, 3 and
        // 4 fail, which the two checks below confirm.
        QCOMPARE(rig.link.SpanStatusText(), QStringLiteral("01011"));
        QVERIFY(rig.link.SpanStatus(0));
        QVERIFY(!rig.link.SpanStatus(1));
    }

    void concentration_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::newRow("SN,W,20.9") << QStringLiteral("SN,W,20.9") << true;
        QTest::newRow("SN,W,[NAK]") << QStringLiteral("SN,W,") + Nak << false;
        // An echo that ends at CR finishes the exchange as Done but carries no value, so zCal is
        // false while the status is still XchgDone; only the NAK row leaves another status.
        QTest::newRow("SN,W,[CR] (Done, nothing taken)") << QStringLiteral("SN,W,\r") << false;
    }

    void concentration()
    {
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        ScriptRig rig({{QStringLiteral("SN,W,"), answer}});
        QCOMPARE(rig.link.zCal(QStringLiteral("20.9")), ok);
        const bool done = rig.link.Status() == uclKdif::XchgDone;
        QCOMPARE(done, !answer.contains(Nak));
        // ScriptRig has no entry for Dw's command, so it gets silence and fails after its retries.
        QCOMPARE(rig.link.Dw(), false); // unanswered here
    }

    // Lp judges the echo against the model it is given and leaves the link's own model in place;
    // LpR reads into its model and keeps it as the link's model.
    void hydrocarbonMode()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        clsInstrument other;
        other.setHcMode(1);
        QVERIFY(rig.link.Lp(&other));
        // Lp sends the given model's mode ("LP,W,1") without replacing the link's own model.
        QCOMPARE(rig.link.Instrument(), &rig.model);
        QCOMPARE(rig.commands.last(), QStringLiteral("LP,W,1"));

        clsInstrument fresh;
        QVERIFY(rig.link.LpR(&fresh));
        QCOMPARE(fresh.HcMode(), qint16(1));
        // LpR reads into the model it is given and clears that model's change flag.
        QVERIFY(!fresh.Change_HCMode());
        QCOMPARE(rig.link.Instrument(), &fresh);
        QVERIFY(rig.link.Dw());
    }

    void autoCalibrationValues()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        clsInstrument cal;
        QVERIFY(rig.link.GetAutoCalDensty(&cal));
        QCOMPARE(cal.AutoCalib(0), 50.0f);
        QCOMPARE(cal.AutoCalib(1), 20.9f);
        QCOMPARE(rig.link.Instrument(), &rig.model);

        rig.sim.injectFault(SimFault::Silence, "SA,R", -1);
        // A read left unanswered fills all five calibration values with -101, leaves the link's
        // model in place and sets the status back to idle.
        QVERIFY(!rig.link.GetAutoCalDensty(&cal));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(cal.AutoCalib(i), -101.0f);
        QCOMPARE(rig.link.Instrument(), &rig.model);
        QCOMPARE(rig.link.Status(), uclKdif::XchgIdle);
    }

    // Switched on twice, the poll runs once: one reading a second.
    void liveReadings()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        QSignalSpy readings(&rig.link, &uclKdif::Densty);
        rig.link.setRunDensty(true);
        // The second switch-on must not start a second poll; with one reading per interval(1000)
        // over about 4.5 scaled seconds, 3 to 5 "DN,R," commands are expected.
        rig.link.setRunDensty(true);
        QVERIFY(rig.link.RunDensty());
        QTest::qWait(TimeSource::interval(1000) * 4 + TimeSource::interval(500));
        rig.link.setRunDensty(false);
        QVERIFY(!rig.link.RunDensty());
        QVERIFY(rig.link.Status() != uclKdif::XchgWaitRead);
        const qsizetype polls = rig.commands.count(QStringLiteral("DN,R,"));
        QVERIFY2(polls >= 3 && polls <= 5, qPrintable(QString::number(polls)));
        QVERIFY(readings.count() >= 3);
        // Each reading is written into the model, so the last signalled value on channel 1 equals
        // the model's LimitValue(1).
        QCOMPARE(readings.last().at(1).toFloat(), rig.model.LimitValue(1));
        QVERIFY(rig.model.LimitValue(1) > 20.0f && rig.model.LimitValue(1) < 21.5f);
        QTest::qWait(TimeSource::interval(1000) * 2);
        // Two more seconds after switching off bring no further polls.
        QCOMPARE(rig.commands.count(QStringLiteral("DN,R,")), polls);
    }

    // A reading left unanswered for a second is logged and the poll goes on.
    void liveReadingTimeout()
    {
        SimRig rig(3, 5);
        QVERIFY(rig.connect());
        // Only one "DN,R" goes unanswered, so the poll goes on and sends at least a second one.
        rig.sim.injectFault(SimFault::Silence, "DN,R", 1);
        rig.link.setRunDensty(true);
        QTRY_VERIFY_WITH_TIMEOUT(rig.commands.count(QStringLiteral("DN,R,")) >= 2, 5000);
        rig.link.setRunDensty(false);
        QVERIFY(rig.log().contains(QStringLiteral("--- Current reading download time out.Date=")));
    }

    // A reading the instrument refuses (NAK) or leaves unanswered is missing on every channel
    // (-101, never the last value or 0) and says why; the next answered one is a number again.
    void liveReadingMissing_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("NAK") << int(SimFault::Nak) << QStringLiteral("refused");
        QTest::newRow("no answer") << int(SimFault::Silence) << QStringLiteral("no answer");
    }

    void liveReadingMissing()
    {
        QFETCH(int, fault);
        QFETCH(QString, reason);
        SimRig rig(3, 5);
        QVERIFY(rig.connect());
        QSignalSpy readings(&rig.link, &uclKdif::Densty);
        QSignalSpy missing(&rig.link, &uclKdif::DenstyMissing);
        rig.link.setRunDensty(true);
        QVERIFY(readings.wait(5000));
        QVERIFY(readings.last().at(1).toFloat() > 20.0f);
        rig.sim.injectFault(SimFault(fault), "DN,R", 1);
        QVERIFY(missing.wait(5000));
        QVERIFY2(missing.last().at(0).toString().contains(reason),
                 qPrintable(missing.last().at(0).toString()));
        // Every argument of the last Densty signal is NoValue, so no channel keeps an old value or
        // shows 0.
        for (const QVariant &v : readings.last())
            QCOMPARE(v.toFloat(), FieldCodec::NoValue);
        QCOMPARE(rig.model.LimitValue(1), FieldCodec::NoValue);
        // The fault covered a single poll, so a later answered reading is a number again.
        QTRY_VERIFY_WITH_TIMEOUT(readings.last().at(1).toFloat() > 20.0f, 5000);
        rig.link.setRunDensty(false);
    }
};

QTEST_GUILESS_MAIN(tst_kdifcalibration)
#include "tst_kdifcalibration.moc"
