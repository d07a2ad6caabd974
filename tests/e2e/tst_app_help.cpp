/*
 * Runs the window program as a process with every display variable removed and checks how it
 * answers help and bad options: the exit status and the text on stdout or stderr. Each row gives
 * the arguments, a QT_QPA_PLATFORM value or none, the status and the expected texts. A second test
 * runs --help and looks for each option in the output.
 */
#include <QProcess>
#include <QtTest>

// The window program's help and usage errors with no display at all (over SSH, on a console): they
// are answered before any window-system connection, with the usual exit statuses.
class tst_app_help : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("platform"); // empty: QT_QPA_PLATFORM unset
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("stdoutText"); // empty: nothing on stdout
        QTest::addColumn<QString>("stderrText"); // empty: nothing on stderr
        const QString usage = QStringLiteral("usage: TQ5000AlarmOnOff");
        QTest::newRow("--help, no platform") << QStringList{"--help"} << QByteArray() << 0 << usage << "";
        // This row expects exit 0 even with a platform name that matches no plugin.
        QTest::newRow("-h, bogus platform") << QStringList{"-h"} << QByteArray("bogus") << 0 << usage << "";
        QTest::newRow("--help after --demo")
            << QStringList{"--demo", "--help"} << QByteArray("xcb") << 0 << usage << "";
        // Usage errors expect status 2 and nothing on stdout. For an unknown option, the usage
        // line follows the error on stderr.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << QByteArray() << 2 << ""
                                        << "TQ5000AlarmOnOff: unknown option --bogus\n" + usage;
        QTest::newRow("missing value") << QStringList{"--port"} << QByteArray("bogus") << 2 << ""
                                       << "--port needs a value";
        QTest::newRow("two transports")
            << QStringList{"--port=/dev/ttyUSB0", "--demo"} << QByteArray() << 2 << ""
            << "give only one of --port, --socket and --demo";
        QTest::newRow("no such --dir")
            << QStringList{"--dir", "/nonexistent/tq-folder"} << QByteArray("xcb") << 2 << ""
            << "--dir: no such directory";
    }
    void answersWithoutDisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, platform);
        QFETCH(QString, stdoutText);
        QFETCH(QString, stderrText);
        // The child gets the inherited environment without DISPLAY, WAYLAND_DISPLAY and
        // QT_QPA_PLATFORM; the last one is put back only for rows that name a platform.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TQ_APP_PATH), args);
        // Waits up to 20 s, so a run that hangs fails here.
        QVERIFY(p.waitForFinished(20000));
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // A crash fails before the status is compared. QTEST takes the expected value from the
        // row's status column.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QTEST(p.exitCode(), "status");
        // An empty expected text means the stream must be empty; otherwise the stream only has to
        // contain the text.
        QVERIFY2(stdoutText.isEmpty() ? out.isEmpty() : out.contains(stdoutText), qPrintable(out));
        QVERIFY2(stderrText.isEmpty() ? err.isEmpty() : err.contains(stderrText), qPrintable(err));
    }

    // The help names every option the program takes, the menu entry's --user-data among them.
    void helpListsEveryOption()
    {
        // Runs with the inherited environment. Each option string, placeholders such as DEVICE
        // included, must appear verbatim, and a missing one is named in the failure.
        QProcess p;
        p.start(QStringLiteral(TQ_APP_PATH), {QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(20000));
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        for (const char *option : {"--port DEVICE", "--socket HOST:PORT", "--demo", "--simulate", "--dir DIR",
                                   "--user-data", "-DEBUG", "-SEIZO", "-h, --help", "--version"})
            QVERIFY2(out.contains(QLatin1String(option)), option);
    }
};

QTEST_GUILESS_MAIN(tst_app_help)
#include "tst_app_help.moc"
