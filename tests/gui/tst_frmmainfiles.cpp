// The main window's settings files and the read/setting panel commands: Export/Import Setting,
// "Get && Save", "Download", "FRAM DUMP", "Power Off", and the configuration file read at start.

#include "link/SerialLog.h"
#include "support/MainWindowTestBed.h"
#include "support/TestFiles.h"

#include "SimDevice.h"
#include "SimInstrument.h"
#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "app/Conversions.h"
#include "app/Messages.h"
#include "app/TimeSource.h"
#include "config/CommandSequenceFile.h"
#include "config/ConfigFile.h"
#include "config/DefaultSettings.h"
#include "link/uclKdif.h"
#include "model/SettingsRecord.h"
#include "protocol/FieldCodec.h"
#include "ui/FileDialogs.h"
#include "ui/dialogs/frmPassword.h"
#include "ui/main/Startup.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

int countOf(const QList<QByteArray> &texts, const QByteArray &text)
{
    int n = 0;
    for (const QByteArray &t : texts)
        n += t == text;
    return n;
}

} // namespace

class tst_frmmainfiles : public QObject, MainWindowTestBed
{
    Q_OBJECT

    QString dialogAnswer; // what the next file dialog returns
    QList<FileDialogs::Request> dialogs;
    QList<QByteArray> heard; // commands the simulator heard

    QString serialLog() const
    {
        SerialLog::flushAll(); // lines held since the last answer
        return QString::fromLatin1(readFile(tmp->filePath(QStringLiteral("SerialLog.log"))));
    }
    QString path(const char *name) const { return tmp->filePath(QLatin1String(name)); }

    // Connected, with every command the simulator hears kept in `heard`.
    bool openListening()
    {
        if (!openConnected())
            return false;
        connect(w->simulator(), &SimInstrument::commandReceived, this,
                [this](const QByteArray &text) { heard << text; });
        return true;
    }

    bool readInstrument()
    {
        QTest::mouseClick(w->cmdDown(1), Qt::LeftButton);
        heard.clear();
        return w->instrument().CommFlags() != 0;
    }

private Q_SLOTS:
    void initTestCase() { setUpProgram(); }

    void init()
    {
        setUp();
        dialogs.clear();
        heard.clear();
        FileDialogs::setHandler([this](const FileDialogs::Request &r) {
            dialogs << r;
            return dialogAnswer;
        });
    }

    void cleanup()
    {
        FileDialogs::setHandler({});
        tearDown();
    }

    // Export writes the model's file; an import over changed settings brings the file's values
    // back, marks every settings group for "Update" and sends nothing.
    void exportThenImport()
    {
        QVERIFY(openListening());
        QVERIFY(readInstrument());
        dialogAnswer = path("set.seq");
        w->findChild<QPushButton *>(QStringLiteral("cmdExportSetting"))->click();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs.first().mode, FileDialogs::Mode::Save);
        QCOMPARE(dialogs.first().selectedFilter, QStringLiteral("Config Data (*.seq)"));
        const QByteArray exported = readFile(dialogAnswer);
        QCOMPARE(exported, CommandSequenceFile::contents(w->instrument()));

        clsInstrument &m = w->instrument();
        m.setAlarmMode(qint16(1 - m.AlarmMode()));
        m.setWarning(3, 1.0f);
        m.ClearChangeFlags();
        w->findChild<QPushButton *>(QStringLiteral("cmdImportSetting"))->click();
        QCOMPARE(dialogs.last().mode, FileDialogs::Mode::Open);
        QCOMPARE(CommandSequenceFile::contents(m), exported);
        QVERIFY(m.Change_AlarmMode() && m.Change_Warn(3) && m.Change_LSData(1));
        QVERIFY(!m.Change_SerialNo());
        QVERIFY(m.ImportFlag() != 0);
        QCOMPARE(w->link()->Status(), uclKdif::XchgDone);
        QVERIFY(boxes->requests.isEmpty());
        QVERIFY(heard.isEmpty());
        QVERIFY(w->isEnabled());
        QVERIFY(log().contains(QStringLiteral("\"Update\" writes them")));
    }

    // Unknown lines: one "unknown" box each, the rest applies. A malformed line: one box naming it,
    // nothing applied. A cancelled dialog: nothing at all.
    void importProblems()
    {
        QVERIFY(openListening());
        clsInstrument &m = w->instrument();
        const QByteArray before = CommandSequenceFile::contents(m);

        dialogAnswer = path("odd.seq");
        QVERIFY(writeFile(dialogAnswer, ";comment\r\nAP,W,1,\r\nQQ,W,3,\r\n"));
        w->findChild<QPushButton *>(QStringLiteral("cmdImportSetting"))->click();
        QCOMPARE(boxes->requests.size(), 2);
        QCOMPARE(boxes->requests.at(0).text, QStringLiteral("unknown"));
        QCOMPARE(boxes->requests.at(1).buttons, MessageBoxes::Buttons::Ok);
        QCOMPARE(m.AlarmMode(), qint16(1));

        boxes->requests.clear();
        const QByteArray applied = CommandSequenceFile::contents(m);
        dialogAnswer = path("bad.seq");
        QVERIFY(writeFile(dialogAnswer, "AP,W,0,\r\nXT,W,00GG,\r\n"));
        w->findChild<QPushButton *>(QStringLiteral("cmdImportSetting"))->click();
        QCOMPARE(boxes->requests.size(), 1);
        QCOMPARE(boxes->requests.first().icon, MessageBoxes::Icon::Critical);
        QVERIFY(boxes->requests.first().text.contains(QStringLiteral("Line 2")));
        QCOMPARE(CommandSequenceFile::contents(m), applied);
        QVERIFY(applied != before);

        boxes->requests.clear();
        dialogAnswer.clear();
        w->findChild<QPushButton *>(QStringLiteral("cmdExportSetting"))->click();
        w->findChild<QPushButton *>(QStringLiteral("cmdImportSetting"))->click();
        QVERIFY(boxes->requests.isEmpty());
        QCOMPARE(CommandSequenceFile::contents(m), applied);
    }

    // A value the grids would refuse is refused by the import too, naming line, setting and rule,
    // and nothing changes; the pump level a file changes is marked for the next "Update", the
    // pressure offset it leaves as it was is not.
    void importKeepsTheRules()
    {
        QVERIFY(openListening());
        QVERIFY(readInstrument());
        clsInstrument &m = w->instrument();
        const QByteArray before = CommandSequenceFile::contents(m);
        dialogAnswer = path("rule.seq");
        QVERIFY(writeFile(dialogAnswer, "AP,W,0,\r\nSC,W,0000,\r\n"));
        w->findChild<QPushButton *>(QStringLiteral("cmdImportSetting"))->click();
        QCOMPARE(boxes->requests.size(), 1);
        QCOMPARE(boxes->requests.first().icon, MessageBoxes::Icon::Critical);
        QVERIFY2(boxes->requests.first().text.contains(
                     QStringLiteral("Line 2: CalLimit: 0 is outside 1..365 days")),
                 qPrintable(boxes->requests.first().text));
        QCOMPARE(CommandSequenceFile::contents(m), before);

        boxes->requests.clear();
        const QString pump =
            QStringLiteral("CP,W,%1,\r\nHF,W,%2,\r\n")
                .arg(FieldCodec::writeHex4(m.FlowLevel() + 1), FieldCodec::writeHex2(m.pressOffset()));
        QVERIFY(writeFile(dialogAnswer, pump.toLatin1()));
        w->findChild<QPushButton *>(QStringLiteral("cmdImportSetting"))->click();
        QVERIFY(boxes->requests.isEmpty());
        QVERIFY(m.Change_FlowLevel());
        QVERIFY(!m.Change_pressOffset());
        QVERIFY(heard.isEmpty());
    }

    // "Get && Save": a suffix with a forbidden character is refused before any exchange; a good
    // one creates the record file with its header, and a second read adds a row.
    void getAndSave()
    {
        QVERIFY(openListening());
        w->findChild<QLineEdit *>(QStringLiteral("txtSuffix"))->setText(QStringLiteral("A?"));
        QTest::mouseClick(w->cmdDown(5), Qt::LeftButton);
        QCOMPARE(boxes->requests.size(), 1);
        QCOMPARE(boxes->requests.first().text, LoadMessage(Msg::FileNameCharacterNotAllowed));
        QCOMPARE(boxes->requests.first().icon, MessageBoxes::Icon::Critical);
        QVERIFY(heard.isEmpty());

        w->findChild<QLineEdit *>(QStringLiteral("txtSuffix"))->setText(QStringLiteral("A"));
        QTest::mouseClick(w->cmdDown(5), Qt::LeftButton);
        QTest::mouseClick(w->cmdDown(5), Qt::LeftButton);
        const QString file = SettingsRecord::fileName(tmp->path(), QStringLiteral("A"));
        QCOMPARE(file, path("TQ5500_5600_5700_SettingA.csv"));
        const QStringList rows = QString::fromLatin1(readFile(file)).split(QStringLiteral("\r\n"));
        QCOMPARE(rows.size(), 4); // header, two rows, the empty text after the last line end
        QVERIFY(rows.at(0).startsWith(QStringLiteral("Action,PC Date/Time,")));
        QVERIFY(rows.at(1).startsWith(QStringLiteral("Read,")));
        QVERIFY(rows.at(2).contains(QStringLiteral(",TQ-5000,") + w->instrument().SerialNo() + u','));
        QCOMPARE(boxes->requests.size(), 1);
        QVERIFY(log().contains(QStringLiteral("TQ-5000 Analog to Digital Converter Values List")));
    }

    // "Download": the image arrives whole; a dump that times out is tried "One more time !"; a
    // second failure says so and keeps the earlier image.
    void download()
    {
        DebugMode = true;
        QVERIFY(openListening());
        w->showServicePanels(true);
        const QString image = w->ModelDataPath();
        QVERIFY(w->cmdDown(2)->isVisibleTo(w));
        QTest::mouseClick(w->cmdDown(2), Qt::LeftButton);
        QCOMPARE(readFile(image), w->simulator()->device().flashImage());
        QVERIFY(log().contains(LoadMessage(Msg::LogDataDownload)));
        QCOMPARE(CommandState, RunningCommand::Idle);

        // Four tries of block 3 fail (one and three more): the first dump ends on a time-out, the
        // second gets the block at once.
        heard.clear();
        w->simulator()->injectFault(SimFault::Silence, "EP,R,0003", 4);
        QVERIFY(w->DownloadMemory());
        QCOMPARE(countOf(heard, "EP,R,0003"), 5);
        QCOMPARE(countOf(heard, "VP,R,"), 2);
        QVERIFY(!log().contains(QStringLiteral("Data Download Failed.")));

        const QByteArray old(524288, 'o');
        QVERIFY(writeFile(image, old));
        w->simulator()->injectFault(SimFault::Silence, "EP,R,0003", -1);
        QVERIFY(!w->DownloadMemory());
        QVERIFY(log().contains(QStringLiteral("Data Download Failed.")));
        QCOMPARE(readFile(image), old);
    }

    // "FRAM DUMP": No sends nothing; Yes writes DumpEF.dat with its log texts; a failed listing
    // says so and leaves the earlier file.
    void framDump()
    {
        DebugMode = true;
        QVERIFY(openListening());
        const QString file = path("DumpEF.dat");
        boxes->yesNoAnswer = MessageBoxes::Answer::No;
        QTest::mouseClick(control<QPushButton>("cmdFRAMDump"), Qt::LeftButton);
        QCOMPARE(boxes->requests.size(), 1);
        QCOMPARE(boxes->requests.first().title, LoadMessage(Msg::FRAMDump));
        QVERIFY(heard.isEmpty());

        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        QTest::mouseClick(control<QPushButton>("cmdFRAMDump"), Qt::LeftButton);
        QVERIFY(readFile(file).startsWith(";\tTQ-5000  Data Logger Program\r\n"));
        QVERIFY(log().contains(QStringLiteral("Dump List Download () Start.")));
        QVERIFY(log().contains(QStringLiteral("Dump List Download () Finished.")));
        QVERIFY(serialLog().contains(QStringLiteral("--- Dump List Download Finished. ---(")));

        const QByteArray good = readFile(file);
        w->simulator()->injectFault(SimFault::Silence, "EF,R", -1);
        QTest::mouseClick(control<QPushButton>("cmdFRAMDump"), Qt::LeftButton);
        QVERIFY(log().contains(QStringLiteral("Dump List Download failed; the earlier DumpEF.dat is kept.")));
        QCOMPARE(readFile(file), good);
        QCOMPARE(CommandState, RunningCommand::Idle);
    }

    // "Power Off": No sends nothing. Yes switches the instrument off, clears the model, writes the
    // configuration and reads it back (the font written is the font in force, not the reset one),
    // runs the first activation again and reconnects once the instrument is back.
    void powerOff()
    {
        QVERIFY(openListening());
        QVERIFY(readInstrument());
        boxes->yesNoAnswer = MessageBoxes::Answer::No;
        QTest::mouseClick(w->cmdDown(4), Qt::LeftButton);
        QCOMPARE(boxes->requests.first().text, LoadMessage(Msg::PowerOffReady));
        QVERIFY(heard.isEmpty());

        // Longer than the probing after the link's own pause: the window must open the port again.
        w->simulator()->setPowerOffSilence(TimeSource::interval(12000));
        AppFont().setPointSizeF(12.5);
        Config.FactoryRecordSuffix = QStringLiteral("_B");
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        QTest::mouseClick(w->cmdDown(4), Qt::LeftButton);
        QCOMPARE(heard.value(0), QByteArray("RO,W,"));
        QVERIFY(serialLog().contains(LoadMessage(Msg::AutoPowerOFFFinished)));
        QCOMPARE(w->instrument().CommFlags(), qint16(0));
        QVERIFY(QFile::exists(ConfigFile::path()));
        QCOMPARE(AppFont().pointSizeF(), 12.5); // reset to 9 by the initialisation, then read back
        QCOMPARE(w->font().pointSizeF(), 12.5);
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("txtSuffix"))->text(), QStringLiteral("_B"));
        QCOMPARE(serialLog().count(QStringLiteral("Serial Port Standby. Date = ")), 2);
        QVERIFY(w->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(w->link()->Connected(), 20000);
    }

    // Hand edits survive a start and an exit: the window shows them, and the file written at exit
    // carries them again (not the window's defaults).
    void handEditsSurvive()
    {
        QVERIFY(writeFile(path("TQ5000Config.ini"),
                          "Factory Record Suffix\t_Q\r\nFont\t'DejaVu Sans'\t11\tFalse\tFalse\tFalse\r\n"));
        Startup startup({QStringLiteral("--simulate"), QStringLiteral("--dir"), tmp->path()}, path("lock"));
        QCOMPARE(startup.run(), Startup::Continue);
        AppStartOptions.simulate = true;
        w = new frmMain;
        w->show();
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("txtSuffix"))->text(), QStringLiteral("_Q"));
        QCOMPARE(w->font().pointSizeF(), 11.0);
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        QVERIFY(w->close());

        ResetAppGlobals();
        ResetAppConfig();
        StartDirectory = tmp->path();
        QCOMPARE(ConfigFile::read().outcome, ConfigFile::ReadResult::Complete);
        QCOMPARE(Config.FactoryRecordSuffix, QStringLiteral("_Q"));
        QCOMPARE(AppFont().pointSizeF(), 11.0);
    }

    // The configuration file applies from the start: its password replaces the default at the
    // gate. A damaged file is reported in one line, what came before the damage applies, and the
    // file is kept as ".bak".
    void configurationReadAtStart()
    {
        const QString config = path("TQ5000Config.ini");
        QVERIFY(writeFile(config, "Serial Log File\tON\r\nFont\t'DejaVu Sans'\t11\tFalse\tFalse\tFalse\r\n"
                                  "TQ-5567\t" +
                                      Scramble(Scramble(QStringLiteral("Secret"))).toLatin1() + "\r\n"));
        {
            Startup startup({QStringLiteral("--simulate"), QStringLiteral("--dir"), tmp->path()},
                            path("lock"));
            QCOMPARE(startup.run(), Startup::Continue);
            QCOMPARE(AppPassword, QStringLiteral("Secret"));
            QVERIFY(Config.SerialLogFile);
            QCOMPARE(AppFont().pointSizeF(), 11.0);
            QVERIFY(boxes->requests.isEmpty());
            QVERIFY(!QFile::exists(config + QStringLiteral(".bak")));
        }
        ResetAppGlobals();
        ResetAppConfig();

        const QByteArray damaged = "Retry\t5\r\nch3\t1.5\tabc\r\nTimeout\t7\r\n";
        QVERIFY(writeFile(config, damaged));
        Startup startup({QStringLiteral("--simulate"), QStringLiteral("--dir"), tmp->path()}, path("lock2"));
        QCOMPARE(startup.run(), Startup::Continue);
        QCOMPARE(boxes->requests.size(), 1);
        const QString text = boxes->requests.first().text;
        QVERIFY2(text.contains(QStringLiteral("line 2")) && !text.contains(u'\n'), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("TQ5000Config.ini.bak")));
        QCOMPARE(Config.Retry, qint16(5));
        QVERIFY(Config.Timeout != 7); // after the damage: not read
        QCOMPARE(readFile(config + QStringLiteral(".bak")), damaged);
        QCOMPARE(AppPassword, QStringLiteral("vordu"));
    }
};

QTEST_MAIN(tst_frmmainfiles)
#include "tst_frmmainfiles.moc"
