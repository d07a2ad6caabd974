/*
 * Feeds argument lists to ParseStartOptions and checks the StartOptions it returns: the debug and
 * factory flags, port, socket, simulate and directory fields, help and version, and the one-line
 * error text. ApplyStartOptions copies a parsed result into the program-wide globals such as
 * StartDirectory, FactoryMode and DebugMode. ResetAppGlobals restores their start values, so tests
 * that touch globals call it first or check it directly. All slots run in one process and share
 * these globals.
 */
#include "app/AppGlobals.h"
#include "app/StartOptions.h"

#include <QDir>
#include <QtTest>

// The GUI's command line: the two mode switches (upper-cased substring test on the whole line) and
// the transport and directory options.
class tst_startoptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A switch is "-DEBUG" or "-SEIZO" found anywhere in the joined line, whatever the case, even
    // inside a word ("x-DeBuGy") or inside another option's value ("/tmp/a-debug"). Without its
    // dash, or with a space splitting it ("- DEBUG", "-DEBU G"), it is not a switch.
    void switches_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<bool>("factory");
        QTest::newRow("none") << QStringList() << false << false;
        QTest::newRow("-DEBUG") << QStringList{"-DEBUG"} << true << false;
        QTest::newRow("-debug") << QStringList{"-debug"} << true << false;
        QTest::newRow("x-DeBuGy") << QStringList{"x-DeBuGy"} << true << false;
        QTest::newRow("-seizo") << QStringList{"-seizo"} << false << true;
        QTest::newRow("-SEIZO -debug") << QStringList{"-SEIZO", "-debug"} << true << true;
        // One argument can carry both switches at once.
        QTest::newRow("-debug-seizo") << QStringList{"-debug-seizo"} << true << true;
        QTest::newRow("--dir /tmp/a-debug") << QStringList{"--dir", "/tmp/a-debug"} << true << false;
        QTest::newRow("DEBUG without dash") << QStringList{"DEBUG", "SEIZO"} << false << false;
        QTest::newRow("- DEBUG split") << QStringList{"-", "DEBUG"} << false << false;
        QTest::newRow("-DEBU G") << QStringList{"-DEBU", "G"} << false << false;
    }
    void switches()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, debug);
        QFETCH(bool, factory);
        // Flags only: a dashed word that is no switch ("-DEBU") is also an unknown option.
        const StartOptions o = ParseStartOptions(args);
        QCOMPARE(o.debugMode, debug);
        QCOMPARE(o.factoryMode, factory);
    }

    // Options take their value either as the next argument or after "=".
    void options_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("socketPort");
        QTest::addColumn<bool>("simulate");
        QTest::addColumn<QString>("dir");
        QTest::newRow("--port /dev/ttyUSB0") << QStringList{"--port", "/dev/ttyUSB0"} << "/dev/ttyUSB0"
                                             << "" << 0 << false << "";
        QTest::newRow("--port=COM7 -debug") << QStringList{"--port=COM7", "-debug"} << "COM7"
                                            << "" << 0 << false << "";
        QTest::newRow("--socket localhost:5000") << QStringList{"--socket", "localhost:5000"} << ""
                                                 << "localhost" << 5000 << false << "";
        // Brackets let the colons of an IPv6 address stay in the host: "[::1]:65535" gives host
        // "::1" and port 65535, the highest port accepted.
        QTest::newRow("--socket [::1]:65535") << QStringList{"--socket=[::1]:65535"} << ""
                                              << "::1" << 65535 << false << "";
        // --demo sets the same simulate flag as --simulate.
        QTest::newRow("--demo") << QStringList{"--demo"} << ""
                                << "" << 0 << true << "";
        QTest::newRow("--simulate --dir d") << QStringList{"--simulate", "--dir", "d"} << ""
                                            << "" << 0 << true << "d";
        // --user-data takes no value, so the "-debug" after it is read as a switch and not as its
        // argument.
        QTest::newRow("--user-data -debug") << QStringList{"--user-data", "-debug"} << ""
                                            << "" << 0 << false << "";
        // A word without a dash is neither an option nor an error.
        QTest::newRow("words kept out") << QStringList{"file.txt"} << ""
                                        << "" << 0 << false << "";
    }
    void options()
    {
        QFETCH(QStringList, args);
        const StartOptions o = ParseStartOptions(args);
        QVERIFY2(o.ok(), qPrintable(o.error));
        QTEST(o.port, "port");
        QTEST(o.socketHost, "host");
        QTEST(int(o.socketPort), "socketPort");
        QTEST(o.simulate, "simulate");
        QTEST(o.dir, "dir");
        // userData is set exactly when "--user-data" appears as a whole argument.
        QCOMPARE(o.userData, args.contains(QStringLiteral("--user-data")));
    }

    // Every row must be refused. The cases are a missing or empty value, a socket without a port,
    // a port of 0 or above 65535, an empty host, --port together with --simulate, a value given to
    // a flag option, and --user-data together with --dir.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--port") << QStringList{"--port"};
        QTest::newRow("--port=") << QStringList{"--port="};
        QTest::newRow("--dir") << QStringList{"--simulate", "--dir"};
        QTest::newRow("--socket host") << QStringList{"--socket", "host"};
        QTest::newRow("--socket host:0") << QStringList{"--socket", "host:0"};
        QTest::newRow("--socket host:65536") << QStringList{"--socket", "host:65536"};
        QTest::newRow("--socket :5000") << QStringList{"--socket", ":5000"};
        QTest::newRow("--port and --simulate") << QStringList{"--port", "COM1", "--simulate"};
        QTest::newRow("--simulate=1") << QStringList{"--simulate=1"};
        QTest::newRow("--user-data and --dir") << QStringList{"--dir", "d", "--user-data"};
        QTest::newRow("--user-data=x") << QStringList{"--user-data=x"};
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        const StartOptions o = ParseStartOptions(args);
        QVERIFY(!o.ok());
        // The error must fit on one line.
        QVERIFY(!o.error.contains(u'\n'));
    }

    // A dashed argument that is neither an option nor carries a switch is named in the error.
    void unknownOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("--bogus") << QStringList{"--bogus"} << "unknown option --bogus";
        QTest::newRow("-x after a switch") << QStringList{"-debug", "-x"} << "unknown option -x";
        QTest::newRow("--verbose=1") << QStringList{"--simulate", "--verbose=1"}
                                     << "unknown option --verbose=1";
        QTest::newRow("lone dash") << QStringList{"-"} << "unknown option -";
        // An empty error means accepted. "--no-debugger" and "--Debug" hold "-DEBUG" once
        // upper-cased, so they count as switch carriers, and "-odd" is taken as the value of
        // --dir, not checked as an option.
        QTest::newRow("switch inside") << QStringList{"--no-debugger"} << "";
        QTest::newRow("--Debug") << QStringList{"--Debug"} << "";
        QTest::newRow("value of --dir") << QStringList{"--dir", "-odd"} << "";
    }
    void unknownOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        QCOMPARE(ParseStartOptions(args).error, error);
    }

    void helpAndVersion()
    {
        QVERIFY(ParseStartOptions({"--help"}).help);
        // A switch next to -h does not cancel the help request.
        QVERIFY(ParseStartOptions({"-h", "-debug"}).help);
        QVERIFY(ParseStartOptions({"--version"}).version);
        QVERIFY(StartUsage().contains(QStringLiteral("--port DEVICE")));
    }

    // --dir becomes an absolute StartDirectory; files are joined onto it with a separator.
    void startDirectory()
    {
        // With no --dir given, StartDirectory is the working directory.
        ResetAppGlobals();
        QCOMPARE(StartDirectory, QDir::currentPath());

        QTemporaryDir tmp;
        // The trailing slash is kept out of the files joined onto StartDirectory, which get
        // exactly one separator.
        ApplyStartOptions(ParseStartOptions({"--dir", tmp.path() + "/", "-seizo"}));
        QCOMPARE(QDir(StartDirectory), QDir(tmp.path()));
        QVERIFY(FactoryMode);
        QVERIFY(!DebugMode);
        QCOMPARE(StartDirectoryFile("TQ5000Config.ini"), tmp.path() + "/TQ5000Config.ini");

        // With the root as StartDirectory, the join still gives a single slash.
        StartDirectory = "/";
        QCOMPARE(StartDirectoryFile("SerialLog.log"), QStringLiteral("/SerialLog.log"));
    }

    void startValues()
    {
        // Every value is changed first, so the checks below prove ResetAppGlobals really restores
        // each one.
        AppPassword = "x";
        PasswordAccepted = true;
        IrCommNum = 3;
        CommandState = RunningCommand::MemoryCheck;
        AppFont().setPointSize(20);
        ResetAppGlobals();
        QCOMPARE(AppPassword, QStringLiteral("vordu"));
        QVERIFY(!PasswordAccepted);
        // Serial settings text: 921600 baud, no parity, 8 data bits, 1 stop bit.
        QCOMPARE(CommSettings, QStringLiteral("921600,n,8,1"));
        QCOMPARE(IrCommNum, qint16(0));
        QCOMPARE(CommandState, RunningCommand::Idle);
        QCOMPARE(AppFont().pointSize(), 9);
    }
};

// Builds a main with a QCoreApplication only, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_startoptions)
#include "tst_startoptions.moc"
