/*
 * Tests ConfigFile, which saves the program's global settings (Config, DefaultSettings, AppFont()
 * and AppPassword) as a tab-separated, CR LF, Latin-1 text file and reads them back. A typical
 * test fills the globals with unusual values, renders them with ConfigFile::contents or saves them
 * with ConfigFile::write, resets everything with resetState, then reads the file and compares.
 * Data-driven tests write small hand-made files and check one value or the ReadResult outcome,
 * line and reason. init runs before every test, so each one starts with no file and start-up
 * globals whose StartDirectory is the temporary folder.
 */
#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "app/Conversions.h"
#include "config/ConfigFile.h"
#include "config/DefaultSettings.h"
#include "support/SpecialFiles.h"

#include <QtTest>

#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

using Probe = std::function<QString()>;

// Fixed time passed to every contents call, so two renderings of the same settings compare byte
// for byte.
const QDateTime kNow(QDate(2024, 5, 6), QTime(7, 8, 9));

// Values unlike every start-up value, so a value the reader fails to restore shows.
void fillEverything()
{
    // Writes straight into the global, since the reader and writer work on it directly.
    AppConfig &c = Config;
    c.ExecuteCount = 41;
    c.SerialLogFile = true;
    c.FactoryRecordSuffix = QStringLiteral("_line;7");
    c.Timeout = 5;
    c.Delay = 250;
    c.Retry = 4;
    c.LinkPort = QStringLiteral("192.168.1.20:4001");
    c.AutoLoadEnabled = true;
    c.AutoRemoveEnabled = true;
    c.CalibRange = {50, 12, 25, -3};
    c.ConvParam = 0.05f;
    c.ConvSwitch = false; // reading always clears it
    c.CalUnitOnWait = 45;
    c.CalSpanOnWait = 90;
    c.CalSpanOffWait = 46;
    c.WindowState = 2;
    c.WindowWidth = 9000.5f;
    c.WindowHeight = 6000;
    c.PrtWidth = {2, 3.25f};
    c.CompletelyView = true;
    c.TrendSearch = {-30, 45};
    for (int ch = 0; ch < AppConfig::ChannelPairs; ++ch)
        c.ChannelValues[ch] = {0.1f * (ch + 1), -1e-7f * (ch + 1)};
    c.LimitDays = 14;
    c.GasLocked = {true, false, true, false, true, false};
    c.FactAutoCal = {-101, 12, 10, 100, 0.3f};
    c.GraphColor = {0x00FFFF, 0xFF8000, 0x404080, 0x0000FF, 0x123456};
    for (int kind = 0; kind < CombustibleKinds; ++kind) {
        for (int e = 0; e < CombustibleEntries; ++e) {
            CombustibleGas &g = c.CombustibleGases[kind][e];
            // Worked values: kind 5, entry 16 gives enabled false, locked false (16 % 3 is 1) and
            // points 1; writerForms checks exactly this entry.
            g.enabled = (kind + e) % 2 == 0;
            g.name = QStringLiteral("G%1\t%2;x").arg(kind).arg(e);
            g.locked = e % 3 == 0;
            g.unit = QStringLiteral("%LEL");
            g.fullScale = 100 + e;
            g.digit = 0.1f;
            g.points = static_cast<qint16>(e % 3);
            g.warning = 10.5f;
            g.alarm = 50;
            g.stel = -101;
            g.twa = 7;
            g.autoCalib = 50 + kind;
        }
    }

    // Instrument defaults live in the global DefaultSettings, written as the DefaultValue and Gas
    // Inst lines.
    clsInstrument &d = DefaultSettings;
    d.setCalLimit(91);
    d.setLcdBackLight(31);
    d.setAlarmMode(2);
    d.setIntervals(6);
    d.setDispCalLimit(3);
    d.setCalCheck(4);
    d.setLogOverWrite(5);
    d.setFlowValue(129);
    d.setAlarmO2(6);
    d.setAutoZero(7);
    d.setDemandZero(8);
    d.setUseUserPassword(9);
    for (int i = 0; i < clsInstrument::Channels; ++i) {
        // Double quotes replace the single quotes because the writer turns a single quote into a
        // backtick (see writerForms), which would stop the name from coming back unchanged; ';'
        // and '#' check that quoted text keeps them.
        d.setGasName(i, QStringLiteral("Gas '%1'; #").arg(i).replace(QLatin1Char('\''), QLatin1Char('"')));
        d.setGasEnabled(i, i != 2);
        d.setGasPoint(i, static_cast<qint16>(i));
        d.setGasUnit(i, QStringLiteral("ppm"));
        d.setWarning(i, 19.5f + i);
        d.setAlarm(i, 23.5f);
        d.setStel(i, i == 0 ? -101.0f : 15.0f);
        d.setTwa(i, 10);
        d.setGasDesit(i, 0.5f);
        d.setGasFullScale(i, 500);
        d.setAutoCalib(i, 12);
    }

    // The setters act on the font AppFont() returns; roundTripRestoresEveryValue reads these four
    // properties back, so the writer must save them.
    AppFont().setFamily(QStringLiteral("Test Sans"));
    AppFont().setPointSizeF(9.75);
    AppFont().setBold(true);
    AppFont().setUnderline(true);
    // A Latin-1 character beyond ASCII checks that the password survives the
    // one-byte-per-character encoding.
    AppPassword = QStringLiteral("s3cr\xE9t");
}

// Hand-made files are turned into Latin-1 bytes, the form the program itself writes; Qt turns
// characters outside Latin-1 into '?'.
QByteArray lines(const QString &text)
{
    return text.toLatin1();
}

} // namespace

// Lets a Probe be stored in a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(Probe)

class tst_configfile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // On a failed check QVERIFY and QCOMPARE return from this helper only, so the calling test
    // goes on.
    void writeFile(const QByteArray &bytes)
    {
        QFile f(ConfigFile::path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    QByteArray fileBytes()
    {
        QFile f(ConfigFile::path());
        // An empty array when the file cannot be opened, so a missing file also fails a comparison
        // with real contents.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Back to start-up values, keeping the test's folder.
    void resetState()
    {
        // Both resets are needed: the first restores the loose globals (font, password, folder),
        // the second the Config structure.
        ResetAppGlobals();
        ResetAppConfig();
        // The tests rely on ConfigFile::path() lying under StartDirectory, so setting it after the
        // resets keeps every file inside the temporary folder.
        StartDirectory = m_dir.path();
    }

private Q_SLOTS:
    void init()
    {
        // Without a valid temporary folder every path below would point somewhere uncontrolled.
        QVERIFY(m_dir.isValid());
        // Each test starts with no config file, so a read without a prior write gives Missing.
        QFile::remove(ConfigFile::path());
        resetState();
    }

    void cleanupTestCase()
    {
        // Leaves the globals at start-up values for whatever runs after the suite.
        ResetAppGlobals();
        ResetAppConfig();
    }

    // Everything the writer puts in the file comes back from it: re-writing after the read gives
    // the same file, apart from the count that grows at every write.
    void roundTripRestoresEveryValue()
    {
        // Expected state is copied before the write, because write raises ExecuteCount in the file
        // it saves.
        fillEverything();
        AppConfig expected = Config;
        expected.ExecuteCount += 1;
        const QString password = AppPassword;
        // Snapshot taken before the write; it already carries count 42, as contents renders one
        // above Config's count of 41.
        const QByteArray written = ConfigFile::contents(kNow);
        QString error;
        // The error text, if any, becomes the failure message.
        QVERIFY2(ConfigFile::write(&error), qPrintable(error));

        // The read must supply every value; after the reset nothing is left from the fill.
        resetState();
        const auto result = ConfigFile::read();
        QCOMPARE(result.outcome, ConfigFile::ReadResult::Complete);
        QVERIFY(Config == expected);
        QCOMPARE(AppPassword, password);
        QCOMPARE(AppFont().family(), QStringLiteral("Test Sans"));
        QCOMPARE(AppFont().pointSizeF(), 9.75);
        QVERIFY(AppFont().bold() && !AppFont().italic() && AppFont().underline());
        QCOMPARE(DefaultSettings.GasName(3), QStringLiteral("Gas \"3\"; #"));
        QCOMPARE(DefaultSettings.FlowValue(), qint16(129));

        // After the read Config holds 42; lowering it to 41 makes contents render 42 again, so the
        // lines should match the first snapshot exactly.
        Config.ExecuteCount -= 1;
        const QList<QByteArray> before = written.split('\n');
        const QList<QByteArray> after = ConfigFile::contents(kNow).split('\n');
        QCOMPARE(after.size(), before.size());
        // Compared line by line so a failure names the first line that differs.
        for (qsizetype i = 0; i < before.size(); ++i)
            QCOMPARE(after.at(i), before.at(i));
    }

    // Values a file can bring that a save must carry through a restart: the saved file, read on a
    // fresh start, writes itself again.
    void savedFileReadsBackOnAFreshStart_data()
    {
        // Each row is one line that, once read, must survive a write, a fresh start and a second
        // read unchanged.
        QTest::addColumn<QString>("line");
        QTest::newRow("empty password") << "TQ-5567\t''";
        // Font sizes too small for four decimals still have to give a file that reads back in
        // full.
        QTest::newRow("font size written as 0") << "Font\t'Test Sans'\t0.00000008";
        QTest::newRow("font size just under 4 decimals") << "Font\t'Test Sans'\t0.00005";
        QTest::newRow("smallest font size written") << "Font\t'Test Sans'\t0.0001";
        QTest::newRow("font size of 4 decimals") << "Font\t'Test Sans'\t9.12345";
    }
    void savedFileReadsBackOnAFreshStart()
    {
        // The line is written alone with CR LF; every other value stays at its start-up value.
        QFETCH(QString, line);
        writeFile(lines(line + QStringLiteral("\r\n")));
        QCOMPARE(ConfigFile::read().outcome, ConfigFile::ReadResult::Complete);
        const QByteArray saved = ConfigFile::contents(kNow);
        QVERIFY(ConfigFile::write());
        resetState();
        QCOMPARE(ConfigFile::read().outcome, ConfigFile::ReadResult::Complete);
        // The second read took the count one higher than the first, so it is lowered before
        // comparing.
        Config.ExecuteCount -= 1; // the count that grows at every write
        QCOMPARE(ConfigFile::contents(kNow), saved);
    }

    void executeCountGrowsAtEveryWrite()
    {
        // Starting from no file the count is 0, so the saved counts are 1, 2 and 3, each read back
        // before the next write.
        for (qint32 expected = 1; expected <= 3; ++expected) {
            QVERIFY(ConfigFile::write());
            ConfigFile::read();
            QCOMPARE(Config.ExecuteCount, expected);
        }
    }

    void writerForms()
    {
        fillEverything();
        // Zero timing values let the test see what the writer puts in their place: 3, 300 and 3
        // below.
        Config.Timeout = 0;
        Config.Delay = 0;
        Config.Retry = 0;
        Config.ConvSwitch = true;
        DefaultSettings.setGasName(0, QStringLiteral("it's \xB5g"));
        // German uses a decimal comma; the expected lines below use points (9.75, 0.05, 9000.5),
        // so the writer must not follow the default locale.
        QLocale::setDefault(QLocale(QLocale::German));
        const QByteArray bytes = ConfigFile::contents(kNow);
        // The locale is restored before any check, so a failing check cannot leave it German for
        // later tests.
        QLocale::setDefault(QLocale::c());

        QVERIFY(bytes.endsWith("\r\n"));
        // Every line feed belongs to a CR LF pair.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        const QList<QByteArray> l = bytes.split('\n');
        // Splitting on '\n' leaves the '\r' at the end of each line, so the expected text gets one
        // added.
        const auto has = [&l](const QByteArray &line) { return l.contains(line + '\r'); };
        QVERIFY(has("Execute Count\t42"));
        QVERIFY(has("Serial Log File\tON"));
        QVERIFY(has("Factory Record Suffix\t'_line;7'"));
        QVERIFY(has("Timeout\t3"));
        QVERIFY(has("Delay\t300"));
        QVERIFY(has("Retry\t3"));
        QVERIFY(has("Link Port\t'192.168.1.20:4001'"));
        QVERIFY(has("Font\t'Test Sans'\t9.75\tTrue\tFalse\tTrue"));
        QVERIFY(has("Graph Color\t0\t0\t0\t0\t1\t0\t0"));
        QVERIFY(has("Calib. Range\t50\t12\t25\t-3"));
        QVERIFY(has("DefaultValue2\t5\t129\t6\t7\t8\t9"));
        // A quote inside a quoted text would end it early; Latin-1 keeps one byte per character.
        QVERIFY(has("Gas Inst\t1\t'it`s "
                    "\xB5g'\tTRUE\tTrue\t0\t'ppm'\t19.5\t23.5\t-101\t10\t0.5\t500\t12\t-101\t65535"));
        // Conv Param writes ConvSwitch as True even though reading always clears it.
        QVERIFY(has("Conv Param\t0.05\tTrue"));
        // Both indices are written one-based, so kind 5, entry 16 of the fill appears as 6 and 17;
        // fullScale 100 + 16 gives 116 and autoCalib 50 + 5 gives 55.
        QVERIFY(has("ChgGas\t6\t17\t'G5\t16;x'\tFALSE\tFalse\t1\t'%LEL'\t10.5\t50\t-101\t7\t0.1\t116\t55"));
        QVERIFY(has("Data Select\tFalse\tFalse\tFalse"));
        QVERIFY(has("Size Values\t2\t9000.5\t6000\t-1\t-1\tFalse"));
        // Channel 9 holds 0.1 * 10 and -1e-7 * 10, written as 1 and -1e-06.
        QVERIFY(has("ch9\t1\t-1e-06"));
        // The password line holds Scramble applied twice to the password, in Latin-1.
        QVERIFY(has("TQ-5567\t" + Scramble(Scramble(AppPassword)).toLatin1()));
        // The file opens with a bare comment line.
        QVERIFY(l.first() == ";\r");

        // The keyed lines in their order (comments and the ChgGas block left out).
        QList<QByteArray> keys;
        for (const QByteArray &line : l) {
            // For a line with no tab indexOf gives -1 and left returns the whole line, hence the
            // tab check below.
            const QByteArray key = line.left(line.indexOf('\t'));
            // Comment lines, the many ChgGas lines and repeated keys are left out, so each key is
            // listed once, where it first appears.
            if (line.contains('\t') && !line.startsWith(';') && key != "ChgGas" && !keys.contains(key))
                keys << key;
        }
        const QList<QByteArray> order = {"Execute Count",
                                         "Serial Log File",
                                         "Factory Record Suffix",
                                         "IrCOMM Num",
                                         "COMM Settings",
                                         "Timeout",
                                         "Delay",
                                         "Retry",
                                         "Link Port",
                                         "Auto Load Mode",
                                         "Font",
                                         "Graph Color",
                                         "Calib. Range",
                                         "DefaultValue1",
                                         "DefaultValue2",
                                         "Gas Inst",
                                         "Conv Param",
                                         "CalUnitOnWait",
                                         "CalSpanOnWait",
                                         "CalSpanOffWait",
                                         "Data Select",
                                         "Size Values",
                                         "Prt Width",
                                         "Completely View",
                                         "Trend Search",
                                         "LimitDays",
                                         "ch0",
                                         "ch1",
                                         "ch2",
                                         "ch3",
                                         "ch4",
                                         "ch5",
                                         "ch6",
                                         "ch7",
                                         "ch8",
                                         "ch9",
                                         "TQ-5567"};
        // Any reordering, dropped or added key in the writer fails here.
        QCOMPARE(keys, order);
    }

    // One file of a few lines, then one value looked at. Values set before the read show whether a
    // line changed them.
    void readsLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Probe>("probe");
        QTest::addColumn<QString>("expected");
        // Each probe turns one setting into text after the read; the expected column holds that
        // text.
        const Probe retry = [] { return QString::number(Config.Retry); };
        const Probe timeout = [] { return QString::number(Config.Timeout); };
        const Probe delay = [] { return QString::number(Config.Delay); };
        const Probe suffix = [] { return Config.FactoryRecordSuffix; };
        // A key with no value leaves Retry at the 9 set before the read.
        QTest::newRow("Retry\\t") << "Retry\t" << retry << "9";
        QTest::newRow("retry\\t5") << "retry\t5" << retry << "5";
        // Keys match without regard to case, and a run of tabs counts as one separator.
        QTest::newRow("RETRY\\t\\t\\t5") << "RETRY\t\t\t5" << retry << "5";
        // A field starting with ';' ends the useful part of the line.
        QTest::newRow("Retry\\t5 ;note") << "Retry\t5\t;note" << retry << "5";
        QTest::newRow(";Retry\\t5") << ";Retry\t5" << retry << "9";
        // A key with ';' glued to it is not Retry, so nothing is taken.
        QTest::newRow("Retry;\\t5") << "Retry;\t5" << retry << "9";
        // Non-whole numbers are rounded half to even: 2.5 gives 2 here, 12.5 gives 12 and 13.5
        // gives 14 in the Calib. Range row.
        QTest::newRow("Retry\\t2.5") << "Retry\t2.5" << retry << "2";
        // A value that is not a number gives a fallback for that key (3, 3, 100) rather than
        // stopping the read.
        QTest::newRow("Retry\\tabc") << "Retry\tabc" << retry << "3";
        QTest::newRow("Timeout\\tabc") << "Timeout\tabc" << timeout << "3";
        QTest::newRow("Delay\\tabc") << "Delay\tabc" << delay << "100";
        // Unknown keys are skipped, and Retries does not count as Retry.
        QTest::newRow("Unknown\\t5") << "Unknown\t5\r\nRetries\t5" << retry << "9";
        QTest::newRow("Execute Count\\tx")
            << "Execute Count\tx" << Probe([] { return QString::number(Config.ExecuteCount); }) << "0";
        QTest::newRow("Serial Log File\\ton")
            << "Serial Log File\ton" << Probe([] { return QString::number(Config.SerialLogFile); }) << "1";
        QTest::newRow("Serial Log File\\tyes")
            << "Serial Log File\tyes" << Probe([] { return QString::number(Config.SerialLogFile); }) << "0";
        QTest::newRow("Factory Record Suffix\\t_A") << "Factory Record Suffix\t_A" << suffix << "_A";
        QTest::newRow("Factory Record Suffix\\t''") << "Factory Record Suffix\t''" << suffix << "";
        // Tabs and ';' inside quotes belong to the text; an unreadable size gives 9, True sets
        // bold and a missing italic field gives false.
        QTest::newRow("Font\\t'a;\\tb'\\tx\\ttrue") << "Font\t'a;\tb'\tx\ttrue" << Probe([] {
            return QStringLiteral("%1|%2|%3|%4")
                .arg(AppFont().family())
                .arg(AppFont().pointSizeF())
                .arg(AppFont().bold())
                .arg(AppFont().italic());
        }) << "a;\tb|9|1|0";
        // Fields that are missing or not numbers give 0.
        QTest::newRow("Calib. Range\\t12.5\\t13.5\\tx") << "Calib. Range\t12.5\t13.5\tx" << Probe([] {
            const auto &r = Config.CalibRange;
            return QStringLiteral("%1 %2 %3 %4").arg(r[0]).arg(r[1]).arg(r[2]).arg(r[3]);
        }) << "12 14 0 0";
        QTest::newRow("DefaultValue1\\tx") << "DefaultValue1\tx" << Probe([] {
            const clsInstrument &d = DefaultSettings;
            return QStringLiteral("%1 %2 %3 %4 %5 %6")
                .arg(d.CalLimit())
                .arg(d.LcdBackLight())
                .arg(d.AlarmMode())
                .arg(d.Intervals())
                .arg(d.DispCalLimit())
                .arg(d.CalCheck());
        }) << "90 30 1 5 0 0";
        QTest::newRow("DefaultValue2\\tx") << "DefaultValue2\tx" << Probe([] {
            const clsInstrument &d = DefaultSettings;
            return QStringLiteral("%1 %2 %3 %4 %5 %6")
                .arg(d.LogOverWrite())
                .arg(d.FlowValue())
                .arg(d.AlarmO2())
                .arg(d.AutoZero())
                .arg(d.DemandZero())
                .arg(d.UseUserPassword());
        }) << "1 128 1 0 1 0";
        const Probe gas1 = [] {
            const clsInstrument &d = DefaultSettings;
            return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                .arg(d.GasName(1))
                .arg(d.GasEnabled(1))
                .arg(Config.GasLocked[1])
                .arg(d.GasPoint(1))
                .arg(d.Stel(1))
                .arg(d.Twa(1))
                .arg(d.GasFullScale(1))
                .arg(Config.FactAutoCal[1])
                .arg(Config.GraphColor[1]);
        };
        // The file numbers channels from 1, so Gas Inst 2 fills channel 1; STEL and TWA of -1 are
        // read as -101.
        QTest::newRow("Gas Inst\\t2 STEL/TWA -1")
            << "Gas Inst\t2\t'O2'\ttrue\tTRUE\t1\t'VOL%'\t19.5\t23.5\t-1\t-1\t0.1\t40\t12\t11\t255" << gas1
            << "O2|1|1|1|-101|-101|40|11|255";
        // Unreadable fields of a readable channel give 0 and false.
        QTest::newRow("Gas Inst\\t2 fallbacks")
            << "Gas Inst\t2\t'O2'\tx\tx\tx\t'VOL%'\tx\tx\tx\tx\tx\tx" << gas1 << "O2|0|0|0|0|0|0|0|0";
        // With the channel number unreadable the line fills nothing, and channel 1 is checked
        // against the values listed.
        QTest::newRow("Gas Inst\\tx")
            << "Gas Inst\tx\t'O2'\tTRUE\tTrue\t1" << gas1 << "|0|0|-101|-101|-101|-101|0|0";
        const Probe chg = [] {
            const CombustibleGas &g = Config.CombustibleGases[2][0];
            return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                .arg(g.name, g.unit)
                .arg(g.enabled)
                .arg(g.locked)
                .arg(g.stel)
                .arg(g.twa)
                .arg(g.fullScale)
                .arg(g.ratio);
        };
        // ChgGas 3 1 fills kind 2, entry 0; the tab and ';' in the quoted name are kept, and ratio
        // stays 0.
        QTest::newRow("ChgGas\\t3\\t1 STEL/TWA -1")
            << "ChgGas\t3\t1\t'H2S\t;x'\tTRUE\tTrue\t1\t'ppm'\t10\t30\t-1\t-1\t0.5\t100\t10" << chg
            << "H2S\t;x|ppm|1|1|-101|-101|100|0";
        QTest::newRow("ChgGas\\tx\\t1") << "ChgGas\tx\t1\t'H2S'\tTRUE" << chg << "||0|0|0|0|0|0";
        // An unreadable factor gives 0.2, and the switch is cleared even though the line says
        // True.
        QTest::newRow("Conv Param\\tabc\\tTrue") << "Conv Param\tabc\tTrue" << Probe([] {
            return QStringLiteral("%1 %2 %3 %4")
                .arg(Config.ConvParam)
                .arg(Config.ConvSwitch)
                .arg(Config.ConvUnit[0], Config.ConvUnit[1]);
        }) << "0.2 0 %LEL VOL%";
        // Three keys in lower case on three lines, each with an unreadable value.
        QTest::newRow("CalUnitOnWait/CalSpanOnWait/CalSpanOffWait\\tx")
            << "calunitonwait\tx\r\ncalspanonwait\tx\r\ncalspanoffwait\tx" << Probe([] {
                   return QStringLiteral("%1 %2 %3")
                       .arg(Config.CalUnitOnWait)
                       .arg(Config.CalSpanOnWait)
                       .arg(Config.CalSpanOffWait);
               })
            << "120 120 30";
        QTest::newRow("Size Values\\tx") << "Size Values\tx" << Probe([] {
            return QStringLiteral("%1 %2 %3")
                .arg(Config.WindowState)
                .arg(Config.WindowWidth)
                .arg(Config.WindowHeight);
        }) << "0 7680 5760";
        QTest::newRow("Prt Width\\tx") << "Prt Width\tx" << Probe([] {
            return QStringLiteral("%1 %2").arg(Config.PrtWidth[0]).arg(Config.PrtWidth[1]);
        }) << "1 1";
        // Files of earlier releases have no such line: the converter is looked for.
        QTest::newRow("Link Port") << "link port\t'/dev/ttyUSB1'" << Probe([] { return Config.LinkPort; })
                                   << "/dev/ttyUSB1";
        // With no Link Port line the port stays empty.
        QTest::newRow("no Link Port") << "Retry\t3" << Probe([] { return Config.LinkPort; }) << "";
        QTest::newRow("LimitDays\\t30")
            << "LimitDays\t30" << Probe([] { return QString::number(Config.LimitDays); }) << "30";
        // Double scrambling of abc is what the writer would save; reading recovers the plain text.
        QTest::newRow("TQ-5567") << "TQ-5567\t" + Scramble(Scramble(QStringLiteral("abc")))
                                 << Probe([] { return AppPassword; }) << "abc";
    }
    void readsLine()
    {
        QFETCH(QString, text);
        QFETCH(Probe, probe);
        QFETCH(QString, expected);
        // Set to a value no row writes, so the Retry rows show whether a line touched it.
        Config.Retry = 9;
        // The text gets a final CR LF as the program's own files have.
        writeFile(lines(text + QStringLiteral("\r\n")));
        QCOMPARE(ConfigFile::read().outcome, ConfigFile::ReadResult::Complete);
        QCOMPARE(probe(), expected);
    }

    // The line between "Retry" and "Timeout" stops the reading: Retry is taken, Timeout is not.
    void errorStopsReading_data()
    {
        // Each row is a line that must stop the reading: overflowing numbers, indices outside the
        // accepted ranges, a channel key in capitals, a bad password or too many fields.
        QTest::addColumn<QString>("line");
        QTest::newRow("ch3\\t1.5\\tabc") << "ch3\t1.5\tabc";
        QTest::newRow("CH3\\t1.5") << "CH3\t1.5";
        QTest::newRow("ch0\\t1e39\\t1") << "ch0\t1e39\t1";
        // 40000 is above the qint16 range of Timeout.
        QTest::newRow("Timeout\\t40000") << "Timeout\t40000";
        QTest::newRow("Retry\\t-32769") << "Retry\t-32769";
        // 3000000000 is above the qint32 range of ExecuteCount.
        QTest::newRow("Execute Count\\t3000000000") << "Execute Count\t3000000000";
        QTest::newRow("Calib. Range\\t1e10") << "Calib. Range\t1e10";
        QTest::newRow("Gas Inst\\t6") << "Gas Inst\t6\t'X'\tTRUE";
        // Channel numbers 0 and 6 both fall outside the accepted range.
        QTest::newRow("Gas Inst\\t0") << "Gas Inst\t0\t'X'\tTRUE";
        QTest::newRow("Gas Inst colour 1e10")
            << "Gas Inst\t1\t'X'\tTRUE\tTrue\t0\t'u'\t1\t1\t1\t1\t1\t1\t1\t1\t1e10";
        QTest::newRow("ChgGas\\t7\\t1") << "ChgGas\t7\t1\t'X'";
        // 18 lies past the last entry, which the writer numbers 17.
        QTest::newRow("ChgGas\\t1\\t18") << "ChgGas\t1\t18\t'X'";
        QTest::newRow("TQ-5567\\tABC") << "TQ-5567\tABC";
        QTest::newRow("300 fields") << QStringLiteral("Delay") + QStringLiteral("\t1").repeated(300);
    }
    void errorStopsReading()
    {
        QFETCH(QString, line);
        // Preset to values distinct from both the file's 6 and the fallbacks, to show neither line
        // reached them.
        Config.Timeout = 7;
        Config.Delay = 8;
        const QString password = AppPassword;
        writeFile(lines(QStringLiteral("Retry\t5\r\n") + line + QStringLiteral("\r\nTimeout\t6\r\n")));
        const auto result = ConfigFile::read();
        QCOMPARE(result.outcome, ConfigFile::ReadResult::Stopped);
        // Lines are counted from 1, so the bad line is 2.
        QCOMPARE(result.line, 2);
        QVERIFY(!result.reason.isEmpty());
        // Values read before the bad line are kept.
        QCOMPARE(Config.Retry, qint16(5));
        QCOMPARE(Config.Timeout, qint16(7));
        QCOMPARE(Config.Delay, qint16(8));
        QCOMPARE(AppPassword, password);
    }

    void channelLineKeepsTheFirstValueBeforeStopping()
    {
        // The first channel value is valid and the second is not; the next line must not be read.
        writeFile("ch3\t1.5\tabc\r\nch4\t2\t3\r\n");
        QCOMPARE(ConfigFile::read().outcome, ConfigFile::ReadResult::Stopped);
        QCOMPARE(Config.ChannelValues[3][0], 1.5f);
        // The unreadable second value and the whole following line leave their start-up zeros.
        QCOMPARE(Config.ChannelValues[3][1], 0.0f);
        QCOMPARE(Config.ChannelValues[4][0], 0.0f);
    }

    void lfOnlyFileReadsLikeCrLf()
    {
        fillEverything();
        const QByteArray crlf = ConfigFile::contents(kNow);
        AppConfig expected = Config;
        expected.ExecuteCount += 1;
        const QString password = AppPassword;
        // The same file with bare line feeds must give the same settings.
        QByteArray lf = crlf;
        lf.replace("\r\n", "\n");
        writeFile(lf);
        resetState();
        QCOMPARE(ConfigFile::read().outcome, ConfigFile::ReadResult::Complete);
        QVERIFY(Config == expected);
        QCOMPARE(AppPassword, password);
    }

    // Line ends and encodings are settled before a line is read: a lone-CR file, a UTF-8 or UTF-16
    // file with its byte-order mark read like the CR LF Latin-1 file the program writes.
    void otherFormsReadWhole_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("lone CR") << "cr";
        QTest::newRow("UTF-8 with mark") << "utf8";
        QTest::newRow("UTF-16 LE with mark") << "utf16";
    }

    void otherFormsReadWhole()
    {
        QFETCH(QString, form);
        fillEverything();
        const QByteArray crlf = ConfigFile::contents(kNow);
        AppConfig expected = Config;
        expected.ExecuteCount += 1;
        const QString password = AppPassword;
        // Latin-1 bytes map one to one onto the first 256 code points, so the text holds exactly
        // the file's characters.
        const QString text = QString::fromLatin1(crlf);
        QByteArray bytes;
        // Three forms: CR alone, UTF-8 after EF BB BF, or raw UTF-16 code units after FF FE.
        if (form == u"cr")
            bytes = QByteArray(crlf).replace("\r\n", "\r");
        else if (form == u"utf8")
            bytes = "\xEF\xBB\xBF" + text.toUtf8();
        else
            bytes = QByteArray("\xFF\xFE") +
                    QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        writeFile(bytes);
        resetState();
        QCOMPARE(ConfigFile::read().outcome, ConfigFile::ReadResult::Complete);
        QVERIFY(Config == expected);
        QCOMPARE(AppPassword, password);
    }

    // A file that cannot be taken as a whole changes nothing and says why in one line.
    void wholeFileRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // Explicit length of 14, since the bytes hold NULs that would otherwise end the literal.
        QTest::newRow("UTF-16 without mark") << QByteArray("R\0e\0t\0r\0y\0\t\0"
                                                           "5\0",
                                                           14)
                                             << "NUL bytes";
        // Byte 01 on the second line is refused for the whole file, not just that line.
        QTest::newRow("binary") << QByteArray("Retry\t5\r\n\x01\x02\x03")
                                << "control character [01] on line 2";
        // Just over 1 MiB of bytes, refused as a whole.
        QTest::newRow("too large") << QByteArray("Retry\t5\r\n") + QByteArray(1 << 20, ';') << "too large";
        // An empty array marks the row that uses a named pipe instead of a file.
        QTest::newRow("pipe") << QByteArray() << "not a regular file";
    }

    void wholeFileRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        if (bytes.isEmpty())
            QVERIFY(makeFifo(ConfigFile::path())); // would block an open for good
        else
            writeFile(bytes);
        // A refused file must leave every value as it was before the read.
        const AppConfig before = Config;
        const ConfigFile::ReadResult r = ConfigFile::read();
        QCOMPARE(r.outcome, ConfigFile::ReadResult::Unreadable);
        QVERIFY2(r.reason.contains(reason), qPrintable(r.reason));
        QVERIFY(Config == before);
        if (bytes.isEmpty()) {
            QString error;
            // Writing fails too, leaving the pipe where the file would go.
            QVERIFY(!ConfigFile::write(&error)); // nor is the pipe replaced by a file
            QVERIFY(!QFileInfo(ConfigFile::path()).isFile());
        }
    }

    // A file cut off in the middle of a line: what comes before is read, nothing after is invented.
    void truncatedFile()
    {
        fillEverything();
        const QByteArray full = ConfigFile::contents(kNow);
        // Gas Inst\t3\t is 11 characters, so 14 keeps three more: the quote and Ga of channel 2's
        // name.
        const QByteArray cut = full.left(full.indexOf("Gas Inst\t3\t") + 14); // ...\t'Ga
        writeFile(cut);
        resetState();
        QCOMPARE(ConfigFile::read().outcome, ConfigFile::ReadResult::Complete);
        QCOMPARE(Config.Retry, qint16(4));
        QCOMPARE(DefaultSettings.GasName(1), QStringLiteral("Gas \"1\"; #"));
        // The unclosed quote is taken up to the end of the file.
        QCOMPARE(DefaultSettings.GasName(2), QStringLiteral("Ga"));
        // Everything after the cut keeps start-up values: channel 3, the ChgGas entries and the
        // password.
        QCOMPARE(DefaultSettings.GasName(3), QString());
        QCOMPARE(Config.CombustibleGases[0][0], CombustibleGas());
        QCOMPARE(AppPassword, QStringLiteral("vordu"));
    }

    void missingFileChangesNothing()
    {
        fillEverything();
        // Snapshot of the filled state; a missing file must change none of it.
        const AppConfig before = Config;
        QVERIFY(!QFile::exists(ConfigFile::path()));
        QCOMPARE(ConfigFile::read().outcome, ConfigFile::ReadResult::Missing);
        QVERIFY(Config == before);
    }

    void unwritableFolderKeepsThePreviousFile()
    {
        writeFile("Retry\t5\r\n");
        // Read and search only, so no file can be created or renamed in the folder.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        // Checked before writing, because folder permissions do not stop root.
        const bool bites = !QFileInfo(m_dir.path()).isWritable();
        QString error;
        const bool written = ConfigFile::write(&error);
        // Write permission is restored before any check, so a failure cannot leave a folder the
        // temporary directory cannot remove.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!bites)
            QSKIP("folder permissions do not bind this user (root)");
        QVERIFY(!written);
        // The error names the config file.
        QVERIFY(error.contains(QLatin1String("TQ5000Config.ini")));
        // The previous file is left byte for byte.
        QCOMPARE(fileBytes(), QByteArray("Retry\t5\r\n"));
    }

    void missingFolderReportsFailure()
    {
        // A subfolder that does not exist, so the file cannot be created.
        StartDirectory = m_dir.filePath(QStringLiteral("gone"));
        QString error;
        QVERIFY(!ConfigFile::write(&error));
        QVERIFY(!error.isEmpty());
    }

#ifdef Q_OS_UNIX
    // A full disk while writing: the file size limit makes every write past 1 KiB fail, for root too.
    void fullDiskKeepsThePreviousFile()
    {
        writeFile("Retry\t5\r\n");
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default going past the size limit raises SIGXFSZ, which ends the process; ignoring it
        // makes the write fail with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered, so the old limit can be set back.
        small.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        const bool written = ConfigFile::write(&error);
        // Limit and handler are restored before any check, so a failing check leaves neither in
        // place.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        QCOMPARE(fileBytes(), QByteArray("Retry\t5\r\n"));
        // No partly written or extra file is left in the folder.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("TQ5000Config.ini")});
    }
#endif
};

// Runs the suite with a QCoreApplication, so no window system is needed.
QTEST_GUILESS_MAIN(tst_configfile)
#include "tst_configfile.moc"
