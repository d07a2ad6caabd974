// tq5000ctl's service commands: against the built-in simulator; the raw flash dump (binary blocks
// through the real serial port path) and a write with its read-back over a pseudo-terminal.

#include "CtlProcess.h"
#include "SimDevice.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

// Runs tq5000ctl as a separate process through RunCtl and checks its exit status, standard output
// and standard error, either against --simulate or against a simulator that StartPtySim starts on
// a pseudo-terminal. Every run uses the one temporary directory tmp and the same kScale. The
// pseudo-terminal tests start the simulator, make all their runs in order against the device path
// it returns, stop it with StopSim, and check most results only after that. Each data-driven slot
// reads the columns that its _data table declares.
class tst_ctl_service : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

    // The same value goes to every ctl run and every StartPtySim call, so the program and the
    // simulator always run with one scale.
    static inline const QString kScale = QStringLiteral("0.05");

    // The runs are given tmp as their folder; flashDumpOverPty relies on this, naming flash.bin
    // without a folder and then reading it from tmp.
    CtlRun ctl(const QStringList &args) { return RunCtl(tmp.path(), args, kScale); }

    // The leading :: calls the free readFile on a path inside tmp rather than this member, which
    // would otherwise call itself.
    QByteArray readFile(const QString &name) const { return ::readFile(tmp.filePath(name)); }

private Q_SLOTS:
    // Each row gives the arguments after --simulate, the expected exit status, and the text that
    // one stream must start with: stdout when the status is 0, stderr otherwise.
    void commands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out"); // the start of standard output, or of the error line
        QTest::newRow("clock") << QStringList{"clock"} << 0 << "CLOCK: set to 20";
        // Expected texts that end in \n pin the whole first line, so "PUMP: HI" followed by more
        // text on the same line would fail.
        QTest::newRow("pump hi") << QStringList{"pump", "hi"} << 0 << "PUMP: HI\n";
        QTest::newRow("pump fast") << QStringList{"pump", "fast"} << 2
                                   << "tq5000ctl: pump takes lo, hi or off, not \"fast\"";
        QTest::newRow("check-data") << QStringList{"check-data"} << 0 << "check data written\n";
        QTest::newRow("clear-data") << QStringList{"clear-data"} << 0 << "data log cleared\n";
        QTest::newRow("clear-power-log") << QStringList{"clear-power-log"} << 0 << "power log cleared\n";
        QTest::newRow("defaults") << QStringList{"defaults"} << 0 << "factory defaults restored\n";
        QTest::newRow("power-off") << QStringList{"power-off"} << 0 << "instrument switched off\n";
        QTest::newRow("zero") << QStringList{"zero"} << 0 << "ZERO CALIBRATION: finished\nCH1: calibrated\n";
        // An integer value and a decimal value are both accepted, and the output lists CH1 then
        // CH3 in the order they were given.
        QTest::newRow("span 1=50 3=25.0") << QStringList{"span", "1=50", "3=25.0"} << 0
                                          << "SPAN CALIBRATION: finished\nCH1: calibrated\nCH3: calibrated\n";
        // A channel number that is not accepted (6) and a value that is not a number (abc) both
        // give the same CH=VALUE message and exit 2.
        QTest::newRow("span 6=1") << QStringList{"span", "6=1"} << 2
                                  << "tq5000ctl: span: \"6=1\" is not CH=VALUE";
        QTest::newRow("span 1=abc") << QStringList{"span", "1=abc"} << 2
                                    << "tq5000ctl: span: \"1=abc\" is not CH=VALUE";
        // Only the start of the first reading line is fixed here; the rest of the line is not
        // checked.
        QTest::newRow("live --count 2") << QStringList{"live", "--count", "2"} << 0 << "CH1 ";
        QTest::newRow("live --count 0")
            << QStringList{"live", "--count", "0"} << 2 << "tq5000ctl: --count takes a whole number above 0";
        QTest::newRow("dump-flash without file")
            << QStringList{"dump-flash"} << 2 << "tq5000ctl: dump-flash needs the FILE";
        // A range whose first block comes after its last block is refused with exit 2.
        QTest::newRow("dump-flash --first 9 --last 8")
            << QStringList{"dump-flash", "x.bin", "--first", "9", "--last", "8"} << 2
            << "tq5000ctl: --first 9 is behind";
        QTest::newRow("dump-list") << QStringList{"dump-list", "DumpEF.dat"} << 0 << "LISTING: written to ";
        QTest::newRow("write without file")
            << QStringList{"write"} << 2 << "tq5000ctl: write needs the FILE.json";
        // zero takes no argument; an extra word is refused rather than ignored.
        QTest::newRow("zero extra") << QStringList{"zero", "now"} << 2
                                    << "tq5000ctl: unexpected argument \"now\"";
    }

    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        // --simulate is put before the row's arguments, so every row runs against the built-in
        // simulator.
        const CtlRun r = ctl(QStringList{QStringLiteral("--simulate")} + args);
        QVERIFY2(r.status == status, qPrintable(r.err));
        // On success the expected text is matched against stdout, on failure against stderr; the
        // failure message prints both streams.
        QVERIFY2((status == 0 ? r.out : r.err).startsWith(out), qPrintable(r.out + r.err));
        // A successful run must leave stderr empty apart from whatever WithoutDemoNotice strips.
        if (status == 0)
            QCOMPARE(WithoutDemoNotice(r.err), QString()); // progress goes to stderr only on a terminal
    }

    // With --json, live --count 3 prints one object whose readings array holds one entry per
    // reading.
    void jsonReadings()
    {
        const CtlRun r = ctl({QStringLiteral("--simulate"), QStringLiteral("--json"), QStringLiteral("live"),
                              QStringLiteral("--count"), QStringLiteral("3")});
        QCOMPARE(r.status, 0);
        const QJsonArray readings =
            QJsonDocument::fromJson(r.out.toLatin1()).object().value(u"readings").toArray();
        QCOMPARE(readings.size(), 3);
        // Each entry has five elements; element 1 is checked only against a lower bound, not
        // against an exact value.
        QCOMPARE(readings.at(0).toArray().size(), 5);
        QVERIFY(readings.at(0).toArray().at(1).toDouble() > 20.0);
    }

    // A file naming one warning level writes the level group with the instrument's own values for
    // the other channels; a read afterwards gives the values back.
    void writeThenRead()
    {
        QProcess sim;
        // StartPtySim returns the device path of the started simulator; a path that does not start
        // with / counts as a failure, and the check prints what came back.
        const QString device = StartPtySim(sim, {}, kScale);
        QVERIFY2(device.startsWith(u'/'), qPrintable(device));
        QFile json(tmp.filePath(QStringLiteral("settings.json")));
        QVERIFY(json.open(QIODevice::WriteOnly));
        // Three settings are named here, which is why the write below must report "3 settings";
        // the Warning channels this file leaves out must keep the simulator's values.
        json.write(R"({"UserID": "E2E-1", "Warning": [15], "AlarmMode": 0})");
        json.close();
        QFile bad(tmp.filePath(QStringLiteral("bad.json")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // NoSuchKey is not a setting, so this file must be refused with exit 2 and the key named
        // in stderr.
        bad.write(R"({"UserID": "X", "NoSuchKey": 1})");
        bad.close();

        // The order matters: refused goes first and must change nothing, written then sets the
        // values, and read must get those values back.
        const CtlRun refused =
            ctl({QStringLiteral("--port"), device, QStringLiteral("write"), bad.fileName()});
        const CtlRun written =
            ctl({QStringLiteral("--port"), device, QStringLiteral("write"), json.fileName()});
        // The output of read --json is used twice: it is compared below and, saved as full.json,
        // written back.
        const CtlRun read =
            ctl({QStringLiteral("--port"), device, QStringLiteral("--json"), QStringLiteral("read")});

        // The read document names keys the write never sends: refused whole, nothing sent. Its
        // writable keys given back write nothing; with one value edited, only that.
        QFile full(tmp.filePath(QStringLiteral("full.json")));
        QVERIFY(full.open(QIODevice::WriteOnly));
        // The whole read document, read-only keys included, is written back to check that the
        // write refuses all of it.
        full.write(read.out.toLatin1());
        full.close();
        const CtlRun whole =
            ctl({QStringLiteral("--port"), device, QStringLiteral("write"), full.fileName()});
        QJsonObject writable;
        const QJsonObject readDoc = QJsonDocument::fromJson(read.out.toLatin1()).object();
        // Only these keys are copied from the read document; written back unchanged, they must
        // give "nothing to write".
        for (const char *key : {"UserID", "Warning", "Alarm", "Stel", "Twa", "AutoZero", "StationList",
                                "GasName", "LS_Name", "Intervals"})
            writable.insert(QLatin1String(key), readDoc.value(QLatin1String(key)));
        QVERIFY(full.open(QIODevice::WriteOnly));
        full.write(QJsonDocument(writable).toJson());
        full.close();
        // same sends exactly the values just read.
        const CtlRun same = ctl({QStringLiteral("--port"), device, QStringLiteral("write"), full.fileName()});
        // "Not used" comes out as null and goes back in as null or as the old -101.
        QVERIFY(full.open(QIODevice::WriteOnly));
        // The replace works on the compact JSON text, so every null value becomes -101 before the
        // file is written.
        full.write(QJsonDocument(writable).toJson(QJsonDocument::Compact).replace("null", "-101"));
        full.close();
        const CtlRun oldCode =
            ctl({QStringLiteral("--port"), device, QStringLiteral("write"), full.fileName()});
        // Only UserID now differs from the instrument, so the write must report exactly 1 setting
        // and name UserID.
        writable.insert(QStringLiteral("UserID"), QStringLiteral("E2E-2"));
        QVERIFY(full.open(QIODevice::WriteOnly));
        full.write(QJsonDocument(writable).toJson());
        full.close();
        const CtlRun edited =
            ctl({QStringLiteral("--port"), device, QStringLiteral("write"), full.fileName()});
        // Every check on the runs comes after this; the runs are kept as CtlRun values until then.
        StopSim(sim);
        QCOMPARE(refused.status, 2);
        QVERIFY2(refused.err.contains(QStringLiteral("NoSuchKey")), qPrintable(refused.err));
        QVERIFY2(written.status == 0, qPrintable(written.err));
        QVERIFY2(written.out.startsWith(QStringLiteral("WRITE: 3 settings written and read back")),
                 qPrintable(written.out));
        QVERIFY2(read.status == 0, qPrintable(read.err));
        const QJsonObject o = QJsonDocument::fromJson(read.out.toLatin1()).object();
        QCOMPARE(o.value(u"UserID").toString(), QStringLiteral("E2E-1"));
        QCOMPARE(o.value(u"AlarmMode").toInt(), 0);
        const QJsonArray warning = o.value(u"Warning").toArray();
        QCOMPARE(warning.at(0).toDouble(), 15.0);
        QCOMPARE(warning.at(1).toDouble(), 19.5); // untouched channel keeps the instrument's value
        // The refusal of full.json must name keys that a read gives but a write never sends, such
        // as RomNumber and C1_lel_zero.
        QVERIFY2(whole.status == 2 && whole.err.contains(QStringLiteral("not writable")) &&
                     whole.err.contains(QStringLiteral("RomNumber")) &&
                     whole.err.contains(QStringLiteral("C1_lel_zero")),
                 qPrintable(whole.err));
        // Guards the -101 case: if the read document held no null, the replace would change
        // nothing and oldCode would prove nothing.
        QVERIFY(QJsonDocument(writable).toJson().contains("null"));
        // Both the unchanged copy and the copy with -101 must write nothing and still exit 0.
        for (const CtlRun &unchanged : {same, oldCode})
            QVERIFY2(unchanged.status == 0 && unchanged.out.contains(QStringLiteral("nothing to write")),
                     qPrintable(unchanged.out + unchanged.err));
        QVERIFY2(edited.status == 0 && edited.out.startsWith(QStringLiteral(
                                           "WRITE: 1 settings written and read back (UserID)")),
                 qPrintable(edited.out + edited.err));
    }

    // A file the write cannot deliver exactly is refused whole (exit 2) naming the key, the channel
    // and the reason: checked on the file alone before anything is sent, or against the
    // instrument's settings before anything is written.
    void writeRefusals_data()
    {
        // json is written to the file byte for byte; reason is a piece of text that stderr must
        // contain.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("fileStage"); // refused before the instrument is reached
        QTest::addColumn<QString>("reason");
        // Rows with fileStage true are refused from the file alone; rows with false need the
        // instrument's current settings, such as its full scale and the decimals of a channel.
        QTest::newRow("not writable") << QByteArray(R"({"UserID": "A", "HcMode": 1})") << true
                                      << "not writable (the write sequence never sends them): HcMode";
        // Seventeen letters, A to Q, against a 16-character field.
        QTest::newRow("over-long text") << QByteArray(R"({"UserID": "ABCDEFGHIJKLMNOPQ"})") << true
                                        << "UserID: 17 characters, the field holds 16";
        QTest::newRow("control character")
            << QByteArray(R"({"SerialNo": "A\u0007B"})") << true << "SerialNo: holds the control character 7";
        QTest::newRow("outside Latin-1")
            << QByteArray(R"({"StationList": ["ok", "\u20ac"]})") << true << "StationList[1]: holds";
        QTest::newRow("negative interval")
            << QByteArray(R"({"Intervals": -5})") << true << "Intervals: -5 is outside 0..32767";
        QTest::newRow("negative warning")
            << QByteArray(R"({"Warning": [10, -5]})") << true << "Warning[1]: -5 is negative";
        // 1e30 prints as 1e+30, which cannot fit in 5 characters; the two nulls name no value for
        // channels 0 and 1.
        QTest::newRow("1e30") << QByteArray(R"({"Stel": [null, null, 1e30]})") << true
                              << "Stel[2]: 1e+30 does not fit the 5-character field";
        // 60% of a full scale of 100 is 60, and 70 is above it.
        QTest::newRow("alarm above 60 % of full scale")
            << QByteArray(R"({"Alarm": [70]})") << false << "Alarm[0]: 70 is above 60% of the full scale 100";
        QTest::newRow("warning above alarm") << QByteArray(R"({"Warning": [40], "Alarm": [30]})") << false
                                             << "Warning/Alarm[0]: warning 40 is above the alarm 30";
        QTest::newRow("more decimals than the channel")
            << QByteArray(R"({"Warning": [10.5]})") << false
            << "Warning[0]: 10.5 has more decimals than the channel's 0";
        // Only the full scale is changed, yet the kept alarm is refused: 60% of 50 is 30, and the
        // alarm the instrument holds on channel 0 is 50.
        QTest::newRow("full scale below the alarm kept") << QByteArray(R"({"GasFullScale": [50]})") << false
                                                         << "Alarm[0]: 50 is above 60% of the full scale 50";
        QTest::newRow("STEL on channel 0")
            << QByteArray(R"({"Stel": [5]})") << false << "Stel[0]: channel 0 takes no STEL or TWA level";
    }
    void writeRefusals()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, fileStage);
        QFETCH(QString, reason);
        // A fresh folder for each row, passed as --dir, so the SerialLog.log read below holds only
        // this row's traffic.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("w.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        const CtlRun r = ctl({QStringLiteral("--simulate"), QStringLiteral("--dir"), dir.path(),
                              QStringLiteral("write"), file.fileName()});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        QVERIFY2(r.err.contains(fileStage ? QStringLiteral("nothing was sent")
                                          : QStringLiteral("nothing was written")),
                 qPrintable(r.err));
        QFile log(dir.filePath(QStringLiteral("SerialLog.log")));
        // A log that cannot be opened leaves sent empty, and both checks below then pass.
        const QString sent = log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
        // Refusals at the file stage leave no "W : " line in the log at all; refusals at the
        // instrument stage may have read, but must send no line matching a two-character code
        // followed by ",W,".
        if (fileStage)
            QVERIFY2(!sent.contains(QStringLiteral("W : ")), qPrintable(sent));
        else
            QVERIFY2(!sent.contains(QRegularExpression(QStringLiteral("W : .*[A-Z0-9]{2},W,"))),
                     qPrintable(sent));
    }

    // --dry-run shows the writes, sends none; an instrument that echoes a write but keeps its old
    // value is caught by the read-back (exit 1, naming the value).
    void writeDryRunAndNotTaken()
    {
        QFile file(tmp.filePath(QStringLiteral("levels.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"Warning": [12], "UserID": "DRY"})");
        file.close();
        // --dry-run prints the lines it would send: the XZ line carries DRY padded with spaces,
        // and the A1 line carries 12 right-aligned in five characters beside the simulator's other
        // warning values.
        const CtlRun dry = ctl({QStringLiteral("--simulate"), QStringLiteral("write"), file.fileName(),
                                QStringLiteral("--dry-run")});
        QVERIFY2(dry.status == 0, qPrintable(dry.err));
        QVERIFY2(dry.out.contains(
                     QStringLiteral("\nXZ,W,DRY             \nA1,W,   12, 19.5,  5.0,   25, 10.0\nDW,W,")),
                 qPrintable(dry.out));

        QProcess sim;
        // --no-store A1,W makes this simulator answer the A1 write but keep its old Warning[0] of
        // 10, so the read-back finds 10 where 12 was sent.
        const QString device =
            StartPtySim(sim, {QStringLiteral("--no-store"), QStringLiteral("A1,W")}, kScale);
        QVERIFY2(device.startsWith(u'/'), qPrintable(device));
        const CtlRun lost = ctl({QStringLiteral("--port"), device, QStringLiteral("write"), file.fileName()});
        StopSim(sim);
        // Exit 1 marks a value that was sent but not taken, unlike the exit 2 of a refusal before
        // anything is written.
        QCOMPARE(lost.status, 1);
        QVERIFY2(lost.err.contains(QStringLiteral("did not take: Warning[0] (sent 12, reads 10)")),
                 qPrintable(lost.err));
        // UserID was taken, so it must not appear among the values not taken.
        QVERIFY2(!lost.err.contains(QStringLiteral("UserID")), qPrintable(lost.err));
    }

    // An instrument that refuses to read its STEL levels: a file naming only some channels is
    // refused (the others would go out as "not used"); naming all five is written, and the value
    // that cannot be read back is reported as such.
    void writeStelNotReadable()
    {
        QProcess sim;
        const QString device =
            StartPtySim(sim, {QStringLiteral("--nak"), QStringLiteral("AS,R:always")}, kScale);
        QVERIFY2(device.startsWith(u'/'), qPrintable(device));
        QFile some(tmp.filePath(QStringLiteral("stel-some.json")));
        QVERIFY(some.open(QIODevice::WriteOnly));
        // Names channels 0 to 2 only; channels 3 and 4 would need values the instrument will not
        // give.
        some.write(R"({"Stel": [null, null, 20]})");
        some.close();
        QFile all(tmp.filePath(QStringLiteral("stel-all.json")));
        QVERIFY(all.open(QIODevice::WriteOnly));
        // All five entries are present, so nothing has to be read from the instrument before the
        // write.
        all.write(R"({"Stel": [null, null, 20, 200, null]})");
        all.close();
        const CtlRun partial =
            ctl({QStringLiteral("--port"), device, QStringLiteral("write"), some.fileName()});
        const CtlRun whole = ctl({QStringLiteral("--port"), device, QStringLiteral("write"), all.fileName()});
        StopSim(sim);
        QCOMPARE(partial.status, 2);
        QVERIFY2(partial.err.contains(
                     QStringLiteral("Stel[3], Stel[4]: the instrument did not give these levels")),
                 qPrintable(partial.err));
        // Written but not confirmed gives exit 1, the same as a value not taken.
        QCOMPARE(whole.status, 1);
        QVERIFY2(
            whole.err.contains(QStringLiteral("Stel[2] (sent 20, the instrument refused to read it back)")),
            qPrintable(whole.err));
    }

    // Blocks 2..5 through QSerialPort land at their offsets of a fresh, otherwise erased image.
    void flashDumpOverPty()
    {
        QProcess sim;
        const QString device = StartPtySim(sim, {}, kScale);
        QVERIFY2(device.startsWith(u'/'), qPrintable(device));

        // Only blocks 2 to 5 are asked for, so the rest of the image must stay erased.
        const CtlRun r = ctl({QStringLiteral("--port"), device, QStringLiteral("dump-flash"),
                              QStringLiteral("flash.bin"), QStringLiteral("--first"), QStringLiteral("2"),
                              QStringLiteral("--last"), QStringLiteral("5")});
        StopSim(sim);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QByteArray image = readFile(QStringLiteral("flash.bin"));
        // A fresh SimDevice gives the same image the simulator serves, to compare against.
        const QByteArray flash = SimDevice().flashImage();
        QCOMPARE(image.size(), flash.size());
        // Four blocks filling bytes 1024 to 3071 make 512 bytes a block: block 2 starts at 2 × 512
        // = 1024, and block 5 ends just before 6 × 512 = 3072.
        QCOMPARE(image.mid(1024, 2048), flash.mid(1024, 2048));
        // Everything outside the dumped blocks must still read as 0xFF.
        QCOMPARE(image.left(1024), QByteArray(1024, '\xFF'));
        QCOMPARE(image.mid(3072), QByteArray(flash.size() - 3072, '\xFF'));
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_ctl_service)
#include "tst_ctl_service.moc"
