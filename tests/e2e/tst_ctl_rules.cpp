// tq5000ctl against two simulated instruments over pseudo-terminals: a settings file exported from
// one imports onto the other whole (pump level and pressure offset included), and values the
// window refuses are refused by "import", "write" and "span" too, named, with nothing sent.

#include "CtlFileTest.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

class tst_ctl_rules : public CtlFileTest
{
    Q_OBJECT

    QByteArray exported(const QString &device, const QString &name)
    {
        const CtlRun r = ctl(device, {QStringLiteral("export"), path(name)});
        // Returns the exported file, or an empty array if the export failed, so callers can check
        // isEmpty().
        return r.status == 0 ? readFile(name) : QByteArray();
    }

private Q_SLOTS:
    void exportOfOneImportsOntoAnother()
    {
        QProcess simA;
        QProcess simB;
        // Both simulators start out alike; B is then changed through write.
        const QString a = StartPtySim(simA, {}, kScale);
        const QString b = StartPtySim(simB, {}, kScale);
        QVERIFY(a.startsWith(QStringLiteral("/dev/")) && b.startsWith(QStringLiteral("/dev/")));

        // B differs from A in plain values, a text, a level and the two values only files carry.
        QVERIFY(writeFile(QStringLiteral("b.json"),
                          "{\"CalLimit\": 90, \"LcdBackLight\": 60, \"SpecNo\": \"B-2\", \"FlowLevel\": 150, "
                          "\"pressOffset\": 5, \"AlarmMode\": 0}"));
        CtlRun r = ctl(b, {QStringLiteral("write"), path(QStringLiteral("b.json"))});
        QVERIFY2(r.status == 0, qPrintable(r.err));

        const QByteArray fileA = exported(a, QStringLiteral("a.seq"));
        QVERIFY(!fileA.isEmpty());
        // This confirms that B differs from A before the import.
        QVERIFY(fileA != exported(b, QStringLiteral("b.seq")));

        r = ctl(b, {QStringLiteral("import"), path(QStringLiteral("a.seq"))});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // The import output must name CP and HF among the lines it wrote.
        QVERIFY2(r.out.contains(QStringLiteral("CP")) && r.out.contains(QStringLiteral("HF")),
                 qPrintable(r.out));
        // After the import, B must export byte for byte what A exported.
        QCOMPARE(exported(b, QStringLiteral("b2.seq")), fileA);
        StopSim(simA);
        StopSim(simB);
    }

    void refusedAsTheWindowRefuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("name"); // the file the arguments name
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("reason");

        // Each row gives the arguments, the name of the file to create (empty for none), the
        // file's contents, and a piece of the expected error.
        QTest::newRow("import: calibration interval 0")
            << QStringList{"import"} << "f.seq" << QByteArray("AP,W,0,\r\nSC,W,0000,\r\n")
            << "line 2: CalLimit: 0 is outside 1..365 days";
        QTest::newRow("import: type number of 16 characters")
            << QStringList{"import"} << "f.seq" << QByteArray("BS,W,ABCDEFGHIJKLMNOP,\r\n")
            << "line 1: SpecNo: \"ABCDEFGHIJKLMNOP\" has 16 characters; the field holds 10";
        // FFFF is read as the signed 16-bit value -1, which lies outside 1..255.
        QTest::newRow("import: backlight FFFF")
            << QStringList{"import"} << "f.seq" << QByteArray("XT,W,FFFF,\r\n")
            << "LcdBackLight: -1 is outside 1..255 s";
        QTest::newRow("write: calibration interval 5000")
            << QStringList{"write"} << "f.json" << QByteArray("{\"CalLimit\": 5000}")
            << "CalLimit: 5000 is outside 1..365 days";
        QTest::newRow("write: station ST#1")
            << QStringList{"write"} << "f.json" << QByteArray("{\"StationList\": [\"ST#1\"]}")
            << "StationList[0]: \"ST#1\" holds \"#\"";
        QTest::newRow("write: backlight 0")
            << QStringList{"write"} << "f.json" << QByteArray("{\"LcdBackLight\": 0}")
            << "LcdBackLight: 0 is outside 1..255 s";
        // This row has no file; 500 must exceed channel 1's full scale.
        QTest::newRow("span beyond the full scale")
            << QStringList{"span", "1=500"} << "" << QByteArray() << "span CH1: 500 is outside 0..";
    }

    void refusedAsTheWindowRefuses()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(QString, reason);

        QProcess sim;
        const QString device = StartPtySim(sim, {}, kScale);
        QVERIFY(device.startsWith(QStringLiteral("/dev/")));
        // Snapshot of the settings before the refused command runs.
        const QByteArray before = exported(device, QStringLiteral("before.seq"));
        QVERIFY(!before.isEmpty());
        // Removing the log leaves only what the refused command writes into it before the log is
        // read below.
        QFile::remove(path(QStringLiteral("SerialLog.log")));
        if (!name.isEmpty()) {
            QVERIFY(writeFile(name, contents));
            // The file path goes last on the command line.
            args << path(name);
        }

        const CtlRun r = ctl(device, args);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        const QByteArray log = readFile(QStringLiteral("SerialLog.log"));
        QVERIFY(!log.isEmpty());
        // Reads only: no write command left (a span is "S1,W"/"S2,W", every setting "XX,W,").
        for (const QByteArray &line : log.split('\n'))
            QVERIFY2(!line.contains("W : ") || !line.contains(",W,"), line.constData());
        // An identical export before and after shows that nothing on the instrument changed.
        QCOMPARE(exported(device, QStringLiteral("after.seq")), before);
        StopSim(sim);
    }
};

QTEST_MAIN(tst_ctl_rules)
#include "tst_ctl_rules.moc"
