/*
 * Runs tq5000ctl as a separate process through RunCtl in one temporary folder and checks the exit
 * status, standard output and standard error it returns in a CtlRun. Most slots use the built-in
 * --simulate link or a port path that does not exist. failureCauses starts a simulator on a
 * pseudo-terminal with fault options, and refusedSocketIsPortError uses a local TCP port with
 * nothing behind it. The serial log under the folder's state/tq5000ctl serves as evidence that a
 * link was opened, and init empties the folder before every slot so that check sees only the
 * current slot's runs. Data-driven slots take their rows from the matching _data function.
 */
#include "CtlProcess.h"
#include "cli/CtlCommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

// tq5000ctl's command line: help for the tool and each command, options on either side of the
// command, usage errors found before any port is opened, where the serial log goes, and failures
// that name their cause.
class tst_ctl_options : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

    // Every run shares tmp, so files and logs left by one run are visible to later checks in the
    // same slot.
    CtlRun ctl(const QStringList &args) { return RunCtl(tmp.path(), args); }
    // This is where the test expects the serial log when neither --dir nor --log is given; if the
    // file is absent, no link was opened.
    QString stateLog() const { return tmp.filePath(QStringLiteral("state/tq5000ctl/SerialLog.log")); }

private Q_SLOTS:
    void init()
    {
        // removeRecursively also deletes the folder itself, so mkpath recreates it empty for the
        // next slot.
        QDir(tmp.path()).removeRecursively();
        QDir().mkpath(tmp.path());
    }

    void helpAndVersion()
    {
        const CtlRun help = ctl({QStringLiteral("--help")});
        QCOMPARE(help.status, 0);
        QVERIFY(help.err.isEmpty());
        QVERIFY(help.out.startsWith(QStringLiteral("usage: tq5000ctl [OPTIONS] COMMAND")));
        // The loop is driven by the tool's own command table, so a new command is checked for help
        // without any change to this test.
        for (const CtlCommand &c : CtlCommands()) {
            // Each command must appear in the overview on a line that starts with two blanks, with
            // a blank after its name; this keeps one name from matching inside another.
            QVERIFY2(help.out.contains(QStringLiteral("\n  ") + c.name + u' '), qPrintable(c.name));
            // Each command has its own help, asked for after the command or through "help".
            for (const QStringList &args : {QStringList{c.name, QStringLiteral("--help")},
                                            QStringList{QStringLiteral("help"), c.name}}) {
                const CtlRun r = ctl(args);
                QCOMPARE(r.status, 0);
                QVERIFY2(r.out.startsWith(QStringLiteral("usage: tq5000ctl [OPTIONS] ") + c.name),
                         qPrintable(r.out));
                QVERIFY(r.out.contains(QStringLiteral("Common options:")));
            }
        }
        // live's own help must list its --count option together with its argument.
        QVERIFY(
            ctl({QStringLiteral("live"), QStringLiteral("-h")}).out.contains(QStringLiteral("--count N")));

        const CtlRun version = ctl({QStringLiteral("--version")});
        QCOMPARE(version.status, 0);
        // The expected form is the tool name, then major.minor, optionally followed by " (git
        // HEX)" with an optional "-dirty", then exactly one newline.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^tq5000ctl \\d+\\.\\d+( \\(git [0-9a-f]+(-dirty)?\\))?\n$"))
                .match(version.out)
                .hasMatch(),
            qPrintable(version.out));
        // Neither --help nor --version may leave a serial log.
        QVERIFY(!QFile::exists(stateLog())); // nothing was opened
    }

    void optionOrder_data()
    {
        QTest::addColumn<QStringList>("args");
        // The four rows describe the same run. They place the options before, after and around the
        // command, use the --count=2 form, and use single-dash spellings.
        QTest::newRow("before") << QStringList{"--simulate", "--json", "live", "--count", "2"};
        QTest::newRow("after") << QStringList{"live", "--count", "2", "--json", "--simulate"};
        QTest::newRow("around") << QStringList{"--count=2", "--json", "live", "--simulate"};
        QTest::newRow("single dash") << QStringList{"-simulate", "live", "-json", "-count", "2"};
    }
    void optionOrder()
    {
        QFETCH(QStringList, args);
        const CtlRun r = ctl(args);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // If the output is not valid JSON, it parses to an empty object and the counts below fail.
        const QJsonObject o = QJsonDocument::fromJson(r.out.toLatin1()).object();
        // --count 2 must give exactly two readings.
        QCOMPARE(o.value(QStringLiteral("readings")).toArray().size(), 2);
        // Channels 1 to 5, each with its gas, unit and decimals.
        const QJsonArray channels = o.value(QStringLiteral("channels")).toArray();
        QCOMPARE(channels.size(), 5);
        // Index 1 holds channel 2, because channels are numbered from 1.
        QCOMPARE(channels.at(1).toObject().value(QStringLiteral("channel")).toInt(), 2);
        QCOMPARE(channels.at(1).toObject().value(QStringLiteral("gas")).toString(), QStringLiteral("O2"));
        QCOMPARE(channels.at(1).toObject().value(QStringLiteral("unit")).toString(), QStringLiteral("vol%"));
        QCOMPARE(channels.at(1).toObject().value(QStringLiteral("decimals")).toInt(), 1);
    }

    void liveTextIsLabelled()
    {
        const CtlRun r = ctl({QStringLiteral("live"), QStringLiteral("--simulate"), QStringLiteral("--count"),
                              QStringLiteral("1")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // Name, value with the channel's decimals, unit.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^CH1 CH4 \\d+ %LEL  CH2 O2 \\d+\\.\\d vol%  CH3 H2S \\d+\\.\\d ppm"))
                     .match(r.out)
                     .hasMatch(),
                 qPrintable(r.out));
    }

    // Every one of these is refused with status 2 before the (missing) port is touched: a port error
    // would be status 3.
    void usageErrorsComeFirst_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        // Most rows start with this link, so the link itself is well formed and only the command
        // part is at fault.
        const QStringList port{"--port", "/dev/tq-no-such-port"};
        QTest::newRow("alarm maybe") << port + QStringList{"alarm", "maybe"}
                                     << "alarm takes on or off, not \"maybe\"";
        QTest::newRow("alarm without state") << port + QStringList{"alarm"} << "alarm needs on or off";
        QTest::newRow("pump fast") << port + QStringList{"pump", "fast"} << "pump takes lo, hi or off";
        QTest::newRow("read extra") << port + QStringList{"read", "all"} << "unexpected argument \"all\"";
        // There is no channel 0, so "0=50" does not fit the CH=VALUE form.
        QTest::newRow("span channel 0") << port + QStringList{"span", "0=50"} << "\"0=50\" is not CH=VALUE";
        // Naming channel 1 twice is refused with the same message.
        QTest::newRow("span twice") << port + QStringList{"span", "1=50", "1=40"} << "is not CH=VALUE";
        QTest::newRow("live count 0")
            << port + QStringList{"live", "--count", "0"} << "--count takes a whole number";
        QTest::newRow("count on read")
            << port + QStringList{"read", "--count", "3"} << "option --count does not apply to read";
        QTest::newRow("dump-flash no file")
            << port + QStringList{"dump-flash"} << "dump-flash needs the FILE";
        // A range whose first address lies behind its last address is refused.
        QTest::newRow("dump-flash range")
            << port + QStringList{"dump-flash", "f", "--first", "9", "--last", "2"}
            << "--first 9 is behind --last 2";
        QTest::newRow("write two files")
            << port + QStringList{"write", "a.json", "b.json"} << "write takes one FILE";
        // An empty value counts as a missing value.
        QTest::newRow("empty port") << QStringList{"--port", "", "status"} << "option --port needs a value";
        QTest::newRow("port without value")
            << QStringList{"status", "--port"} << "option --port needs a value";
        // The option that follows --port is not taken as its value.
        QTest::newRow("port eats option") << QStringList{"--port", "--json", "status"} << "needs a value";
        // --port together with --simulate selects two links at once.
        QTest::newRow("two links") << port + QStringList{"--simulate", "status"} << "only one of";
        QTest::newRow("bad socket") << QStringList{"--socket", "host", "status"}
                                    << "--socket takes HOST:PORT";
        QTest::newRow("retry 0") << port + QStringList{"--retry", "0", "status"}
                                 << "--retry takes a whole number";
        // The message gives the allowed range, 1 to 3276, and echoes the rejected value.
        QTest::newRow("timeout -1") << port + QStringList{"--timeout", "-1", "status"}
                                    << "--timeout takes a whole number from 1 to 3276, not \"-1\"";
        QTest::newRow("bad settings")
            << port + QStringList{"--settings", "fast", "status"} << "--settings: \"fast\"";
        QTest::newRow("no dir") << port + QStringList{"--dir", "/tq-no-such-dir", "status"}
                                << "no such directory";
        QTest::newRow("unknown option")
            << port + QStringList{"status", "--bogus"} << "unknown option --bogus";
        QTest::newRow("unknown command") << port + QStringList{"fly"} << "unknown command \"fly\"";
        // The row gives options only, with no command.
        QTest::newRow("no command") << port << "no command given";
    }
    void usageErrorsComeFirst()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const CtlRun r = ctl(args);
        QCOMPARE(r.status, 2);
        // Every message starts with the tool's name and is followed by the usage text on a new
        // line.
        QVERIFY2(r.err.startsWith(QStringLiteral("tq5000ctl: ")) && r.err.contains(error), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("\nusage: tq5000ctl")), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // No serial log means no link was opened.
        QVERIFY(!QFile::exists(stateLog()));
    }

    void serialLogPlace_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("log"); // relative to the test folder
        // With no option, the log goes to the state folder; --dir "." puts it in the test folder,
        // and --log names the file.
        QTest::newRow("default: state folder") << QStringList() << "state/tq5000ctl/SerialLog.log";
        QTest::newRow("--dir") << QStringList{"--dir", "."} << "SerialLog.log";
        QTest::newRow("--log") << QStringList{"--log", "run.log"} << "run.log";
    }
    void serialLogPlace()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, log);
        // status over --simulate fills the log without any real port.
        const CtlRun r = ctl(args + QStringList{QStringLiteral("--simulate"), QStringLiteral("status")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QFile file(tmp.filePath(log));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(log));
        // The model query RC,R must appear in the log.
        QVERIFY(file.readAll().contains("RC,R,"));
        // Only *.log files directly in the test folder are counted. The default row must leave
        // none there, because its log sits in a subfolder; each other row must leave exactly the
        // named file.
        const QStringList logs = QDir(tmp.path()).entryList({QStringLiteral("*.log")}, QDir::Files);
        QCOMPARE(logs, log.contains(u'/') ? QStringList() : QStringList{log});
    }

    void refusedSocketIsPortError()
    {
        QTcpServer server;
        // Listening and then closing yields a local port number that nothing listens on.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const quint16 port = server.serverPort();
        server.close(); // nobody listens there any more
        QElapsedTimer clock;
        clock.start();
        const CtlRun r = RunCtl(
            tmp.path(),
            {QStringLiteral("--socket"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("status")},
            QStringLiteral("1"));
        // A refused connection counts as a port error, status 3, just like a missing port.
        QCOMPARE(r.status, 3);
        QVERIFY2(r.err.contains(QStringLiteral("cannot connect to 127.0.0.1:%1").arg(port)),
                 qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("refused"), Qt::CaseInsensitive));
        // Finishing within 4 s shows the tool gives up on the refusal itself instead of waiting
        // for replies.
        QVERIFY2(clock.elapsed() < 4000, "a refused connection must not wait for answers");
    }

    // Failures say what failed and why.
    void failureCauses_data()
    {
        // simArgs go to the simulator and args to the tool. The rows expect status 1 when the
        // instrument refuses, goes silent or is lost, and 3 for the missing port.
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("model query refused") << QStringList{"--nak", "RC:always"} << QStringList{"status"}
                                             << 1 << "the instrument refused the model query";
        // This row names its own port, so no simulator is started for it.
        QTest::newRow("missing port")
            << QStringList() << QStringList{"--port", "/dev/tq-no-such-port", "status"} << 3
            << "tq5000ctl: Port /dev/tq-no-such-port does not exist.";
        QTest::newRow("live unanswered")
            << QStringList{"--silence", "DN:always"} << QStringList{"live"} << 1
            << "the instrument stopped giving readings: no answer to the reading request";
        QTest::newRow("dump unanswered")
            << QStringList{"--silence", "EF:always"} << QStringList{"dump-list", "list.txt"} << 1
            << "did not answer \"EF,R\"";
        QTest::newRow("dump line lost") << QStringList{"--unplug-after", "4", "--baud", "115200"}
                                        << QStringList{"dump-flash", "flash.bin"} << 1
                                        << "the flash dump failed: the line to the instrument was lost";
    }
    void failureCauses()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, error);
        QProcess sim;
        QStringList full = args;
        // Rows without --port get a fresh simulator, and the tool is pointed at its device with
        // --timeout 1 so that silence fails quickly.
        if (!args.contains(QStringLiteral("--port"))) {
            const QString device = StartPtySim(sim, simArgs);
            QVERIFY2(device.startsWith(u'/'), qPrintable(device));
            full = QStringList{QStringLiteral("--port"), device, QStringLiteral("--timeout"),
                               QStringLiteral("1")} +
                   args;
        }
        const CtlRun r = ctl(full);
        // The missing-port row never started the simulator, so it is only stopped if it is
        // running.
        if (sim.state() != QProcess::NotRunning)
            StopSim(sim);
        // On a mismatch, the message shows both the status and the error text.
        QVERIFY2(r.status == status, qPrintable(QStringLiteral("%1: %2").arg(r.status).arg(r.err)));
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(tst_ctl_options)
#include "tst_ctl_options.moc"
