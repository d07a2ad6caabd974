// The command-sequence settings file (".seq"): export layout, round trip, and imports that must
// not half-apply.

#include "config/CommandSequenceFile.h"
#include "model/clsInstrument.h"

#include "support/TestFiles.h"

#include <QtTest>

namespace {

// A model whose every exported value differs from a fresh model's.
clsInstrument filledModel()
{
    clsInstrument m;
    m.setSpecNo(QStringLiteral("TYPE-7"));
    const char *names[] = {"CH4", "O2", "H2S", "CO", "LONGGASNAME12"};
    const char *units[] = {"%LEL", "vol%", "ppm", "ppm", "vol%"};
    for (int ch = 0; ch < clsInstrument::Channels; ++ch) {
        m.setGasName(ch, QString::fromLatin1(names[ch]));
        m.setGasUnit(ch, QString::fromLatin1(units[ch]));
        // Channel 3 is disabled and channel 4's name is longer than its field, so both special
        // encodings appear in the export.
        m.setGasEnabled(ch, ch != 3);
        m.setGasPoint(ch, qint16(ch == 1 ? 1 : ch == 2 ? 2 : 0));
        m.setGasDesit(ch, ch == 1 ? 0.1f : ch == 2 ? 0.05f : 1.0f);
        m.setGasFullScale(ch, ch == 1 ? 40.0f : ch == 2 ? 50.0f : 100.0f);
        m.setWarning(ch, 10.0f + float(ch));
        m.setAlarm(ch, 20.0f + float(ch));
    }
    m.setWarning(0, -5.0f); // negative: written as asterisks, read back as "not used"
    m.setAlarm(2, 12.25f);
    m.setAlarmMode(1);
    m.setDispCalLimit(1);
    m.setCalCheck(2);
    m.setConfirmation(1);
    m.setLogOverWrite(1);
    // 255, 0x1A2B, 0x3C and 600 exercise the hex fields, which export as 00FF, 1A2B, 3C and 0258.
    m.setLcdBackLight(255);
    m.setautoBackLight(1);
    m.setAlarmOnOff(1);
    m.setFlowLevel(0x1A2B);
    m.setpressOffset(0x3C);
    m.setAlarmO2(2);
    m.setCalLimit(180);
    m.setIntervals(600);
    m.setAutoZero(1);
    m.setDemandZero(1);
    for (int e = 0; e < clsInstrument::LSEntries; ++e) {
        // LS names are padded to ten characters so they read back unchanged. The ratios 1.25 and
        // -0.5 export as the single-precision bit patterns 3FA00000 and BF000000.
        m.setLS_Name(e, e == 0 ? QStringLiteral("i-C4H10   ") : QStringLiteral("MEK       "));
        m.setLS_FullScale(e, e == 0 ? 100.0f : 50.5f);
        m.setLS_Digit(e, e == 0 ? 1.0f : 0.5f);
        m.setLS_Point(e, qint16(e));
        m.setLS_Unit(e, QStringLiteral("%LEL"));
        m.setLS_elem_vol(e, 0x0123 + e);
        m.setLS_Ratio(e, e == 0 ? 1.25f : -0.5f);
    }
    return m;
}

QByteArray fileOf(const QStringList &lines)
{
    // Ends every line, the last included, with CR LF so parse sees the same shape write produces.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

bool anyFlagSet(const clsInstrument &m)
{
    // A sample of flags from several groups: any one up shows that a refused import touched the
    // model.
    return m.Change_AlarmMode() || m.Change_SpecNo() || m.Change_LSData(0) || m.Change_Warn(0) ||
           m.Change_GasEnable(0) || m.Change_LcdBackLight() || m.Change_Interval();
}

} // namespace

class tst_commandsequencefile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The twenty lines in order, each field followed by ",", CR LF, and the encodings that matter.
    void exportLayout()
    {
        // Each line is a two-letter code, then ",W,", then fields that each end in a comma.
        // codes() gives the fixed order.
        const clsInstrument m = filledModel();
        const QStringList lines = CommandSequenceFile::lines(m);
        QCOMPARE(lines.size(), 20);
        QStringList codes;
        for (const QString &l : lines) {
            codes << l.left(2);
            QCOMPARE(l.mid(2, 3), QStringLiteral(",W,"));
            QVERIFY2(l.endsWith(u','), qPrintable(l));
        }
        QCOMPARE(codes, CommandSequenceFile::codes());
        QCOMPARE(codes.join(u' '),
                 QStringLiteral("BS GJ AP SD SM XB XW XT UQ AF CP HF AT A1 A2 SC XP SJ SG LS"));

        // The type number is padded to ten characters.
        QCOMPARE(lines.at(0), QStringLiteral("BS,W,TYPE-7    ,"));
        // Channel 3 is disabled: 25 asterisks. The long name is cut to its 11 characters.
        QCOMPARE(lines.at(1), QStringLiteral("GJ,W,CH4          100    1%LEL,O2          40.0  0.1vol%,"
                                             "H2S        50.00 0.05ppm ,*************************,"
                                             "LONGGASNAME  100    1vol%,"));
        QCOMPARE(lines.at(7), QStringLiteral("XT,W,00FF,"));
        QCOMPARE(lines.at(10), QStringLiteral("CP,W,1A2B,"));
        QCOMPARE(lines.at(11), QStringLiteral("HF,W,3C,"));
        // Each level is five characters with its channel's decimals: channel 1 (point 1) gives "
        // 11.0" and channel 2 (point 2) gives "12.00". Channel 0's -5 gives asterisks.
        QCOMPARE(lines.at(13), QStringLiteral("A1,W,*****, 11.0,12.00,   13,   14,"));
        QCOMPARE(lines.at(14), QStringLiteral("A2,W,   20, 21.0,12.25,   23,   24,"));
        QCOMPARE(lines.at(16), QStringLiteral("XP,W,0258,"));
        QCOMPARE(lines.at(19), QStringLiteral("LS,W,00,i-C4H10   ,  100,    1,%LEL,0123,3FA00000,"
                                              "00,MEK       , 50.5,  0.5,%LEL,0124,BF000000,"));
        // contents is the lines joined with CR LF, ending with the LS line and its own CR LF.
        QVERIFY(CommandSequenceFile::contents(m).endsWith("LS,W,00,i-C4H10"
                                                          "   ,  100,    1,%LEL,0123,3FA00000,00,MEK       , "
                                                          "50.5,  0.5,%LEL,0124,BF000000,\r\n"));
    }

    // Export, import into a fresh model, export again: the same file but for the long name, which
    // reads back as its first ten characters; and the values behind it.
    void roundTrip()
    {
        const clsInstrument source = filledModel();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("set.seq"));
        QVERIFY(CommandSequenceFile::write(path, source));

        clsInstrument target;
        const CommandSequenceFile::ReadResult r = CommandSequenceFile::read(path, target);
        QVERIFY(r.ok());
        QVERIFY(r.unknown.isEmpty());
        // All twenty codes are reported applied, in file order.
        QCOMPARE(r.applied, CommandSequenceFile::codes());
        QStringList expected = CommandSequenceFile::lines(source);
        expected[1].replace(QStringLiteral("LONGGASNAME "), QStringLiteral("LONGGASNAM  "));
        // Apart from the GJ name, every line must match byte for byte.
        QCOMPARE(CommandSequenceFile::lines(target), expected);

        QCOMPARE(target.SpecNo(), QStringLiteral("TYPE-7"));
        QCOMPARE(target.Warning(0), -101.0f); // "*****" is "not used"
        QCOMPARE(target.Alarm(2), 12.25f);
        QVERIFY(!target.GasEnabled(3));
        QCOMPARE(target.GasName(3), QString());
        QCOMPARE(target.GasName(4), QStringLiteral("LONGGASNAM"));
        QCOMPARE(target.GasPoint(2), qint16(2));
        QCOMPARE(target.GasDesit(1), 0.1f);
        QCOMPARE(target.LcdBackLight(), qint16(255));
        QCOMPARE(target.FlowLevel(), 0x1A2B);
        QCOMPARE(target.Intervals(), qint16(600));
        QCOMPARE(target.Confirmation(), qint16(1));
        QCOMPARE(target.LS_Name(1), QStringLiteral("MEK       "));
        QCOMPARE(target.LS_FullScale(1), 50.5f);
        QCOMPARE(target.LS_Point(1), qint16(1));
        QCOMPARE(target.LS_elem_vol(0), 0x0123);
        QCOMPARE(target.LS_Ratio(1), -0.5f);
        // An import raises the change flags of the groups it applies.
        QVERIFY(target.Change_AlarmMode() && target.Change_LSData(1) && target.Change_Warn(4));
    }

    // Every line end the file may come with, and a byte-order mark, give the same twenty lines;
    // binary content is refused whole, before a line is applied.
    void lineEndsAndEncodings_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<bool>("readable");
        QTest::newRow("CR LF") << QByteArray() << QByteArray("\r\n") << true;
        QTest::newRow("LF") << QByteArray() << QByteArray("\n") << true;
        QTest::newRow("lone CR") << QByteArray() << QByteArray("\r") << true;
        // The UTF-8 byte-order mark goes before the first line.
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF") << QByteArray("\r\n") << true;
        QTest::newRow("NUL bytes") << QByteArray(4, '\0') << QByteArray("\r\n") << false;
    }

    void lineEndsAndEncodings()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(QByteArray, lineEnd);
        QFETCH(bool, readable);
        const clsInstrument source = filledModel();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("set.seq"));
        // The export uses CR LF, and replace swaps in the row's line end before the file is
        // written.
        QByteArray bytes = prefix + CommandSequenceFile::contents(source);
        QVERIFY(writeFile(path, bytes.replace("\r\n", lineEnd)));
        clsInstrument target;
        // Snapshot of the untouched model, to show that a refused file applies nothing.
        const QByteArray before = CommandSequenceFile::contents(target);
        const CommandSequenceFile::ReadResult r = CommandSequenceFile::read(path, target);
        QCOMPARE(r.readable, readable);
        if (!readable) {
            // The error names the NUL bytes that made the file unreadable.
            QVERIFY2(r.error.contains(QStringLiteral("NUL")), qPrintable(r.error));
            QCOMPARE(CommandSequenceFile::contents(target), before);
            return;
        }
        QVERIFY(r.ok() && r.unknown.isEmpty());
        QCOMPARE(r.applied, CommandSequenceFile::codes());
    }

    // A text the file cannot carry is refused with its field named, and an earlier file stays;
    // any other text, odd characters included, reads back as written.
    void texts_data()
    {
        // field names the target, with a channel or entry index as its last character.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal"); // empty: written and read back
        QTest::newRow("type number with comma") << "SpecNo"
                                                << "A,B"
                                                << "SpecNo \"A,B\"";
        QTest::newRow("gas name with semicolon") << "GasName2"
                                                 << "H2S;X"
                                                 << "GasName[2] \"H2S;X\"";
        QTest::newRow("gas list unit with line break") << "LS_Unit1"
                                                       << "p\nm"
                                                       << "LS_Unit[1]";
        QTest::newRow("gas name beyond Latin-1")
            << "GasName0" << QString::fromUtf8("CH\u2084") << "GasName[0]";
        // Channel 3 is disabled, so its name is never exported and the comma does no harm.
        QTest::newRow("no sensor: name not written") << "GasName3"
                                                     << "A,B"
                                                     << "";
        QTest::newRow("quote and Latin-1 read back") << "GasUnit2" << QString::fromUtf8("\"\u00b5g") << "";
    }
    void texts()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        clsInstrument m = filledModel();
        // The long name would read back shortened and spoil the line comparison at the end.
        m.setGasName(4, QStringLiteral("CH4")); // fits its field: the file reads back whole
        if (field == u"SpecNo")
            m.setSpecNo(text);
        else if (field.startsWith(u"GasName"))
            m.setGasName(field.right(1).toInt(), text);
        else if (field.startsWith(u"GasUnit"))
            m.setGasUnit(field.right(1).toInt(), text);
        else
            m.setLS_Unit(field.right(1).toInt(), text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("set.seq"));
        // A prior file at the path, which a refused write must leave byte for byte.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old\r\n") == 5);
        old.close();
        QString error;
        // A refusal returns false and names the field and its text in error.
        const bool written = CommandSequenceFile::write(path, m, &error);
        QCOMPARE(written, refusal.isEmpty());
        if (!written) {
            QVERIFY2(error.contains(refusal), qPrintable(error));
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("old\r\n"));
            return;
        }
        clsInstrument back;
        QVERIFY(CommandSequenceFile::read(path, back).ok());
        // Accepted texts, quotes and Latin-1 letters included, come back equal on every line.
        QCOMPARE(CommandSequenceFile::lines(back), CommandSequenceFile::lines(m));
    }

    // Unknown lines are reported and skipped; the rest applies. A comment line is unknown too.
    void unknownLinesSkipped()
    {
        QStringList lines = CommandSequenceFile::lines(filledModel());
        lines.insert(3, QStringLiteral(";exported by hand"));
        lines.append(QStringLiteral("ZZ,W,1,"));
        clsInstrument target;
        const CommandSequenceFile::ReadResult r = CommandSequenceFile::parse(fileOf(lines), target);
        QVERIFY(r.ok());
        QCOMPARE(r.unknown.size(), 2);
        QCOMPARE(r.unknown.at(0).line, 4);
        QCOMPARE(r.unknown.at(1).text, QStringLiteral("ZZ,W,1,"));
        // All twenty known lines still apply around the two unknown ones.
        QCOMPARE(r.applied.size(), 20);
        QCOMPARE(target.AlarmO2(), qint16(2));
    }

    void malformedLineAppliesNothing_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason");
        // Each row is one bad known line appended after the twenty good ones, together with a
        // fragment its reason must contain.
        QTest::newRow("hex") << "XT,W,ZZ,"
                             << "hexadecimal";
        QTest::newRow("decimal") << "AP,W,one,"
                                 << "whole number";
        QTest::newRow("too big") << "SJ,W,70000,"
                                 << "whole number";
        QTest::newRow("four levels") << "A1,W,1,2,3,4,"
                                     << "5 value(s)";
        QTest::newRow("bad level") << "A2,W,1,2,x,4,5,"
                                   << "channel 2";
        QTest::newRow("short gas record") << "GJ,W,CH4,O2,H2S,CO,CH4,"
                                          << "channel 0";
        QTest::newRow("ratio") << "LS,W,00,A,1,1,u,1,3F80,00,B,1,1,u,1,3F800000,"
                               << "entry 0";
        // The resolution carries the entry's decimals, in five characters.
        QTest::newRow("resolution too wide for its decimals")
            << "LS,W,00,A,100.,1000.91,u,1,3F800000,00,B,1,1,u,1,3F800000,"
            << "entry 0: resolution";
        QTest::newRow("resolution of four decimals")
            << "LS,W,00,A,1,0.1234,u,1,3F800000,00,B,1,1,u,1,3F800000,"
            << "entry 0: resolution";
        QTest::newRow("resolution of six digits") << "LS,W,00,A,1,1,u,1,3F800000,00,B,1,123456,u,1,3F800000,"
                                                  << "entry 1: resolution";
        QTest::newRow("full scale of six digits") << "LS,W,00,A,123456,1,u,1,3F800000,00,B,1,1,u,1,3F800000,"
                                                  << "entry 0: full scale";
        // The second field must be W.
        QTest::newRow("no W") << "AP,R,1,"
                              << "\"W\"";
    }

    // A malformed known line: nothing of the file is applied, the line and the reason are named.
    void malformedLineAppliesNothing()
    {
        QFETCH(QString, line);
        QFETCH(QString, reason);
        QStringList lines = CommandSequenceFile::lines(filledModel());
        lines.append(line);
        clsInstrument target;
        // Set a value and then clear the flags, so the model starts with every sampled flag down.
        target.setAlarmMode(0);
        target.ClearChangeFlags();
        const QByteArray before = CommandSequenceFile::contents(target);

        const CommandSequenceFile::ReadResult r = CommandSequenceFile::parse(fileOf(lines), target);
        QVERIFY(!r.ok());
        QCOMPARE(r.malformed.size(), 1);
        QCOMPARE(r.malformed.first().line, 21);
        QVERIFY2(r.malformed.first().reason.contains(reason), qPrintable(r.malformed.first().reason));
        // Twenty valid lines precede the bad one, yet nothing is applied: the contents stay as
        // before and no flag rises.
        QVERIFY(r.applied.isEmpty());
        QCOMPARE(CommandSequenceFile::contents(target), before);
        QVERIFY(!anyFlagSet(target));
    }

    void unreadableFileChangesNothing()
    {
        QTemporaryDir dir;
        clsInstrument target = filledModel();
        const QByteArray before = CommandSequenceFile::contents(target);
        // A missing file is reported as unreadable with a message, and the model stays as it was.
        const CommandSequenceFile::ReadResult r =
            CommandSequenceFile::read(dir.filePath(QStringLiteral("missing.seq")), target);
        QVERIFY(!r.readable);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(CommandSequenceFile::contents(target), before);
        // Writing into a directory that does not exist returns false.
        QVERIFY(!CommandSequenceFile::write(dir.filePath(QStringLiteral("no/dir/x.seq")), target));
    }

    // After an import over an instrument's settings only the groups the file changes stay marked.
    void unchangedGroupsLowered()
    {
        clsInstrument instrument = filledModel();
        instrument.setGasName(4, QStringLiteral("CH4")); // a name that reads back as it is
        instrument.ClearChangeFlags();
        QStringList lines = CommandSequenceFile::lines(instrument);
        // AP now differs from the instrument's AlarmMode of 1, and the A1 line changes channel 4's
        // warning from 14 to 15.
        lines[2] = QStringLiteral("AP,W,0,");
        lines[13] = QStringLiteral("A1,W,*****,   11,12.00,   13,   15,");
        // The copy starts with every flag down, and the import raises the flags of all groups it
        // applies.
        clsInstrument imported = instrument;
        QVERIFY(CommandSequenceFile::parse(fileOf(lines), imported).ok());
        // clearUnchangedFlags compares imported with instrument and lowers the flags of groups
        // whose values match. Only alarm mode and channel 4's warning stay marked.
        CommandSequenceFile::clearUnchangedFlags(instrument, imported);
        QVERIFY(imported.Change_AlarmMode());
        QVERIFY(imported.Change_Warn(4));
        QVERIFY(!imported.Change_SpecNo());
        QVERIFY(!imported.Change_GasEnable(0));
        QVERIFY(!imported.Change_Alarm(0));
        QVERIFY(!imported.Change_LSData(0));
        QVERIFY(!imported.Change_Interval());
        QVERIFY(!imported.Change_AlarmOnOff());
    }
};

// Runs the private slots as a test executable without a GUI application object.
QTEST_GUILESS_MAIN(tst_commandsequencefile)
#include "tst_commandsequencefile.moc"
