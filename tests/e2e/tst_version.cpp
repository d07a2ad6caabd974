/*
 * Starts each program with only --version (or, for one row, after other options), with xcb chosen
 * and both DISPLAY and WAYLAND_DISPLAY removed, and checks for a single "NAME VERSION" line on
 * stdout, exit 0 and nothing on stderr.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// --version of the three installed programs: one line "NAME VERSION", exit 0, and for the window
// program without any display (it must answer before it looks for one).
class tst_version : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printsTheProjectVersion_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        QTest::newRow("window program") << QStringLiteral(TQ_APP_PATH) << QStringLiteral("TQ5000AlarmOnOff");
        QTest::newRow("tq5000ctl") << QStringLiteral(TQ_CTL_PATH) << QStringLiteral("tq5000ctl");
        // Same program and name as the row above; the data tag ending in "after options" makes the
        // slot put --simulate --json before --version.
        QTest::newRow("tq5000ctl after options")
            << QStringLiteral(TQ_CTL_PATH) << QStringLiteral("tq5000ctl");
        QTest::newRow("tq5000-sim") << QStringLiteral(TQ_SIM_PATH) << QStringLiteral("tq5000-sim");
    }
    void printsTheProjectVersion()
    {
        QFETCH(QString, program);
        QFETCH(QString, name);
        QStringList args{QStringLiteral("--version")};
        if (QByteArray(QTest::currentDataTag()).endsWith("after options"))
            args = QStringList{QStringLiteral("--simulate"), QStringLiteral("--json"),
                               QStringLiteral("--version")};

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With xcb and no display variable, a program that tried to reach a display before
        // answering would fail instead of printing its line.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        // "1.0", or "1.0 (git d0bfed7)" / "(git d0bfed7-dirty)" when built from a checkout.
        const QRegularExpression line(
            QStringLiteral("^%1 %2( \\(git [0-9a-z.-]+\\))?\\n$")
                .arg(QRegularExpression::escape(name),
                     QRegularExpression::escape(QStringLiteral(TQ_PROJECT_VERSION))));
        // The expression is anchored at both ends, so the output must be exactly one line ending
        // in a single newline.
        QVERIFY2(line.match(out).hasMatch(), qPrintable(out));
        // Anything at all on stderr fails the row.
        QVERIFY(p.readAllStandardError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_version)
#include "tst_version.moc"
