#include "support/MainWindowTestBed.h"

#include "SimInstrument.h"
#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "app/TimeSource.h"
#include "config/DefaultSettings.h"
#include "link/uclKdif.h"
#include "model/SettingsRecord.h"
#include "ui/dialogs/frmGasSel.h"
#include "ui/grid/TqGrid.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmUpload.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

// Editing and writing from the main window against the in-process simulated instrument: the options
// grid, the Enable boxes with the gas selection, and the write panel's commands.
class tst_frmmain_edit : public QObject, MainWindowTestBed
{
    Q_OBJECT

    QStringList sent; // commands the instrument received

    TqGrid *grid() const { return w->findChild<TqGrid *>(QStringLiteral("vfgOption")); }
    QString lastBox() const { return boxes->requests.isEmpty() ? QString() : boxes->requests.last().text; }
    QString recordPath() const { return SettingsRecord::fileName(tmp->path(), QString()); }

    // Connected to the simulator, every setting read (after `beforeRead`, which may arm faults).
    bool openAndRead(const std::function<void()> &beforeRead = {})
    {
        DebugMode = true;
        FactoryMode = true;
        if (!openConnected())
            return false;
        w->showServicePanels(true);
        if (beforeRead)
            beforeRead();
        w->cmdDown(1)->click();
        connect(w->simulator(), &SimInstrument::commandReceived, w,
                [this](const QByteArray &text) { sent.append(QString::fromLatin1(text)); });
        return w->instrument().CommFlags() != 0;
    }

    // The grid's open editor.
    QLineEdit *editor() const
    {
        for (QLineEdit *e : grid()->findChildren<QLineEdit *>()) {
            if (e->isVisible())
                return e;
        }
        return nullptr;
    }

    // Types `text` into a cell and commits it with `key`.
    void type(int row, int col, const QString &text, Qt::Key key = Qt::Key_Return)
    {
        TqGrid *g = grid();
        QApplication::setActiveWindow(w);
        g->setFocus();
        g->setCurrentCell(row, col);
        g->editCurrentCell();
        QLineEdit *editor = this->editor();
        QVERIFY(editor);
        editor->clear();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, key);
    }

    void toggleEnable(int channel)
    {
        TqGrid *g = grid();
        QApplication::setActiveWindow(w);
        g->setFocus();
        g->setCurrentCell(2 + channel, 1);
        QTest::keyClick(g, Qt::Key_Space);
    }

    // Runs `act` on the gas selection dialog as soon as it is open.
    static void whenGasSelOpens(const std::function<void(frmGasSel *)> &act)
    {
        auto *timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
            if (auto *d = qobject_cast<frmGasSel *>(QApplication::activeModalWidget())) {
                timer->deleteLater();
                timer->stop();
                act(d);
            }
        });
        timer->start();
    }

private Q_SLOTS:
    void initTestCase() { setUpProgram(); }

    void init()
    {
        setUp();
        sent.clear();
    }

    void cleanup() { tearDown(); }

    // Typing into the value cells: snapped and stored at once, refused text kept out, an emptied
    // cell "not used", a pair in the wrong order in red. The instrument's own settings, as read,
    // show no fault.
    void keyboardEditing()
    {
        QVERIFY(openAndRead());
        const clsInstrument &m = w->instrument();
        TqGrid *g = grid();
        for (int row = 2; row <= 6; ++row) {
            for (int col = 2; col <= 6; ++col)
                QVERIFY2(g->cellForeColor(row, col) != QColor(255, 0, 0), qPrintable(g->cellText(row, col)));
        }
        type(4, 2, QStringLiteral("7.26")); // H2S warning, step 0.1
        QTRY_VERIFY(!g->isEditing());
        QCOMPARE(m.Warning(2), 7.3f);
        QCOMPARE(g->cellText(4, 2), QStringLiteral("7.3"));

        type(4, 2, QStringLiteral("abc"));
        QVERIFY(g->isEditing()); // left open for a correction
        QTest::keyClick(editor(), Qt::Key_Escape);
        QTRY_VERIFY(!g->isEditing());
        QCOMPARE(g->cellText(4, 2), QStringLiteral("7.3"));
        QCOMPARE(m.Warning(2), 7.3f);

        type(4, 4, QStringLiteral("20"), Qt::Key_Tab);
        QTRY_VERIFY(!g->isEditing());
        QCOMPARE(m.Stel(2), 20.0f);
        QCOMPARE(g->currentColumn(), 5);

        type(4, 5, QString());
        QTRY_VERIFY(!g->isEditing());
        QCOMPARE(m.Twa(2), -101.0f);
        QCOMPARE(g->cellText(4, 5), QStringLiteral("-----"));

        type(2, 2, QStringLiteral("55")); // CH4 warning above its alarm of 50
        QTRY_VERIFY(!g->isEditing());
        QCOMPARE(g->cellForeColor(2, 2), QColor(255, 0, 0));
        QCOMPARE(g->cellForeColor(2, 3), QColor(255, 0, 0));

        // Cells without input open no editor.
        g->setCurrentCell(2, 4);
        g->editCurrentCell();
        QVERIFY(!g->isEditing());
    }

    // The Enable box: a locked sensor stays, No keeps the sensor, Yes removes it, a cancelled
    // selection leaves it off, a chosen gas brings it back with the table's alarm points.
    void enableFlow()
    {
        QVERIFY(openAndRead());
        const clsInstrument &m = w->instrument();
        TqGrid *g = grid();

        Config.GasLocked[0] = true;
        w->RefreshDisplay();
        toggleEnable(0);
        QCOMPARE(g->cellChecked(2, 1), TqGrid::CheckState::Checked);
        QVERIFY(m.GasEnabled(0));

        boxes->yesNoAnswer = MessageBoxes::Answer::No;
        toggleEnable(2);
        QCOMPARE(lastBox(), LoadMessage(Msg::GasSensorDisableReady));
        QCOMPARE(g->cellChecked(4, 1), TqGrid::CheckState::Checked);
        QVERIFY(m.GasEnabled(2));

        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        toggleEnable(2);
        QCOMPARE(g->cellChecked(4, 1), TqGrid::CheckState::Unchecked);
        QVERIFY(!m.GasEnabled(2));
        QCOMPARE(m.Warning(2), -101.0f);
        QCOMPARE(g->cellText(4, 2), QStringLiteral("-----"));

        whenGasSelOpens([](frmGasSel *d) { d->cmdGasSel(1)->click(); });
        toggleEnable(2);
        QCOMPARE(g->cellChecked(4, 1), TqGrid::CheckState::Unchecked);
        QVERIFY(!m.GasEnabled(2));

        QString offered;
        whenGasSelOpens([&offered](frmGasSel *d) {
            offered = d->optGasList(0)->text();
            d->optGasList(0)->click();
            d->cmdGasSel(0)->click();
        });
        toggleEnable(2);
        QCOMPARE(offered, QStringLiteral("H2S(100.0ppm)"));
        QCOMPARE(g->cellChecked(4, 1), TqGrid::CheckState::Checked);
        QVERIFY(m.GasEnabled(2));
        QCOMPARE(m.GasFullScale(2), 100.0f);
        QCOMPARE(m.Alarm(2), 30.0f);
        QCOMPARE(g->cellText(4, 0), QStringLiteral("H2S(100.0ppm)"));
        QCOMPARE(g->cellText(4, 4), QStringLiteral("15.0"));
    }

    // Update refuses before sending anything: alarm points in red, or no sensor at all.
    void updateRefused()
    {
        QVERIFY(openAndRead());
        clsInstrument &m = w->instrument();
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        m.setWarning(0, 60);
        w->cmdOption(0)->click();
        QCOMPARE(lastBox(), LoadMessage(Msg::CheckWarningAndAlarmCells));

        m.setWarning(0, 10);
        for (int ch = 0; ch < 5; ++ch)
            m.setGasEnabled(ch, false);
        w->cmdOption(0)->click();
        QCOMPARE(lastBox(), LoadMessage(Msg::NoAvailableSensor));
        QCOMPARE(sent, QStringList());
        QVERIFY(!QFile::exists(recordPath()));
    }

    // Update and Update2 reach the instrument: read back, the record gets its rows.
    void updateRoundTrip()
    {
        QVERIFY(openAndRead());
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        type(5, 2, QStringLiteral("30")); // CO warning
        QTRY_VERIFY(!grid()->isEditing());
        w->cmdOption(0)->click();
        QCOMPARE(lastBox(), LoadMessage(Msg::UploadCompleteBox));
        QVERIFY(sent.contains(QStringLiteral("A1,W,   10, 19.5,  5.0,   30, 10.0")));

        QLineEdit *serial = w->txtOption(0);
        serial->setText(QStringLiteral("SN-NEW"));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(serial, &out);
        w->cmdOption(7)->click();
        QCOMPARE(lastBox(), LoadMessage(Msg::UploadCompleteBox));

        w->cmdDown(1)->click();
        QCOMPARE(w->instrument().Warning(3), 30.0f);
        QCOMPARE(w->instrument().SerialNo(), QStringLiteral("SN-NEW"));
        QCOMPARE(grid()->cellText(5, 2), QStringLiteral("30"));

        QFile record(recordPath());
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = record.readAll().split('\n');
        QCOMPARE(rows.size(), 4); // header, two rows, nothing after the last line end
        QVERIFY(rows.at(1).startsWith("Write,"));
        QVERIFY(rows.at(2).startsWith("WriteID,"));
        QVERIFY(rows.at(2).contains(",SN-NEW,"));
    }

    // A write the instrument never confirms is a failure: no "Upload Complete.", no record row; the
    // box names the group that failed and the groups written before it.
    void updateNotConfirmed()
    {
        QVERIFY(openAndRead());
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        w->simulator()->injectFault(SimFault::Silence, "A1,W", -1);
        w->cmdOption(0)->click();
        const QString why = QStringLiteral("A1 (Warning) was not written: the instrument did not answer.");
        QVERIFY2(lastBox().startsWith(LoadMessage(Msg::UploadFailedBox) + u'\n' + why),
                 qPrintable(lastBox()));
        // It also says what the instrument did take before the failed group.
        QVERIFY(lastBox().contains(QStringLiteral("\nWritten and confirmed before that: BS (Spec No), GJ,")));
        QCOMPARE(boxes->requests.last().icon, MessageBoxes::Icon::Critical);
        QVERIFY(log().contains(QStringLiteral("TQ-5500/5600/5700 Upload Failed.")));
        QVERIFY(log().contains(why));
        QVERIFY(!log().contains(QStringLiteral("TQ-5500/5600/5700 Upload Complete.")));
        QVERIFY(!QFile::exists(recordPath()));
        QVERIFY(w->cmdOption(0)->isEnabled());
    }

    // On an instrument that does not give STEL and TWA, a gas change raises their flags: "Update"
    // drops them with a note and writes the rest, and the next "Update" is a plain one.
    void updateWithoutStelTwa()
    {
        QVERIFY(openAndRead([this] {
            w->simulator()->injectFault(SimFault::Nak, "AS,R", -1);
            w->simulator()->injectFault(SimFault::Nak, "AW,R", -1);
        }));
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        toggleEnable(4); // channel 5 without sensor: its levels become "not used"
        QVERIFY(w->instrument().Change_Stel(4));

        w->cmdOption(0)->click();
        QVERIFY2(lastBox().startsWith(LoadMessage(Msg::UploadCompleteBox) + u'\n'), qPrintable(lastBox()));
        QVERIFY(lastBox().contains(QStringLiteral("AS (Stel) not written")));
        QVERIFY(lastBox().contains(QStringLiteral("AW (Twa) not written")));
        QCOMPARE(boxes->requests.last().icon, MessageBoxes::Icon::Warning);
        QVERIFY(log().contains(QStringLiteral("AS (Stel) not written")));
        QVERIFY(sent.filter(QStringLiteral("AS,W")).isEmpty());
        QVERIFY(!sent.filter(QStringLiteral("GJ,W")).isEmpty());

        w->cmdOption(0)->click();
        QCOMPARE(lastBox(), LoadMessage(Msg::UploadCompleteBox));
    }

    // A confirmed write whose record row cannot be stored: the write stands, the record failure is
    // reported.
    void updateRecordNotWritten()
    {
        QVERIFY(openAndRead());
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), recordPath()));
        w->cmdOption(0)->click();
        QCOMPARE(lastBox(), LoadMessage(Msg::UploadCompleteBox));
        QVERIFY(log().contains(QStringLiteral("TQ-5500/5600/5700 Upload Complete.")));
        bool reported = false;
        for (const MessageBoxes::Request &r : std::as_const(boxes->requests))
            reported = reported || r.text.startsWith(QLatin1String("The settings record "));
        QVERIFY(reported);
        QVERIFY(log().contains(QStringLiteral("could not be written")));
    }

    // Each maintenance command logs its success, and its failure when the instrument stays silent.
    void maintenance_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("failed");
        QTest::newRow("DateTime") << 1 << "HC,W"
                                  << "Upload Complete."
                                  << "Upload Failed.";
        QTest::newRow("Default Set") << 3 << "UX"
                                     << "DEFAULT Complete ."
                                     << "DEFAULT Fail .";
        QTest::newRow("Clear Power Log") << 4 << "XY"
                                         << "ClearPowerArea Complete ."
                                         << "ClearPowerArea Fail .";
        QTest::newRow("Clear Log Data") << 5 << "XC"
                                        << "Data Removal Complete."
                                        << "Data Removal Failed.";
        QTest::newRow("Write Check Data") << 6 << "XH"
                                          << "Upload Complete."
                                          << "Upload Failed.";
    }
    void maintenance()
    {
        QFETCH(int, index);
        QFETCH(QString, code);
        QFETCH(QString, done);
        QFETCH(QString, failed);
        QVERIFY(openAndRead());
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        const QString prefix = QStringLiteral("TQ-5500/5600/5700 ");
        w->cmdOption(index)->click();
        QVERIFY2(log().contains(prefix + done), qPrintable(log()));
        QVERIFY(sent.join(u'\n').contains(code));

        w->simulator()->injectFault(SimFault::Silence, code.toLatin1(), -1);
        w->cmdOption(index)->click();
        QVERIFY2(log().contains(prefix + failed), qPrintable(log()));
        QVERIFY(w->cmdOption(index)->isEnabled());
    }

    // "Default Set" reads the instrument's defaults back, so the grid and the model show what the
    // instrument holds; when that read fails the window keeps no settings it could write back.
    void defaultSetReadsBack()
    {
        QVERIFY(openAndRead());
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        const clsInstrument &m = w->instrument();
        type(5, 2, QStringLiteral("30")); // CO warning, written to the instrument
        QTRY_VERIFY(!grid()->isEditing());
        w->cmdOption(0)->click();
        QCOMPARE(lastBox(), LoadMessage(Msg::UploadCompleteBox));

        w->cmdOption(3)->click();
        QVERIFY(log().contains(QStringLiteral("DEFAULT Complete .")));
        QCOMPARE(m.Warning(3), 25.0f);
        QCOMPARE(grid()->cellText(5, 2), QStringLiteral("25"));
        QVERIFY(w->cmdOption(0)->isEnabled());

        w->simulator()->injectFault(SimFault::Silence, "A1,R", -1);
        w->cmdOption(3)->click();
        QCOMPARE(m.CommFlags(), qint16(0));
        QCOMPARE(grid()->cellBackColor(5, 2), grid()->backColorFixed()); // no data: no input
        QVERIFY(!w->cmdOption(0)->isEnabled());
        QVERIFY(log().contains(QStringLiteral("could not be read back")));
    }

    // The memory check: OK for an image equal to the reference, NG when a single byte differs.
    // Its download runs in the check's one progress window under "Download" and, as "Download"
    // does, tries a dump that timed out once more.
    void compareData()
    {
        QVERIFY(openAndRead());
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        QByteArray reference = w->simulator()->device().flashImage();
        QFile file(StartDirectoryFile(QStringLiteral("TQ5500_5600_5700_Check.DAT")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(reference) == reference.size());
        file.close();
        QStringList windows; // the progress windows open while block 0 was asked for
        connect(w->simulator(), &SimInstrument::commandReceived, w, [&windows](const QByteArray &text) {
            if (text != "EP,R,0000")
                return;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (qobject_cast<frmUpload *>(top) && top->isVisible())
                    windows << top->windowTitle();
            }
        });
        w->simulator()->injectFault(SimFault::Silence, "EP,R,0003", 4);
        w->cmdOption(8)->click();
        QVERIFY2(log().contains(QStringLiteral("FLASH Check OK")), qPrintable(log()));
        QVERIFY(log().contains(QStringLiteral("WriteDummyData Complete")));
        QCOMPARE(windows, QStringList(2, LoadMessage(Msg::Download))); // first dump and its retry

        reference[300000] = char(reference.at(300000) ^ 0x01);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(reference) == reference.size());
        file.close();
        w->cmdOption(8)->click();
        QVERIFY(log().contains(QStringLiteral("FLASH Check NG")));
        QCOMPARE(CommandState, RunningCommand::Idle);
    }
};

QTEST_MAIN(tst_frmmain_edit)
#include "tst_frmmain_edit.moc"
