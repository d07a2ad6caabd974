/*
 * Runs the link against the in-process simulated instrument through a simulated transport,
 * checking the connection, alarm switching and loss of the line. Each test builds a fresh Rig,
 * which gives the link its own model, a temporary log directory and the simulator before any
 * exchange starts. The Rig's connect() opens the port, sets the status that starts the opening
 * exchange, and waits for it to finish. Faults are injected on the simulator before connecting, so
 * they affect every exchange the test observes.
 */
#include "SimDevice.h"
#include "SimInstrument.h"
#include "SimTransport.h"
#include "app/TimeSource.h"
#include "link/LinkGlobals.h"
#include "link/uclKdif.h"
#include "model/clsInstrument.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The link against the in-process simulated instrument: the product's encoder and decoder meet an
// independent peer, with the simulator's faults switched on.
class tst_kdif_sim : public QObject
{
    Q_OBJECT

    struct Rig
    {
        QTemporaryDir dir;
        SimInstrument sim;
        clsInstrument model;
        uclKdif link;
        // Members are built in declaration order, so link exists before these spies take its
        // address, and they record every signal from the rig's first exchange on.
        QSignalSpy connects{&link, &uclKdif::OnConnect};
        QSignalSpy inter{&link, &uclKdif::InterMessage};
        QSignalSpy lost{&link, &uclKdif::LinkLost};

        Rig()
        {
            link.setRetry(3);
            link.setTimeout(3);
            link.setInstrument(&model);
            link.setLogDirectory(dir.path());
            link.setTransport(std::make_unique<SimTransport>(&sim));
        }
        ~Rig()
        {
            // The timer is switched off before the port closes, so teardown runs in the reverse
            // order of setup.
            link.setTimerEnabled(false);
            link.setPortOpen(false);
        }
        bool connect()
        {
            link.setPortOpen(true);
            link.setStatus(uclKdif::XchgDone);
            // Both conditions are needed because Connected() can turn true before the opening
            // exchange is over; the wait gives up and returns false after 10000 ms.
            return QTest::qWaitFor([&] { return link.Connected() && link.Status() == uclKdif::XchgDone; },
                                   10000);
        }
        QString log() const
        {
            QFile f(dir.filePath(QStringLiteral("SerialLog.log")));
            // A missing or unreadable log reads as an empty string, so a later contains() check
            // simply fails.
            return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
        }
    };

private Q_SLOTS:
    void initTestCase() { TimeSource::setScale(0.05); }

    void connectAndSwitch_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("clean") << "";
        QTest::newRow("bad checksum once on AF,R") << "checksum";
        QTest::newRow("answers in 3-byte pieces") << "split";
        QTest::newRow("garbage before answers") << "garbage";
    }
    void connectAndSwitch()
    {
        QFETCH(QString, fault);
        Rig r;
        // The "checksum" row spoils only the first answer to "AF,R" (count 1), so the link has to
        // recover by retrying, and the log check at the end shows the error was seen.
        if (fault == u"checksum")
            r.sim.injectFault(SimFault::BadChecksum, "AF,R", 1);
        else if (fault == u"split")
            r.sim.setSplitAnswers(3);
        else if (fault == u"garbage")
            r.sim.injectFault(SimFault::Garbage, {}, -1);

        QVERIFY(r.connect());
        // Exactly one OnConnect is expected here, and the check after both switches shows that
        // neither switch caused a reconnect.
        QCOMPARE(r.connects.size(), 1);
        QCOMPARE(r.connects.first().first().toString(), QStringLiteral("MODEL:TQ-5000"));
        QCOMPARE(r.inter.last().first().toString(), QStringLiteral("ON"));
        QCOMPARE(r.model.AlarmOnOff(), qint16(1));
        // Reading the state during connect must not mark the model as changed.
        QVERIFY(!r.model.Change_AlarmOnOff());

        QVERIFY(r.link.AlarmFunctionOnOff(QStringLiteral("0")));
        QCOMPARE(r.sim.device().field("AF"), QByteArray("0"));
        QCOMPARE(r.inter.last().first().toString(), QStringLiteral("OFF"));
        QVERIFY(r.link.AlarmFunctionOnOff(QStringLiteral("1")));
        QCOMPARE(r.sim.device().field("AF"), QByteArray("1"));
        QCOMPARE(r.inter.last().first().toString(), QStringLiteral("ON"));
        QCOMPARE(r.connects.size(), 1);
        if (fault == u"checksum")
            QVERIFY(r.log().contains(QStringLiteral("<<< Checksum error >>>")));
    }

    void unplugEndsConnection()
    {
        Rig r;
        QVERIFY(r.connect());
        r.sim.unplug();
        // The loss is reported asynchronously, so the test polls until LinkLost has fired at least
        // once.
        QTRY_VERIFY(!r.lost.isEmpty());
        QVERIFY(!r.link.Connected());
        // An operation on the lost line fails promptly instead of claiming success.
        QVERIFY(!r.link.AlarmFunctionOnOff(QStringLiteral("0")));
    }
};

QTEST_GUILESS_MAIN(tst_kdif_sim)
#include "tst_kdif_sim.moc"
