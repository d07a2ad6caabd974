// tq5000ctl against bad files of every kind, as input and as output: each run ends with exit 2 and
// a line naming the file and the reason, before any port is opened. So a port that cannot be
// opened changes nothing, and the simulated instrument, asked the same, hears not one command.
// And a termination request in the middle of a dump leaves no partial file behind.

#include "CtlFileTest.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

class tst_ctl_badfiles : public CtlFileTest
{
    Q_OBJECT

    QProcess sim;
    QString device;

    // Makes `name` as `kind` says; false (with the reason in `skip`) when the system cannot.
    bool make(const QString &name, const QString &kind, QString *skip) const
    {
        const QString file = path(name);
        if (kind == u"missing")
            return true;
        if (kind == u"folder")
            return QDir().mkpath(file);
        if (kind == u"fifo")
            return makeFifo(file);
        if (kind == u"device") {
            *skip = QStringLiteral("this system does not let the test make a device node");
            return makeZeroDevice(file);
        }
        if (kind == u"no folder")
            return true; // the name lies in a folder that does not exist
        return false;
    }

    QStringList heard() const
    {
        QStringList commands;
        const QList<QByteArray> rows = readFile(QStringLiteral("stats.csv")).split('\n');
        for (const QByteArray &row : rows.mid(2)) {
            const QList<QByteArray> f = row.split('"');
            if (f.size() >= 2)
                commands << QString::fromLatin1(f.at(1));
        }
        return commands;
    }

private Q_SLOTS:
    void initTestCase()
    {
        device = StartPtySim(sim, {QStringLiteral("--stats"), path(QStringLiteral("stats.csv"))}, kScale);
        QVERIFY(device.startsWith(QStringLiteral("/dev/")));
    }

    void badFile_data()
    {
        QTest::addColumn<QStringList>("args"); // "F" stands for the file
        QTest::addColumn<QString>("kind");     // "content", or how the file is made
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");

        const QList<QPair<const char *, QStringList>> readers{
            {"import", {"import", "F"}},
            {"stations import", {"stations", "import", "F"}},
            {"write", {"write", "F"}},
        };
        const QByteArray tooLarge((1 << 20) + 1, 'A');
        for (const auto &[readerName, args] : readers) {
            const char *name = readerName; // a lambda may not capture a structured binding
            const auto row = [&](const char *what) -> QTestData & {
                return QTest::newRow(
                    qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), QLatin1String(what))));
            };
            row("missing") << args << "missing" << QByteArray() << "no such file";
            row("folder") << args << "folder" << QByteArray() << "a folder, not a file";
            row("fifo") << args << "fifo" << QByteArray() << "not a regular file";
            row("device") << args << "device" << QByteArray() << "not a regular file";
            row("too large") << args << "content" << tooLarge << "too large";
            row("NUL bytes") << args << "content" << QByteArray(64, '\0') << "NUL bytes";
            row("UTF-16 without mark") << args << "content" << QByteArray("A\0P\0,\0W\0", 8) << "NUL bytes";
            row("binary") << args << "content"
                          << QByteArray("\x7F"
                                        "ELF\x02\x01\x01\x03\x1B")
                          << "control character [7F] on line 1";
            row("unreadable") << args << "unreadable" << QByteArray("x") << "cannot be read";
        }
        // Decoded before parsing: the fault is found on its own line, not in one glued line.
        const QByteArray seq("AP,W,1,\r\nZZ,W,1,\r\n");
        QTest::newRow("import: UTF-8 mark")
            << QStringList{"import", "F"} << "content" << QByteArray("\xEF\xBB\xBF") + seq
            << "line 2: unknown command \"ZZ,W,1,\"";
        QTest::newRow("import: UTF-16 with mark")
            << QStringList{"import", "F"} << "content"
            << QByteArray("\xFF\xFE") +
                   QByteArray::fromRawData(
                       reinterpret_cast<const char *>(QStringLiteral("AP,W,1,\r\nZZ,W,1,\r\n").utf16()), 36)
            << "line 2: unknown command \"ZZ,W,1,\"";
        QTest::newRow("import: lone CR")
            << QStringList{"import", "F"} << "content" << QByteArray("AP,W,1,\rZZ,W,1,\r")
            << "line 2: unknown command \"ZZ,W,1,\"";
        QTest::newRow("stations import: lone CR") << QStringList{"stations", "import", "F"} << "content"
                                                  << QByteArray("1,A\r2,ABCDEFGHIJKLMNOPQ\r") << "line 2:";
        QTest::newRow("write: an array")
            << QStringList{"write", "F"} << "content" << QByteArray("[1]") << "holds an array, not an object";
        QTest::newRow("write: broken JSON")
            << QStringList{"write", "F"} << "content" << QByteArray("{\"a\":") << "not JSON: ";

        const QList<QPair<const char *, QStringList>> writers{
            {"export", {"export", "F"}},
            {"stations export", {"stations", "export", "F"}},
            {"dump-flash", {"dump-flash", "F"}},
            {"dump-list", {"dump-list", "F"}},
            {"calibration-report", {"calibration-report", "F"}},
        };
        for (const auto &[writerName, args] : writers) {
            const char *name = writerName; // a lambda may not capture a structured binding
            const auto row = [&](const char *what) -> QTestData & {
                return QTest::newRow(
                    qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name), QLatin1String(what))));
            };
            row("folder") << args << "folder" << QByteArray() << "is a folder, not a file";
            row("fifo") << args << "fifo" << QByteArray() << "is not a regular file";
            row("device") << args << "device" << QByteArray() << "is not a regular file";
            row("no folder") << args << "no folder" << QByteArray() << "does not exist";
        }
        QTest::newRow("get-save: fifo")
            << QStringList{"get-save", "--suffix", "_F"} << "fifo" << QByteArray() << "is not a regular file";
    }

    void badFile()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString tag =
            QString::fromLatin1(QTest::currentDataTag()).replace(u':', u'_').replace(u' ', u'_');
        QString name = kind == u"no folder" ? QStringLiteral("none/%1").arg(tag) : tag;
        if (args.first() == u"get-save")
            name = QStringLiteral("TQ5500_5600_5700_Setting_F.csv");
        QString skip;
        if (kind == u"content" || kind == u"unreadable") {
            QVERIFY(writeFile(name, content));
            if (kind == u"unreadable") {
                if (ignoresPermissions())
                    QSKIP("running as root: a file of mode 000 is still readable");
                QVERIFY(QFile::setPermissions(path(name), {}));
            }
        } else if (!QFileInfo::exists(path(name)) && !make(name, kind, &skip)) {
            QSKIP(qPrintable(skip));
        }
        for (QString &a : args)
            if (a == u"F")
                a = path(name);

        // A port that cannot be opened: the file is judged first.
        const CtlRun noPort =
            RunCtl(tmp.path(),
                   QStringList{QStringLiteral("--port"), QStringLiteral("/dev/tq-no-such-port"),
                               QStringLiteral("--dir"), tmp.path()} +
                       args,
                   kScale);
        QCOMPARE(noPort.status, 2);
        // The instrument on the line: the same, and nothing is sent (see cleanupTestCase).
        const CtlRun r = ctl(device, args);
        QCOMPARE(r.status, 2);
        QCOMPARE(r.err, noPort.err);
        const QString first = r.err.section(u'\n', 0, 0);
        QVERIFY2(first.contains(QFileInfo(path(name)).fileName()) && r.err.contains(reason),
                 qPrintable(r.err));
        if (kind != u"content" || reason.contains(u"NUL") || reason.contains(u"too large") ||
            reason.contains(u"control"))
            QVERIFY2(r.err.count(u'\n') == 1, qPrintable(r.err)); // one line
        for (const QChar c : r.err)
            QVERIFY2(c >= u' ' || c == u'\n', qPrintable(r.err)); // shown escaped, never raw
    }

    // SIGTERM is taken as Ctrl+C: the dump is cancelled, its ".part" file removed, the earlier
    // image kept, exit 1.
    void terminationDuringDump()
    {
        QProcess slow;
        const QString slowDevice =
            StartPtySim(slow, {QStringLiteral("--baud"), QStringLiteral("9600")}, kScale);
        QVERIFY(slowDevice.startsWith(QStringLiteral("/dev/")));
        const QByteArray old(qsizetype{512} * 1024, 'o');
        QVERIFY(writeFile(QStringLiteral("image.bin"), old));
        QProcess ctlProcess;
        QProcessEnvironment env = ScaledEnvironment(kScale);
        env.insert(QStringLiteral("XDG_STATE_HOME"), path(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data"))); // the fleet record
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        ctlProcess.setProcessEnvironment(env);
        ctlProcess.start(QStringLiteral(TQ_CTL_HOST_PATH),
                         {QStringLiteral("--port"), slowDevice, QStringLiteral("--dir"), tmp.path(),
                          QStringLiteral("dump-flash"), path(QStringLiteral("image.bin"))});
        const QString part = path(QStringLiteral("image.bin.part"));
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(part); }, 20000));
        ctlProcess.terminate(); // SIGTERM
        QVERIFY(ctlProcess.waitForFinished(20000));
        StopSim(slow);
        QCOMPARE(ctlProcess.exitStatus(), QProcess::NormalExit);
        QCOMPARE(ctlProcess.exitCode(), 1);
        QVERIFY(!QFile::exists(part));
        QCOMPARE(readFile(QStringLiteral("image.bin")), old);
    }

    void cleanupTestCase()
    {
        StopSim(sim);
        QVERIFY(QFile::exists(path(QStringLiteral("stats.csv"))));
        QCOMPARE(heard(), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_ctl_badfiles)
#include "tst_ctl_badfiles.moc"
