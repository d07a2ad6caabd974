// tq5000ctl decode: the tool's own serial log read back, as text, JSON and summary, from files,
// folders and standard input; bad lines named one by one without stopping; usage errors.

#include "CtlProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// Every slot shares one temporary folder, and initTestCase must run first: the slots below read
// only the log its two runs leave there, so the counts they expect depend on exactly those runs.
class tst_ctl_decode : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The folder the tests expect the tool's serial log in; badLinesFromStandardInput opens
    // SerialLog.log here directly, and summaryAndJson names the folder rather than a file.
    QString logDir() const { return m_dir.filePath(QStringLiteral("state/tq5000ctl")); }

private Q_SLOTS:
    void initTestCase()
    {
        // A read and an alarm switch against the simulated instrument write the log read below.
        QCOMPARE(RunCtl(m_dir.path(), {QStringLiteral("--simulate"), QStringLiteral("read")}).status, 0);
        QCOMPARE(RunCtl(m_dir.path(),
                        {QStringLiteral("--simulate"), QStringLiteral("alarm"), QStringLiteral("off")})
                     .status,
                 0);
    }

    void decodesTheToolsOwnLog()
    {
        // No file is named, yet the expected lines are those initTestCase produced, so decode
        // finds that log on its own.
        const CtlRun r = RunCtl(m_dir.path(), {QStringLiteral("decode")});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(QStringLiteral("read #1  A1,R  Read warning levels")),
                 qPrintable(r.out.left(2000)));
        QVERIFY(r.out.contains(
            QStringLiteral("alarm switch #1  AF,W  Switch alarm function\n    sent: Alarm function = OFF")));
        // Both runs succeeded against the simulator, so no exchange in the log may be decoded as
        // failed.
        QVERIFY(!r.out.contains(QStringLiteral("FAILED")));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    }

    void summaryAndJson()
    {
        // Given a folder, decode reads the log inside it.
        const CtlRun s =
            RunCtl(m_dir.path(), {QStringLiteral("decode"), QStringLiteral("--summary"), logDir()});
        QCOMPARE(s.status, 0);
        // The full read, and the identity the alarm switch reads for its record.
        QVERIFY2(s.out.contains(QStringLiteral("  read (2 runs)")), qPrintable(s.out));
        QVERIFY(s.out.contains(QStringLiteral("  alarm switch (1 run)  2 exchanges, 0 repeats, 0 failed")));

        // --json comes before the command name, and the lower-case "a1" still selects the A1
        // exchanges, as the check on each code below shows.
        const CtlRun j = RunCtl(m_dir.path(), {QStringLiteral("--json"), QStringLiteral("decode"),
                                               QStringLiteral("--command"), QStringLiteral("a1")});
        QCOMPARE(j.status, 0);
        const QJsonObject doc = QJsonDocument::fromJson(j.out.toUtf8()).object();
        const QJsonArray xs = doc.value(QStringLiteral("exchanges")).toArray();
        QVERIFY2(!xs.isEmpty(), qPrintable(j.out.left(500)));
        for (const auto &x : xs) {
            QCOMPARE(x[QStringLiteral("code")].toString().left(2), QStringLiteral("A1"));
            // Each A1 exchange holds five fields in all, split between what was sent and what was
            // answered.
            QCOMPARE(x[QStringLiteral("fields")].toArray().size() +
                         x[QStringLiteral("answerFields")].toArray().size(),
                     5);
        }
        // The log is the tool's own and unchanged, so no line may be counted as unreadable.
        QCOMPARE(doc.value(QStringLiteral("unreadableLines")).toInt(), 0);
    }

    // Bad lines are named with their line number, the rest still decoded; from standard input too.
    void badLinesFromStandardInput()
    {
        QFile current(logDir() + QStringLiteral("/SerialLog.log"));
        QVERIFY(current.open(QIODevice::ReadOnly));
        const QByteArray input = "not a log line\r\n" + current.readAll() + "\x01\x02\x03\r\n" + "12:00:0";
        QProcess p;
        p.start(QStringLiteral(TQ_CTL_PATH), {QStringLiteral("decode"), QStringLiteral("-")});
        QVERIFY(p.waitForStarted());
        p.write(input);
        // Closing standard input ends the input; without it decode would keep waiting and the 60 s
        // wait would fail.
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        // Unreadable lines are only reported, so the exit status stays 0.
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromLatin1(p.readAllStandardOutput());
        const QString err = QString::fromLatin1(p.readAllStandardError());
        QVERIFY(out.contains(QStringLiteral("Switch alarm function")));
        QVERIFY2(err.contains(QStringLiteral("-:1: cannot read: no time stamp: \"not a log line\"")),
                 qPrintable(err));
        QVERIFY(err.contains(QStringLiteral("cannot read: binary data")));
        QVERIFY(err.contains(QStringLiteral("3 lines could not be read as a serial log")));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // Bad options end with 2, while a file that cannot be read ends with 1, so each row
        // carries its own status.
        QTest::newRow("bad time") << QStringList{QStringLiteral("--since"), QStringLiteral("25:00")} << 2
                                  << QStringLiteral("--since takes a time of day");
        QTest::newRow("bad code") << QStringList{QStringLiteral("--command"), QStringLiteral("AFW")} << 2
                                  << QStringLiteral("--command takes a command code");
        QTest::newRow("no such file")
            << QStringList{QStringLiteral("nowhere.log")} << 1 << QStringLiteral("cannot read nowhere.log");
    }

    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, error);
        // Each row lists only what follows "decode", which is put in front here.
        const CtlRun r = RunCtl(m_dir.path(), QStringList{QStringLiteral("decode")} + args);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(tst_ctl_decode)
#include "tst_ctl_decode.moc"
