// Maintenance operations of the link against the simulated instrument.

#include "SimRig.h"

#include "app/TimeSource.h"
#include "link/LinkGlobals.h"

#include <QElapsedTimer>
#include <QtTest>

// Runs each maintenance operation of the link against the simulator held by SimRig, then checks
// the command texts the simulator received, the exchange status, the serial log and, for the
// waiting operations, the elapsed time. Time limits are compared with TimeSource::interval, so
// they follow whatever scale initTestCase sets. Each test builds and connects its own rig. init
// clears the global InstrumentModel before every test, so no instrument state carries from one
// test to the next.
class tst_kdifmaintenance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TimeSource::setScale(0.05); }
    void init() { InstrumentModel.clear(); }

    // "which" picks the call in simpleCommands; "wire" is the one command text the simulator must
    // receive. Rows 4 and 5 share the default branch, which passes that text to sendCompensation
    // unchanged.
    void simpleCommands_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("wire");
        QTest::newRow("HC,W,240302140509") << 0 << QStringLiteral("HC,W,240302140509");
        QTest::newRow("BP,W,10") << 1 << QStringLiteral("BP,W,10");
        QTest::newRow("BP,W,1") << 2 << QStringLiteral("BP,W,1");
        QTest::newRow("XH,E,") << 3 << QStringLiteral("XH,E,");
        QTest::newRow("C1,E,") << 4 << QStringLiteral("C1,E,");
        QTest::newRow("BP,R,") << 5 << QStringLiteral("BP,R,");
    }

    void simpleCommands()
    {
        QFETCH(int, which);
        QFETCH(QString, wire);
        SimRig rig;
        QVERIFY(rig.connect());
        bool ok = false;
        switch (which) {
        // The date 2024-03-02 14:05:09 must go out as "240302140509": two-digit year, then month,
        // day, hour, minute and second.
        case 0: ok = rig.link.SetDateTime(QDateTime(QDate(2024, 3, 2), QTime(14, 5, 9))); break;
        case 1: ok = rig.link.SetPump("10"); break;
        // The boolean form sends "1", while SetPump("10") sends its string as given.
        case 2: ok = rig.link.SetPump(true); break;
        case 3: ok = rig.link.SetCheckData(); break;
        default: ok = rig.link.sendCompensation(wire); break;
        }
        QVERIFY(ok);
        QCOMPARE(rig.commands, QStringList{wire});
        // Exactly one command and a success status show that none of these calls repeats or polls.
        QCOMPARE(rig.link.Status(), uclKdif::XchgDone);
    }

    // The clock echo must be the frame sent; a refusal fails after the repeats.
    void clockRefused()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        // Every clock write is answered with NAK, so each repeat is refused and the log records
        // the response error.
        rig.sim.injectFault(SimFault::Nak, "HC,W", -1);
        QVERIFY(!rig.link.SetDateTime(QDateTime(QDate(2024, 3, 2), QTime(14, 5, 9))));
        QVERIFY(rig.log().contains(QStringLiteral("<<< Response error >>>")));
        // An invalid QDateTime fails as well.
        QVERIFY(!rig.link.SetDateTime(QDateTime()));
    }

    void clearWithPolling_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("logged");
        QTest::newRow("XC,W, XC,C,") << QStringLiteral("XC")
                                     << QStringLiteral("--- Data Remove Finished---.");
        QTest::newRow("XY,W, XY,C,") << QStringLiteral("XY")
                                     << QStringLiteral("--- Data Remove Finished---.");
        QTest::newRow("UX,W, UX,C,") << QStringLiteral("UX") << QStringLiteral("DEFAULT finished");
    }

    // Two busy answers (SUB), then ACK: three queries about 5 s apart.
    void clearWithPolling()
    {
        QFETCH(QString, code);
        QFETCH(QString, logged);
        SimRig rig;
        QVERIFY(rig.connect());
        // Two busy answers mean the third query gets ACK, so four commands leave in all: one write
        // and three checks.
        rig.sim.device().setBusyPolls(2);
        QElapsedTimer clock;
        clock.start();
        const bool ok = code == u"XC"   ? rig.link.BodyDataClear()
                        : code == u"XY" ? rig.link.PowerDataClear()
                                        : rig.link.DefaultInstrument();
        QVERIFY(ok);
        const QString check = code + QStringLiteral(",C,");
        QCOMPARE(rig.commands, (QStringList{code + QStringLiteral(",W,"), check, check, check}));
        // Each of the three queries follows a wait of one scaled 5 s interval; the 5 ms taken off
        // allows for timer rounding.
        QVERIFY(clock.elapsed() >= 3 * TimeSource::interval(5000) - 5);
        QVERIFY(rig.log().contains(logged));
    }

    // A write that fails ends the operation at once: no query, no pause.
    void defaultFailsWithoutPolling()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        rig.sim.injectFault(SimFault::Silence, "UX,W", -1);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!rig.link.DefaultInstrument());
        // One write with no repeat, and the elapsed-time check below shows that no polling pause
        // started.
        QCOMPARE(rig.commands, QStringList{QStringLiteral("UX,W,")}); // never repeated
        QCOMPARE(rig.link.Status(), uclKdif::XchgFailed);
        QVERIFY(clock.elapsed() < TimeSource::interval(5000));
        QVERIFY(rig.log().contains(QStringLiteral("DEFAULT failed")));
    }

    // Cancel ends a polling loop that would otherwise never end.
    void cancelEndsPolling_data()
    {
        QTest::addColumn<bool>("zero");
        QTest::newRow("XC,C, busy") << false;
        QTest::newRow("SZ,C, busy") << true;
    }

    void cancelEndsPolling()
    {
        QFETCH(bool, zero);
        SimRig rig;
        QVERIFY(rig.connect());
        // 1000 busy answers keep the polling going far longer than the time limit below, so only
        // the cancel can end it in time.
        rig.sim.device().setBusyPolls(1000);
        QObject::connect(&rig.sim, &SimInstrument::commandReceived, &rig.link,
                         [&rig](const QByteArray &text) {
                             // Cancel is asked for once the same query has arrived twice. It is
                             // queued with a zero-delay timer, so it is set from the event loop
                             // after the current command has been handled.
                             if (text.contains(",C,") && rig.commands.count(QString::fromLatin1(text)) == 2)
                                 QTimer::singleShot(0, &rig.link, [&rig] { rig.link.setCancel(true); });
                         });
        QElapsedTimer clock;
        clock.start();
        const bool ok = zero ? rig.link.ZeroCal(QStringLiteral("11111")) : rig.link.BodyDataClear();
        QVERIFY(!ok);
        // At most the write and three queries may leave before the cancel takes effect.
        QVERIFY(rig.commands.size() <= 4);
        QVERIFY(clock.elapsed() < qint64{10} * TimeSource::interval(5000));
    }

    // The instrument is switched off; the line is closed for 5 s and the link starts over.
    void powerOff()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        rig.sim.setPowerOffSilence(10);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(rig.link.BodyPowerOff());
        // The line stays closed for at least one scaled 5 s interval before the call returns.
        QVERIFY(clock.elapsed() >= TimeSource::interval(5000));
        QCOMPARE(rig.commands, QStringList{QStringLiteral("RO,W,")});
        QVERIFY(!rig.link.Connected());
        QCOMPARE(rig.link.LinkStatus(), uclKdif::LinkDown);
        QCOMPARE(rig.link.Status(), uclKdif::XchgReset);
        QVERIFY(!rig.link.PortOpen());
        const QString log = rig.log();
        // The start message must be logged before the finish message.
        QVERIFY(log.indexOf(QStringLiteral("---Auto Power OFF Start Sequence---")) <
                log.indexOf(QStringLiteral("---Auto Power OFF Finished---")));
    }
};

QTEST_GUILESS_MAIN(tst_kdifmaintenance)
#include "tst_kdifmaintenance.moc"
