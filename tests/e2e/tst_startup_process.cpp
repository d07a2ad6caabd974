#include <QProcess>
#include <QtTest>

// The built program started as real processes: a second copy is refused and ends, the first goes
// on, and a lock left by a killed copy does not block the next start. These runs use the test host
// (TQ_APP_HOST_PATH), which takes its lock path and message box answers from the environment; the
// released program (TQ_APP_PATH) is shown to take neither those nor any other test variable.
class tst_startup_process : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TQ_INSTANCE_LOCK"), tmp.filePath(QStringLiteral("instance.lock")));
        env.insert(QStringLiteral("TQ_MESSAGEBOX_ANSWER"), QStringLiteral("ok"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path()); // keeps Qt's warning off stderr
        return env;
    }

    void start(QProcess &p, const QProcessEnvironment &env, const QStringList &args = {})
    {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(tmp.path());
        p.start(QStringLiteral(TQ_APP_HOST_PATH), args);
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
    }

private Q_SLOTS:
    // Every variable that drives the test host, given to the released program: it still waits at
    // its password gate. The main window would open the simulated link, whose log lines go to
    // SerialLog.log in --dir, and the snapshot would end the program; neither happens, no box is
    // answered on stderr, and the lock stays where the user's copies look for it. The test host
    // under the same environment shows that each of these is seen when the variables do act.
    void releasedProgramIgnoresTestVariables_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("damagedConfiguration");
        QTest::addColumn<bool>("gatePassed");
        QTest::newRow("test host") << QStringLiteral(TQ_APP_HOST_PATH) << false << true;
        QTest::newRow("released") << QStringLiteral(TQ_APP_PATH) << false << false;
        // The damaged file is said on stderr, then in a box that only a user can answer.
        QTest::newRow("released, damaged configuration") << QStringLiteral(TQ_APP_PATH) << true << false;
    }
    void releasedProgramIgnoresTestVariables()
    {
        QFETCH(QString, program);
        QFETCH(bool, damagedConfiguration);
        QFETCH(bool, gatePassed);
        QTemporaryDir dir;
        QTemporaryDir runtime; // the user's runtime folder, where the usual lock lives
        QVERIFY(dir.isValid() && runtime.isValid());
        if (damagedConfiguration) // a folder in its place: it cannot be read
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("TQ5000Config.ini")));
        const QString serialLog = dir.filePath(QStringLiteral("SerialLog.log"));
        const QString snapshot = dir.filePath(QStringLiteral("snapshot.png"));
        const QString testLock = dir.filePath(QStringLiteral("test.lock"));
        const QString usualLock = runtime.filePath(QStringLiteral("TQ5000AlarmOnOff.lock"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("TQ_AUTOPASSWORD"), QStringLiteral("1"));
        env.insert(QStringLiteral("TQ_MESSAGEBOX_ANSWER"), QStringLiteral("yes"));
        env.insert(QStringLiteral("TQ_INSTANCE_LOCK"), testLock);
        env.insert(QStringLiteral("TQ_TIME_SCALE"), QStringLiteral("0.1"));
        env.insert(QStringLiteral("TQ_SNAPSHOT"), snapshot);
        env.insert(QStringLiteral("TQ_SNAPSHOT_MS"), QStringLiteral("1000"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(program, {QStringLiteral("--simulate"), QStringLiteral("--dir"), dir.path()});
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));

        if (gatePassed) {
            QVERIFY(p.waitForFinished(30000));
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(p.exitCode(), 0);
            QVERIFY(QFile::exists(snapshot));
            QVERIFY(QFileInfo(serialLog).size() > 0);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(usualLock), 20000);
        // Far longer than the test host takes to pass the gate, open the link and save the window.
        const bool ended = p.waitForFinished(5000);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        if (!ended) {
            p.kill();
            p.waitForFinished(10000);
        }
        QVERIFY2(!ended, qPrintable(err));
        QVERIFY(!QFile::exists(serialLog));
        QVERIFY(!QFile::exists(snapshot));
        QVERIFY(!QFile::exists(testLock));
        QVERIFY2(!err.contains(QStringLiteral("[message box]")), qPrintable(err));
        if (damagedConfiguration)
            QVERIFY2(err.contains(QStringLiteral("TQ5000Config.ini")), qPrintable(err));
    }

    void secondCopyEndsFirstGoesOn()
    {
        const QString lock = tmp.filePath(QStringLiteral("instance.lock"));
        QProcess first;
        start(first, environment(), {QStringLiteral("-debug")});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), 20000);

        QProcess second;
        start(second, environment());
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        const QString err = QString::fromLocal8Bit(second.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("[message box] critical \"TQ-5000 Alarm ON/OFF P.No.05213\" "
                                             "\"It has already started.\"")),
                 qPrintable(err));

        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(QFile::exists(lock));

        // A killed copy leaves its lock behind; the next start takes it over.
        first.kill();
        QVERIFY(first.waitForFinished(20000));
        QVERIFY(QFile::exists(lock));

        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("TQ_BENCH_EXIT_AT"), QStringLiteral("password"));
        QProcess third;
        start(third, env);
        QVERIFY(third.waitForFinished(20000));
        QCOMPARE(third.exitCode(), 0);
        QVERIFY(third.readAllStandardOutput().contains("TQ_BENCH password-shown"));
        QVERIFY(!QFile::exists(lock)); // released on a normal end
    }

    void commandLineAnswers_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("bad socket") << QStringList{"--socket", "nohostport"} << 2 << ""
                                    << "--socket needs HOST:PORT";
        QTest::newRow("unknown option") << QStringList{"-debug", "--bogus"} << 2 << ""
                                        << "unknown option --bogus";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "TQ5000AlarmOnOff 1."
                                 << "";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "usage: TQ5000AlarmOnOff"
                              << "";
    }
    void commandLineAnswers()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess p;
        start(p, environment(), args);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), status);
        const QString output = QString::fromLocal8Bit(p.readAllStandardOutput());
        QVERIFY2(out.isEmpty() ? output.isEmpty() : output.startsWith(out), qPrintable(output));
        const QString error = QString::fromLocal8Bit(p.readAllStandardError());
        // A usage error: the reason in the first line of stderr (the test's message box handler
        // echoes behind it).
        if (!err.isEmpty())
            QVERIFY2(error.section(u'\n', 0, 0).contains(err), qPrintable(error));
        QVERIFY(!QFile::exists(tmp.filePath(QStringLiteral("instance.lock"))));
    }
};

QTEST_GUILESS_MAIN(tst_startup_process)
#include "tst_startup_process.moc"
