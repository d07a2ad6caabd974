// tq5000ctl batch against a simulated bench (instruments laid on one after another) over a
// pseudo-terminal and over a socket: every instrument switched and reported once, one refusing the
// switch, one laid on twice, one taken away in the middle; usage errors before any port opens;
// Ctrl+C between instruments.

#include "CtlProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <csignal>

class tst_ctl_batch : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    static inline const QString kScale = QStringLiteral("0.2");

    // Starts tq5000-sim on a pseudo-terminal or a TCP port; returns the tq5000ctl options that reach it.
    static QStringList startSim(QProcess &sim, bool tcp, const QStringList &args)
    {
        if (!tcp)
            return {QStringLiteral("--port"), StartPtySim(sim, args, kScale)};
        sim.start(QStringLiteral(TQ_SIM_PATH), QStringList{QStringLiteral("--tcp"), QStringLiteral("0"),
                                                           QStringLiteral("--time-scale"), kScale} +
                                                   args);
        if (!sim.waitForStarted(10000))
            return {};
        for (int i = 0; i < 100 && !sim.canReadLine(); ++i)
            sim.waitForReadyRead(100);
        return {QStringLiteral("--socket"), QString::fromLatin1(sim.readLine()).trimmed()};
    }

    static QList<QJsonObject> jsonLines(const QString &out)
    {
        QList<QJsonObject> list;
        for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
            list.append(QJsonDocument::fromJson(line.toUtf8()).object());
        return list;
    }

private Q_SLOTS:
    void bench_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("pseudo-terminal") << false;
        QTest::newRow("socket") << true;
    }

    // A done; B refuses the switch; A laid on again (not processed); C taken away after answering
    // four commands (probe, alarm state, serial number, model check: the switch goes unanswered);
    // D done.
    void bench()
    {
        QFETCH(bool, tcp);
        QProcess sim;
        const QStringList link = startSim(sim, tcp,
                                          {"--bench", "TQ-A,TQ-B,TQ-A,TQ-C@4,TQ-D", "--bench-refuse", "TQ-B",
                                           "--bench-present-ms", "6000", "--bench-gap-ms", "3000"});
        QVERIFY(!link.value(1).isEmpty());
        const CtlRun r = RunCtl(tmp.path(),
                                link + QStringList{"--timeout", "1", "--retry", "1", "--json", "batch",
                                                   "--alarm", "off", "--set-clock", "--count", "4"},
                                kScale);
        StopSim(sim);
        QCOMPARE(r.status, 1);
        const QList<QJsonObject> lines = jsonLines(r.out);
        QStringList serials, outcomes;
        for (const QJsonObject &o : lines) {
            serials << o.value("serial").toString();
            outcomes << o.value("outcome").toString();
        }
        QCOMPARE(serials, (QStringList{"TQ-A", "TQ-B", "TQ-C", "TQ-D"}));
        QCOMPARE(outcomes, (QStringList{"done", "failed", "interrupted", "done"}));
        const QJsonArray stepsA = lines.at(0).value("steps").toArray();
        QCOMPARE(stepsA.size(), 2);
        QCOMPARE(stepsA.at(0).toObject().value("detail").toString(), QStringLiteral("ON -> OFF"));
        QCOMPARE(stepsA.at(1).toObject().value("outcome").toString(), QStringLiteral("done"));
        const QJsonObject stepB = lines.at(1).value("steps").toArray().at(0).toObject();
        QVERIFY2(stepB.value("detail").toString().contains("refused"),
                 qPrintable(stepB.value("detail").toString()));
        QCOMPARE(lines.at(1).value("steps").toArray().at(1).toObject().value("outcome").toString(),
                 QStringLiteral("not run"));
        QCOMPARE(lines.at(2).value("steps").toArray().at(0).toObject().value("outcome").toString(),
                 QStringLiteral("interrupted"));
    }

    // Every usage error ends with 2 before the port is opened (the port named does not exist).
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("no step") << QStringList{"batch"} << "batch needs at least one of";
        QTest::newRow("alarm maybe") << QStringList{"batch", "--alarm", "maybe"} << "--alarm takes on or off";
        QTest::newRow("count 0") << QStringList{"batch", "--alarm", "on", "--count", "0"} << "--count takes";
        QTest::newRow("missing file") << QStringList{"batch", "--import", "missing.seq"} << "missing.seq";
        QTest::newRow("stray argument")
            << QStringList{"batch", "--alarm", "on", "now"} << "unexpected argument";
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const CtlRun r = RunCtl(tmp.path(), QStringList{"--port", "/dev/tq-no-such-port"} + args, kScale);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    // Ctrl+C while waiting for the next instrument ends the batch with what was done.
    void interruptBetweenInstruments()
    {
        QProcess sim;
        const QStringList link = startSim(sim, false, {"--bench", "TQ-A", "--bench-present-ms", "60000"});
        QProcess ctl;
        QProcessEnvironment env = ScaledEnvironment(kScale);
        env.insert(QStringLiteral("XDG_STATE_HOME"), tmp.path() + QStringLiteral("/state"));
        ctl.setProcessEnvironment(env);
        ctl.start(QStringLiteral(TQ_CTL_HOST_PATH), link + QStringList{"batch", "--alarm", "off"});
        QVERIFY(ctl.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return ctl.canReadLine(); }, 30000));
        const QString line = QString::fromLatin1(ctl.readLine());
        QVERIFY2(line.startsWith("TQ-A  done  alarm=done (ON -> OFF)"), qPrintable(line));
        ::kill(pid_t(ctl.processId()), SIGINT);
        QVERIFY(ctl.waitForFinished(10000));
        StopSim(sim);
        QCOMPARE(ctl.exitCode(), 0);
        QVERIFY(ctl.readAllStandardError().contains("interrupted; stopping after the current step"));
    }
};

QTEST_GUILESS_MAIN(tst_ctl_batch)
#include "tst_ctl_batch.moc"
