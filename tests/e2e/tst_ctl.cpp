/*
 * Drives tq5000ctl through the test host against tq5000-sim on a pseudo-terminal and checks exit
 * statuses, output and serial logs. commands runs a list of ctl invocations against one simulator,
 * checking each status and the last run's output. interruptCancelsPolling sends SIGINT during a
 * clear that the simulator never finishes, and simulateAndErrors needs no simulator at all.
 * demoKeepsItsState follows the demo's state file across runs. Every run except the interrupted
 * one goes through RunCtl, which points the state, data and config folders into a temporary
 * folder.
 */
#include "CtlProcess.h"
#include "support/TestFiles.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <csignal>

// tq5000ctl against tq5000-sim over a pseudo-terminal: the real QSerialPort path end to end.
// Each row starts its own simulator; runs that must give up do so under a scaled clock.
class tst_ctl : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

    // No --dir is passed, so the serial log goes to the default state folder, which RunCtl sets to
    // tmp/state.
    CtlRun ctl(const QStringList &args) { return RunCtl(tmp.path(), args); }

private Q_SLOTS:
    void commands_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QList<QStringList>>("runs"); // ctl arguments after --port DEV, run in order
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QString>("lastOut");
        QTest::addColumn<QString>("lastErr");

        // lastOut must equal the last run's stdout exactly. An empty lastErr means its stderr must
        // be empty; any other value only has to appear in it.
        QTest::newRow("status") << QStringList() << QList<QStringList>{{"status"}} << QList<int>{0}
                                << "MODEL: TQ-5000\nALARM: ON\n"
                                << "";
        // Two runs against one simulator: the status read in the second run sees the alarm that
        // the first run set OFF.
        QTest::newRow("alarm off then status")
            << QStringList() << QList<QStringList>{{"--json", "alarm", "off"}, {"--json", "status"}}
            << QList<int>{0, 0} << "{\"alarm\":\"OFF\",\"model\":\"TQ-5000\"}\n"
            << "";
        QTest::newRow("alarm off then on")
            << QStringList() << QList<QStringList>{{"alarm", "off"}, {"alarm", "on"}} << QList<int>{0, 0}
            << "MODEL: TQ-5000\nALARM: ON\n"
            << "";
        // A simulator that reports another model makes status exit with 1 and print nothing on
        // stdout.
        QTest::newRow("other model") << QStringList{"--model", "TQ-9999"} << QList<QStringList>{{"status"}}
                                     << QList<int>{1} << ""
                                     << "not a supported model: TQ-9999";
        // The simulator options make it give no answer to the write, or a changed echo. Both rows
        // expect status 1 and a message naming the alarm state read back afterwards.
        QTest::newRow("alarm write unanswered")
            << QStringList{"--silence", "AF,W:always"} << QList<QStringList>{{"alarm", "off"}}
            << QList<int>{1} << ""
            << "did not confirm the alarm function OFF (the instrument did not "
               "answer \"AF,W\"); it now reports the alarm function ON";
        // An answer that is not the echo: said so, and the state read back is named.
        QTest::newRow("alarm echo changed")
            << QStringList{"--wrong-echo", "AF,W:always"} << QList<QStringList>{{"alarm", "off"}}
            << QList<int>{1} << ""
            << "(its answer did not confirm the write); it now reports the alarm function ON";
        QTest::newRow("silent instrument")
            << QStringList{"--silence", "*:always"} << QList<QStringList>{{"status"}} << QList<int>{1} << ""
            << "does not answer";
    }
    void commands()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QList<QStringList>, runs);
        QFETCH(QList<int>, statuses);
        QFETCH(QString, lastOut);
        QFETCH(QString, lastErr);

        QProcess sim;
        const QString device = StartPtySim(sim, simArgs);
        // StartPtySim returns an empty or unexpected string when the simulator does not start or
        // prints no path; the failure message shows what was read.
        QVERIFY2(device.startsWith(u'/'), qPrintable(device));
        // Declared outside the loop so that it holds the last run afterwards. Each run's status
        // check reports the run index and that run's stderr.
        CtlRun r;
        for (qsizetype i = 0; i < runs.size(); ++i) {
            r = ctl(QStringList{QStringLiteral("--port"), device} + runs.at(i));
            QVERIFY2(
                r.status == statuses.at(i),
                qPrintable(QStringLiteral("run %1: status %2, stderr %3").arg(i).arg(r.status).arg(r.err)));
        }
        // The simulator is stopped before the final checks, because a failing comparison returns
        // from the test.
        StopSim(sim);
        QCOMPARE(r.out, lastOut);
        if (lastErr.isEmpty())
            QCOMPARE(r.err, QString());
        else
            QVERIFY2(r.err.contains(lastErr), qPrintable(r.err));
        // The log lies under tmp/state because RunCtl sets XDG_STATE_HOME there.
        QVERIFY(QFile::exists(tmp.filePath(QStringLiteral("state/tq5000ctl/SerialLog.log"))));
    }

    void interruptCancelsPolling()
    {
        // The instrument stays busy for good; Ctrl+C must end the clear as failed, not hang.
        QProcess sim;
        // The simulator stays busy for 100000 polls, so the clear never completes within the test.
        const QString device = StartPtySim(sim, {QStringLiteral("--busy-polls"), QStringLiteral("100000")});
        QVERIFY(device.startsWith(u'/'));
        // Started directly rather than through RunCtl, because the test needs the process id to
        // send the signal. Only the scaled clock is set, and --dir points at tmp, where the serial
        // log is watched.
        QProcess p;
        p.setProcessEnvironment(ScaledEnvironment(QStringLiteral("0.1")));
        p.setWorkingDirectory(tmp.path());
        p.start(QStringLiteral(TQ_CTL_HOST_PATH), {QStringLiteral("--port"), device, QStringLiteral("--dir"),
                                                   tmp.path(), QStringLiteral("clear-data")});
        QVERIFY(p.waitForStarted(10000));
        // Polls for up to 20 s until tmp/SerialLog.log is non-empty and contains XC,C,, so the
        // signal is sent only after that text has been logged.
        QTRY_VERIFY_WITH_TIMEOUT(QFile(tmp.filePath(QStringLiteral("SerialLog.log"))).size() > 0 &&
                                     QString::fromLatin1([&] {
                                         QFile f(tmp.filePath(QStringLiteral("SerialLog.log")));
                                         return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                                     }())
                                         .contains(QStringLiteral("XC,C,")),
                                 20000);
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        // After SIGINT the run must end within 20 s, exit with status 1 and mention the
        // interruption on stderr.
        QVERIFY(p.waitForFinished(20000));
        StopSim(sim);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromLatin1(p.readAllStandardError()).contains(QStringLiteral("interrupted")));
    }

    void simulateAndErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::newRow("simulate json status") << QStringList{"--simulate", "--json", "status"} << 0 << "";
        // A port that cannot be opened expects status 3 and a stderr line starting with the
        // program name; option and command errors expect status 2.
        QTest::newRow("missing port")
            << QStringList{"--port", "/dev/does-not-exist", "status"} << 3 << "tq5000ctl: ";
        QTest::newRow("unknown option") << QStringList{"--bogus", "status"} << 2 << "unknown option --bogus";
        QTest::newRow("unknown command") << QStringList{"--simulate", "fly"} << 2 << "unknown command";
        QTest::newRow("two transports")
            << QStringList{"--simulate", "--port", "x", "status"} << 2 << "only one of";
    }
    void simulateAndErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, err);
        const CtlRun r = ctl(args);
        QVERIFY2(r.status == status, qPrintable(r.err));
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        // Only the status-0 row parses stdout as JSON and checks the simulated model and alarm.
        if (status == 0) {
            const QJsonObject o = QJsonDocument::fromJson(r.out.toLatin1()).object();
            QCOMPARE(o.value(QStringLiteral("model")).toString(), QStringLiteral("TQ-5000"));
            QCOMPARE(o.value(QStringLiteral("alarm")).toString(), QStringLiteral("ON"));
        }
    }

    // The demo says once per run that it is one, and keeps its simulated instrument between runs so
    // a demo session does not contradict itself; --demo-reset, or a state file that does not read,
    // starts afresh.
    void demoKeepsItsState()
    {
        // Uses its own temporary folder, so the demo state starts empty no matter what other tests
        // left in tmp.
        QTemporaryDir dir;
        auto run = [&dir](const QStringList &args) { return RunCtl(dir.path(), args); };
        const QString on = QStringLiteral("MODEL: TQ-5000\nALARM: ON\n");
        const QString off = QStringLiteral("MODEL: TQ-5000\nALARM: OFF\n");
        CtlRun r = run({QStringLiteral("--demo"), QStringLiteral("alarm"), QStringLiteral("off")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // The demo notice must appear exactly once on stderr.
        QCOMPARE(r.err.count(QStringLiteral("DEMO")), 1);
        // Its serial log says demo on every exchange, read back as the demo's.
        QDirIterator logs(dir.path(), {QStringLiteral("SerialLog.log")}, QDir::Files,
                          QDirIterator::Subdirectories);
        QVERIFY(logs.hasNext());
        // decode reads that log. Lines starting with a non-space are kept, at least two are
        // required, and each must have " DEMO " straight after its first eight characters.
        const CtlRun decoded = run({QStringLiteral("decode"), logs.next()});
        QCOMPARE(decoded.status, 0);
        const QStringList firstLines =
            decoded.out.split(u'\n', Qt::SkipEmptyParts).filter(QRegularExpression(QStringLiteral("^\\S")));
        QVERIFY(firstLines.size() >= 2);
        for (const QString &line : firstLines)
            QVERIFY2(line.mid(8).startsWith(QStringLiteral(" DEMO ")), qPrintable(line));
        // --simulate reports the OFF left by the demo run, so it shares the demo state.
        // --demo-reset then starts again from ON.
        QCOMPARE(run({QStringLiteral("--simulate"), QStringLiteral("status")}).out, off);
        QCOMPARE(run({QStringLiteral("--demo"), QStringLiteral("status")}).out, off);
        QCOMPARE(run({QStringLiteral("--demo-reset"), QStringLiteral("status")}).out, on);
        // The alarm is set OFF again, so an ON after the state file is spoiled can only come from
        // a fresh state.
        QCOMPARE(run({QStringLiteral("--demo"), QStringLiteral("alarm"), QStringLiteral("off")}).status, 0);

        QDirIterator it(dir.path(), {QStringLiteral("demo-instrument.state")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QVERIFY(it.hasNext());
        // An unreadable state file must not fail the run: status 0, a fresh ON state, and a stderr
        // notice containing "fresh state".
        QVERIFY(writeFile(it.next(), "not a state"));
        r = run({QStringLiteral("--demo"), QStringLiteral("status")});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, on);
        QVERIFY2(r.err.contains(QStringLiteral("fresh state")), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(tst_ctl)
#include "tst_ctl.moc"
