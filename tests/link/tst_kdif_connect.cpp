#include "SimRig.h"

#include "SimDevice.h"
#include "app/Messages.h"
#include "app/TimeSource.h"
#include "link/LinkGlobals.h"

#include <QSignalSpy>
#include <QtTest>

// Finding an instrument that appears late, and telling why an exchange failed, against the
// in-process simulated instrument.
class tst_kdif_connect : public QObject
{
    Q_OBJECT

    static int probes(const SimRig &r) { return int(r.commands.count(QStringLiteral("RC,R,"))); }

private Q_SLOTS:
    void initTestCase() { TimeSource::setScale(0.05); }

    // The instrument stays silent for longer than a round of probes, then answers: the link keeps
    // probing at rest between rounds, reports the silence once, and connects by itself.
    void lateInstrumentIsFound()
    {
        SimRig r(3);
        r.sim.injectFault(SimFault::Silence, "RC", -1);
        QSignalSpy alarm(&r.link, &uclKdif::AlarmMessage);
        QSignalSpy connected(&r.link, &uclKdif::OnConnect);
        r.link.setStatus(uclKdif::XchgDone);

        QVERIFY(alarm.wait(5000));
        QCOMPARE(alarm.at(0).at(0).toString(), LoadMessage(Msg::NoResponseLinkLost));
        QCOMPARE(probes(r), 3);
        // Two more rounds, still reported only once.
        QTRY_VERIFY_WITH_TIMEOUT(probes(r) >= 9, 10000);
        QCOMPARE(alarm.size(), 1);

        r.sim.clearFaults();
        QVERIFY(connected.wait(5000));
        QTRY_COMPARE(r.link.Status(), uclKdif::XchgDone);
        QCOMPARE(r.model.AlarmOnOff(), qint16(1));
    }

    // A closed port, or a rest of 0, ends the probing for good.
    void probingStops_data()
    {
        QTest::addColumn<bool>("closePort");
        QTest::newRow("port closed") << true;
        QTest::newRow("no rest") << false;
    }
    void probingStops()
    {
        QFETCH(bool, closePort);
        SimRig r(2);
        r.sim.injectFault(SimFault::Silence, "RC", -1);
        if (!closePort)
            r.link.setProbeRest(0);
        QSignalSpy alarm(&r.link, &uclKdif::AlarmMessage);
        r.link.setStatus(uclKdif::XchgDone);
        QVERIFY(alarm.wait(5000));
        if (closePort)
            r.link.setPortOpen(false);
        const int sent = probes(r);
        QTest::qWait(TimeSource::interval(100) * 80);
        QCOMPARE(probes(r), sent);
        QCOMPARE(r.link.LinkStatus(), uclKdif::LinkDown);
    }

    // Why an alarm switch failed, and the state read back afterwards: a spoilt echo of a switch
    // the instrument did carry out reads back as the new state.
    void switchFailure_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("carriedOut");
        QTest::newRow("confirmed") << -1 << int(uclKdif::Failure::None) << true;
        QTest::newRow("unanswered") << int(SimFault::Silence) << int(uclKdif::Failure::NoAnswer) << false;
        QTest::newRow("NAK") << int(SimFault::Nak) << int(uclKdif::Failure::Refused) << false;
        QTest::newRow("wrong echo") << int(SimFault::WrongEcho) << int(uclKdif::Failure::Unconfirmed)
                                    << false;
        QTest::newRow("bad checksum")
            << int(SimFault::BadChecksum) << int(uclKdif::Failure::BrokenAnswer) << true;
        QTest::newRow("garbled") << int(SimFault::Garbled) << int(uclKdif::Failure::BrokenAnswer) << true;
    }
    void switchFailure()
    {
        QFETCH(int, fault);
        QFETCH(int, failure);
        QFETCH(bool, carriedOut);
        SimRig r(2);
        r.link.setStatus(uclKdif::XchgDone);
        QVERIFY(r.connect());
        if (fault >= 0)
            r.sim.injectFault(SimFault(fault), "AF,W", -1);

        QCOMPARE(r.link.AlarmFunctionOnOff(QStringLiteral("0")), fault < 0);
        QCOMPARE(int(r.link.LastFailure()), failure);
        QCOMPARE(r.model.AlarmOnOff(), qint16(fault < 0 ? 0 : 1));
        QCOMPARE(r.sim.device().field("AF"), carriedOut ? QByteArray("0") : QByteArray("1"));

        QSignalSpy inter(&r.link, &uclKdif::InterMessage);
        QVERIFY(r.link.ReadAlarmFunction());
        QCOMPARE(inter.last().at(0).toString(), carriedOut ? QStringLiteral("OFF") : QStringLiteral("ON"));
        QCOMPARE(r.model.AlarmOnOff(), qint16(carriedOut ? 0 : 1));
    }

    // The line lost while the switch waits for its echo ends the wait as Done; that is no
    // confirmation.
    void lineLostDuringSwitch()
    {
        SimRig r(2, 3);
        r.link.setStatus(uclKdif::XchgDone);
        QVERIFY(r.connect());
        r.sim.injectFault(SimFault::Silence, "AF,W", -1);
        QObject::connect(&r.sim, &SimInstrument::commandReceived, &r.sim, [&r](const QByteArray &text) {
            if (text.startsWith("AF,W"))
                QMetaObject::invokeMethod(
                    &r.sim, [&r] { r.sim.unplug(); }, Qt::QueuedConnection);
        });
        QVERIFY(!r.link.AlarmFunctionOnOff(QStringLiteral("0")));
        QCOMPARE(r.link.LastFailure(), uclKdif::Failure::LineLost);
        QCOMPARE(r.model.AlarmOnOff(), qint16(1));
        QVERIFY(!r.link.ReadAlarmFunction());
        QCOMPARE(r.link.LastFailure(), uclKdif::Failure::PortClosed);
    }
};

QTEST_GUILESS_MAIN(tst_kdif_connect)
#include "tst_kdif_connect.moc"
