// The main window's long commands against an instrument that stays busy or silent: one progress
// window with a Cancel that works (button, close box, Esc, the main window's close box), polls
// that give up in bounded time, Power Off refused or done, the read-first refusals, Export's
// suffix, and downloads that leave no file behind.

#include "support/MainWindowTestBed.h"
#include "support/TestFiles.h"

#include "SimDevice.h"
#include "SimInstrument.h"
#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "link/SerialLog.h"
#include "link/uclKdif.h"
#include "ui/FileDialogs.h"
#include "ui/main/StatusLamp.h"
#include "ui/main/frmUpload.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QtTest>

namespace {

// How the technician stops a command.
enum class Way { Button, CloseBox, Escape, MainClose };

// The one progress window on screen, or null.
frmUpload *progressWindow()
{
    frmUpload *found = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *u = qobject_cast<frmUpload *>(top); u && u->isVisible()) {
            if (found)
                return nullptr; // more than one: not what the window promises
            found = u;
        }
    }
    return found;
}

} // namespace

class tst_frmmain_long : public QObject, MainWindowTestBed
{
    Q_OBJECT

    QList<QByteArray> heard;
    QString dialogAnswer;

    bool openAndRead()
    {
        if (!openConnected())
            return false;
        connect(w->simulator(), &SimInstrument::commandReceived, this,
                [this](const QByteArray &text) { heard << text; });
        w->cmdDown(1)->click();
        heard.clear();
        return w->instrument().CommFlags() != 0;
    }

    QPushButton *command(const QString &name) const
    {
        for (QPushButton *b : w->findChildren<QPushButton *>()) {
            if (b->text().remove(u'&') == name)
                return b;
        }
        return nullptr;
    }

    bool criticalShown(const QString &text) const
    {
        for (const MessageBoxes::Request &r : std::as_const(boxes->requests)) {
            if (r.icon == MessageBoxes::Icon::Critical && r.text.contains(text))
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase() { setUpProgram(); }
    void init()
    {
        setUp();
        heard.clear();
        FileDialogs::setHandler([this](const FileDialogs::Request &) { return dialogAnswer; });
    }
    void cleanup()
    {
        FileDialogs::setHandler({});
        tearDown();
    }

    // Each long command, stopped while the instrument stays busy (or silent): the progress window
    // names the command and offers Cancel; the command ends at once, says what was done, and the
    // window takes input again with the instrument still connected.
    void cancelEachLongCommand_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("trigger"); // cancel once the instrument heard this
        QTest::addColumn<QByteArray>("silent");  // a command the instrument never answers
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("said");
        const QString started = QStringLiteral("cancelled; the instrument had already started it");
        QTest::newRow("Clear Log Data")
            << "Clear Log Data" << QByteArray("XC,C") << QByteArray() << Way::Button << started;
        QTest::newRow("Clear Power Log")
            << "Clear Power Log" << QByteArray("XY,C") << QByteArray() << Way::Button << started;
        QTest::newRow("Default Set") << "Default Set" << QByteArray("UX,C") << QByteArray() << Way::Button
                                     << started;
        QTest::newRow("Compare Data")
            << "Compare Data" << QByteArray("XC,C") << QByteArray() << Way::Button << started;
        QTest::newRow("DateTime") << "DateTime" << QByteArray("HC,W") << QByteArray("HC,W") << Way::Button
                                  << started;
        QTest::newRow("Write Check Data")
            << "Write Check Data" << QByteArray("XH,E") << QByteArray("XH,E") << Way::Button << started;
        QTest::newRow("Download") << "Download" << QByteArray("EP,R,0002") << QByteArray("EP,R,0002")
                                  << Way::Button << "Download cancelled; no image was written.";
        QTest::newRow("Clear Log Data, close box")
            << "Clear Log Data" << QByteArray("XC,C") << QByteArray() << Way::CloseBox << started;
        QTest::newRow("Clear Log Data, Esc")
            << "Clear Log Data" << QByteArray("XC,C") << QByteArray() << Way::Escape << started;
        QTest::newRow("Clear Log Data, main window's close box")
            << "Clear Log Data" << QByteArray("XC,C") << QByteArray() << Way::MainClose << started;
    }

    void cancelEachLongCommand()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, trigger);
        QFETCH(QByteArray, silent);
        QFETCH(Way, way);
        QFETCH(QString, said);
        DebugMode = true; // Download and Compare Data show
        QVERIFY(openAndRead());
        SimInstrument &sim = *w->simulator();
        sim.device().setBusyPolls(1000000);
        if (!silent.isEmpty())
            sim.injectFault(SimFault::Silence, silent, -1);
        if (name == u"Compare Data")
            QVERIFY(writeFile(StartDirectoryFile(QStringLiteral("TQ5500_5600_5700_Check.DAT")),
                              sim.device().flashImage()));
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;

        QString caption;
        bool cancelOffered = false;
        int windows = 0;
        connect(&sim, &SimInstrument::commandReceived, this, [&, this](const QByteArray &text) {
            if (!text.startsWith(trigger) || !caption.isEmpty())
                return;
            QTimer::singleShot(0, this, [&, this] {
                frmUpload *u = progressWindow();
                windows = u ? 1 : 0;
                if (!u)
                    return;
                caption = u->windowTitle();
                cancelOffered = u->cmdUpload()->isVisible() && u->cmdUpload()->isEnabled();
                switch (way) {
                case Way::Button: QTest::mouseClick(u->cmdUpload(), Qt::LeftButton); break;
                case Way::CloseBox: QVERIFY(!u->close()); break;
                case Way::Escape: QTest::keyClick(u, Qt::Key_Escape); break;
                case Way::MainClose: QVERIFY(!w->close()); break;
                }
            });
        });
        QPushButton *button = command(name);
        QVERIFY(button);
        const qsizetype asked = boxes->requests.size();
        button->click(); // returns once the command is over
        QVERIFY2(windows == 1, qPrintable(log()));
        QCOMPARE(caption, name);
        QVERIFY(cancelOffered);
        if (way != Way::Button)
            QVERIFY(boxes->requests.last().text.startsWith(QStringLiteral("Cancel ") + name));
        if (boxes->requests.size() > asked)
            QVERIFY2(boxes->requests.at(asked).text != LoadMessage(Msg::UpdateReady),
                     "the question says what the command does");
        QVERIFY2(log().contains(said), qPrintable(log()));
        QVERIFY(!progressWindow());
        QVERIFY(control<QPushButton>("cmdExit")->isEnabled());
        QVERIFY(button->isEnabled());
        QVERIFY(w->isVisible());
        QVERIFY(!w->link()->Cancel());
        QVERIFY(w->link()->Connected());
        if (name == u"Download" || name == u"Compare Data") {
            QVERIFY(!QFile::exists(w->ModelDataPath()));
            QVERIFY(!QFile::exists(w->ModelDataPath() + QStringLiteral(".part")));
        }
    }

    // Update and Update2 on a slow line, cancelled during their third write: that write ends and
    // is confirmed, nothing more is written but the store command, the progress window counted the
    // groups, and the message names the groups written and those not.
    void cancelUpdate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Update") << "Update";
        QTest::newRow("Update2") << "Update2";
    }
    void cancelUpdate()
    {
        QFETCH(QString, name);
        DebugMode = true; // Update2 shows
        QVERIFY(openAndRead());
        SimInstrument &sim = *w->simulator();
        sim.setBaudRate(9600);
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        QStringList writes;
        QString shown;
        connect(&sim, &SimInstrument::commandReceived, this, [&, this](const QByteArray &text) {
            if (!text.contains(",W,") || text.startsWith("DW,W"))
                return;
            // A write sent again (its answer was late on the loaded machine) is the same group.
            if (!writes.isEmpty() && writes.constLast() == QString::fromLatin1(text))
                return;
            writes << QString::fromLatin1(text);
            if (writes.size() != 3)
                return;
            frmUpload *u = progressWindow();
            QVERIFY(u);
            shown = u->windowTitle() + u'|' + u->lblUpload()->text();
            QTest::mouseClick(u->cmdUpload(), Qt::LeftButton);
        });
        command(name)->click(); // returns once the command is over
        QCOMPARE(writes.size(), 3);
        QCOMPARE(heard.last(), QByteArray("DW,W,"));
        QVERIFY2(shown.startsWith(name + u'|') && shown.contains(QStringLiteral("group 3 of ")),
                 qPrintable(shown));
        const QString said = name + QStringLiteral(" cancelled between two writes. Written and confirmed: ");
        const qsizetype at = log().indexOf(said);
        QVERIFY2(at >= 0, qPrintable(log()));
        const QString line = log().mid(at).section(u'\n', 0, 0);
        QCOMPARE(line.count(QStringLiteral(", ")) >= 2, true); // three groups named
        QVERIFY2(line.contains(writes.at(2).left(2)), qPrintable(line));
        QVERIFY(!line.endsWith(QStringLiteral("Not written: none.")));
        if (name == u"Update2") // the station names in one range
            QVERIFY2(line.contains(QStringLiteral("(StationList 1-128)")), qPrintable(line));
        QVERIFY(boxes->requests.last().text.contains(said));
        QVERIFY(boxes->requests.last().icon == MessageBoxes::Icon::Warning);
        QVERIFY(!progressWindow());
        QVERIFY(control<QPushButton>("cmdExit")->isEnabled());
        QVERIFY(command(name)->isEnabled());
        QVERIFY(w->link()->Connected());
    }

    // FRAM DUMP waiting for a frame that does not come: Cancel ends the wait at once (the request
    // is not sent again after a time-out), no listing is left at the final path, and the window
    // takes input again.
    void cancelFramDumpWhileWaiting()
    {
        DebugMode = true; // FRAM DUMP shows
        QVERIFY(openAndRead());
        SimInstrument &sim = *w->simulator();
        sim.injectFault(SimFault::Silence, "EF,R", -1);
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        connect(&sim, &SimInstrument::commandReceived, this, [this](const QByteArray &text) {
            if (text.startsWith("EF,R"))
                QTimer::singleShot(0, this, [] {
                    if (frmUpload *u = progressWindow())
                        QTest::mouseClick(u->cmdUpload(), Qt::LeftButton);
                });
        });
        auto *dump = control<QPushButton>("cmdFRAMDump");
        dump->click(); // returns once the command is over
        QCOMPARE(heard.count("EF,R,"), 1);
        QVERIFY2(log().contains(LoadMessage(Msg::DumpListCanceled)), qPrintable(log()));
        QVERIFY(!QFile::exists(StartDirectoryFile(QStringLiteral("DumpEF.dat"))));
        QVERIFY(QDir(StartDirectory).entryList({QStringLiteral("DumpEF*")}, QDir::Files).isEmpty());
        QVERIFY(!progressWindow());
        QVERIFY(dump->isEnabled());
        QVERIFY(control<QPushButton>("cmdExit")->isEnabled());
        QVERIFY(w->link()->Connected());
    }

    // The instrument taken away while a long command runs (after `trigger` was answered, or from
    // the start): the command ends with that cause in the message log and the serial log, and the
    // window takes input again.
    void takenAwayEndsEachCommand_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("trigger"); // the last command answered; empty: none
        QTest::addColumn<QString>("failed");     // what the failure line names
        QTest::newRow("Update") << "Update" << QByteArray("BS,W") << "Update";
        QTest::newRow("Update2") << "Update2" << QByteArray("XZ,W") << "Update2";
        QTest::newRow("Clear Log Data") << "Clear Log Data" << QByteArray("XC,C") << "Clear Log Data";
        QTest::newRow("Clear Power Log") << "Clear Power Log" << QByteArray("XY,C") << "Clear Power Log";
        QTest::newRow("Default Set") << "Default Set" << QByteArray("UX,C") << "Default Set";
        QTest::newRow("Compare Data") << "Compare Data" << QByteArray("XC,C") << "Clear Log Data";
        QTest::newRow("DateTime") << "DateTime" << QByteArray() << "DateTime";
        QTest::newRow("Write Check Data") << "Write Check Data" << QByteArray() << "Write Check Data";
        QTest::newRow("Download") << "Download" << QByteArray("EP,R,0002") << "Download";
        QTest::newRow("FRAM DUMP") << "FRAM DUMP" << QByteArray() << LoadMessage(Msg::FRAMDumpList);
        QTest::newRow("Power Off") << "Power Off" << QByteArray() << LoadMessage(Msg::PowerOff);
    }
    void takenAwayEndsEachCommand()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, trigger);
        QFETCH(QString, failed);
        DebugMode = true; // Update2, Download, FRAM DUMP and Compare Data show
        QVERIFY(openAndRead());
        SimInstrument &sim = *w->simulator();
        sim.device().setBusyPolls(1000000);
        if (name == u"Compare Data")
            QVERIFY(writeFile(StartDirectoryFile(QStringLiteral("TQ5500_5600_5700_Check.DAT")),
                              sim.device().flashImage()));
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        connect(&sim, &SimInstrument::commandReceived, this, [&sim, trigger](const QByteArray &text) {
            if (text.startsWith(trigger))
                sim.setAbsent(true);
        });
        if (trigger.isEmpty())
            sim.setAbsent(true);
        QPushButton *button = command(name);
        QVERIFY(button);
        button->click(); // returns once the command is over
        const QString cause =
            LoadMessage(Msg::CommandFailedBecause, {failed, LoadMessage(Msg::InstrumentTakenAway)});
        QVERIFY2(log().contains(cause), qPrintable(log().right(800)));
        SerialLog::flushAll();
        QVERIFY(readFile(tmp->filePath(QStringLiteral("SerialLog.log"))).contains(cause.toLatin1()));
        QVERIFY(!progressWindow());
        QVERIFY(control<QPushButton>("cmdExit")->isEnabled());
        QVERIFY(!w->link()->Connected());
    }

    // An instrument that answers "busy" for ever: the poll gives up after its limit and says why,
    // in the log and in a box.
    void busyForEverGivesUp()
    {
        QVERIFY(openAndRead());
        w->simulator()->device().setBusyPolls(1000000);
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        command(QStringLiteral("Clear Log Data"))->click();
        const QString cause =
            QStringLiteral("Clear Log Data failed: the instrument was still busy after 120 s.");
        QVERIFY2(log().contains(cause), qPrintable(log()));
        QVERIFY(criticalShown(cause));
        QVERIFY(log().contains(LoadMessage(Msg::DataRemovalFailed).trimmed()));
        QCOMPARE(heard.count("XC,C,"), 24);
        QVERIFY(control<QPushButton>("cmdExit")->isEnabled());
        QVERIFY(!progressWindow());
    }

    // Compare Data names what it erases, and without its reference file it sends nothing.
    void compareDataAsksFirst()
    {
        QVERIFY(openAndRead());
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        command(QStringLiteral("Compare Data"))->click();
        QCOMPARE(boxes->requests.size(), 1);
        QVERIFY(boxes->requests.first().text.contains(QStringLiteral("TQ5500_5600_5700_Check.DAT")));
        QCOMPARE(boxes->requests.first().icon, MessageBoxes::Icon::Critical);
        QVERIFY(heard.isEmpty());

        QVERIFY(writeFile(StartDirectoryFile(QStringLiteral("TQ5500_5600_5700_Check.DAT")),
                          w->simulator()->device().flashImage()));
        boxes->yesNoAnswer = MessageBoxes::Answer::No;
        command(QStringLiteral("Compare Data"))->click();
        QVERIFY(boxes->requests.last().text.contains(QStringLiteral("Both logs will be erased")));
        QVERIFY(heard.isEmpty());
    }

    // A Power Off the instrument refuses is reported as refused; the window stays as it was.
    void powerOffRefused()
    {
        QVERIFY(openAndRead());
        w->simulator()->injectFault(SimFault::Nak, "RO,W", -1);
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        w->cmdDown(4)->click();
        QCOMPARE(heard.count("RO,W,"), 4);
        QVERIFY(criticalShown(LoadMessage(Msg::PowerOffRefused)));
        QVERIFY(log().contains(LoadMessage(Msg::PowerOffRefused)));
        QVERIFY(!log().contains(LoadMessage(Msg::AutoPowerOFFComplete).trimmed()));
        QVERIFY(w->link()->Connected());
        QVERIFY(w->instrument().CommFlags() != 0);                                // not re-initialised
        QVERIFY(log().contains(LoadMessage(Msg::InstrumentInformationDownload))); // log kept
    }

    // A Power Off that succeeds says "Switching off" (no port error, no red lamp) and keeps the
    // message log and the alarm panel's large fonts.
    void powerOffKeepsTheWindow()
    {
        QVERIFY(openAndRead());
        w->simulator()->setPowerOffSilence(60000);
        const qreal big = txtONOFF()->font().pointSizeF();
        QVERIFY(big > w->font().pointSizeF());
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        w->cmdDown(4)->click();
        QVERIFY(log().contains(LoadMessage(Msg::AutoPowerOFFComplete).trimmed()));
        QVERIFY(log().contains(LoadMessage(Msg::InstrumentInformationDownload)));
        QCOMPARE(txtONOFF()->font().pointSizeF(), big);
        QTest::qWait(300); // a few clock ticks
        const QString state = control<QLabel>("lblLinkState")->text();
        QVERIFY2(state.contains(LoadMessage(Msg::SwitchingOff)), qPrintable(state));
        QVERIFY(!state.contains(QStringLiteral("lost")));
        QVERIFY(w->shpStatus(0)->look() != StatusLamp::Look::Error);
    }

    // Commands that need the instrument's settings refuse before a read, in the same words.
    void readFirst_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Update") << "Update";
        QTest::newRow("Update2") << "Update2";
        QTest::newRow("Export Setting") << "Export Setting";
    }
    void readFirst()
    {
        QFETCH(QString, name);
        DebugMode = true; // Update2 shows
        QVERIFY(openConnected());
        dialogAnswer = tmp->filePath(QStringLiteral("blank"));
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        command(name)->click();
        QCOMPARE(boxes->requests.size(), 1);
        QCOMPARE(boxes->requests.first().text, LoadMessage(Msg::ReadInstrumentFirst));
        QVERIFY(!QFile::exists(dialogAnswer) && !QFile::exists(dialogAnswer + QStringLiteral(".seq")));
    }

    // Export gives a name without suffix ".seq" and keeps one that has a suffix.
    void exportSuffix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << "settings"
                                   << "settings.seq";
        QTest::newRow("trailing dot") << "settings."
                                      << "settings.seq";
        QTest::newRow(".seq") << "settings.seq"
                              << "settings.seq";
        QTest::newRow("other suffix") << "settings.txt"
                                      << "settings.txt";
    }
    void exportSuffix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QVERIFY(openAndRead());
        dialogAnswer = tmp->filePath(typed);
        command(QStringLiteral("Export Setting"))->click();
        QVERIFY(QFile::exists(tmp->filePath(written)));
        if (typed != written)
            QVERIFY(!QFile::exists(dialogAnswer));
    }

    // A Download that fails leaves no file where there was none.
    void failedDownloadLeavesNothing()
    {
        DebugMode = true;
        QVERIFY(openAndRead());
        w->simulator()->injectFault(SimFault::Silence, "EP,R,0003", -1);
        QVERIFY(!w->DownloadMemory());
        QVERIFY(!QFile::exists(w->ModelDataPath()));
        QVERIFY(!QFile::exists(w->ModelDataPath() + QStringLiteral(".part")));
    }
};

QTEST_MAIN(tst_frmmain_long)
#include "tst_frmmain_long.moc"
