#include "link/SerialLog.h"
#include "support/MainWindowTestBed.h"

#include "SimDevice.h"
#include "SimInstrument.h"
#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "app/TimeSource.h"
#include "config/ConfigFile.h"
#include "config/DefaultSettings.h"
#include "link/uclKdif.h"
#include "ui/dialogs/frmPassword.h"
#include "ui/grid/TqGrid.h"
#include "ui/main/MainWindowRules.h"
#include "ui/main/Startup.h"
#include "ui/main/StatusLamp.h"
#include "ui/main/frmMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <cmath>
#include <limits>

// The main window against the in-process simulated instrument (--simulate), message boxes answered
// by the recorder.
namespace {

// A check box or radio button takes a click only on its mark or its text, which need not reach the
// middle of a widget that its layout made wide: click on the mark.
void clickBox(QAbstractButton *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

} // namespace

class tst_frmmain : public QObject, MainWindowTestBed
{
    Q_OBJECT

    QLabel *lblMessage() const { return control<QLabel>("lblMessage"); }
    QString serialLog() const
    {
        SerialLog::flushAll(); // lines held since the last answer
        QFile f(tmp->filePath(QStringLiteral("SerialLog.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    static QWidget *findChildWindow(const char *name)
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QLatin1String(name))
                return top;
        }
        return nullptr;
    }

    static void leaveField(QWidget *field)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    }

private Q_SLOTS:
    void initTestCase() { setUpProgram(); }

    void init() { setUp(); }

    void cleanup() { tearDown(); }

    // The whole road: password, main window, the simulator connects, OFF and ON switch the
    // instrument's alarm function and the box shows what the instrument reported.
    void passwordToSwitching()
    {
        Startup startup({QStringLiteral("--simulate"), QStringLiteral("--dir"), tmp->path()},
                        tmp->filePath(QStringLiteral("lock")));
        QCOMPARE(startup.run(), Startup::Continue);
        auto *txtPass = startup.passwordDialog()->findChild<QLineEdit *>(QStringLiteral("txtPass"));
        QTest::keyClicks(txtPass, QStringLiteral("vordu"));
        QTest::keyClick(txtPass, Qt::Key_Return);
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *m = qobject_cast<frmMain *>(top))
                w = m;
        }
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), AppTitle() + QStringLiteral(" \u2013 ") + frmMain::DemoMark);
        SimInstrument *sim = w->simulator();
        QVERIFY(sim);

        QTRY_COMPARE_WITH_TIMEOUT(txtONOFF()->text(), QStringLiteral("ON"), 10000);
        QTRY_VERIFY(cmdON()->isEnabled() && cmdOFF()->isEnabled());
        QCOMPARE(w->shpStatus(0)->look(), StatusLamp::Look::Ok);
        QCOMPARE(w->shpStatus(1)->look(), StatusLamp::Look::Ok);
        QCOMPARE(lblMessage()->text(), QStringLiteral("MODEL:TQ-5000"));
        QVERIFY(log().contains(QStringLiteral("TQ-5000 ...Connection Successful.")));
        QVERIFY(serialLog().contains(QStringLiteral("Serial Port Standby. Date = ")));

        QTest::mouseClick(cmdOFF(), Qt::LeftButton);
        QCOMPARE(sim->device().field("AF"), QByteArray("0"));
        QCOMPARE(txtONOFF()->text(), QStringLiteral("OFF"));
        QTRY_VERIFY(cmdON()->isEnabled());
        QTest::mouseClick(cmdON(), Qt::LeftButton);
        QCOMPARE(sim->device().field("AF"), QByteArray("1"));
        QCOMPARE(txtONOFF()->text(), QStringLiteral("ON"));
        QVERIFY(boxes->requests.isEmpty());
    }

    // Load: the window opens at the alarm panel's size, the panel at the top left; the mode
    // switches hide the maintenance commands.
    void loadLayoutAndModes()
    {
        QVERIFY(openConnected());
        auto *panel = control<QWidget>("fraAlarmOnOff");
        QCOMPARE(panel->pos(), QPoint(0, 0));
        QCOMPARE(w->centralWidget()->size(), panel->size());
        QCOMPARE(panel->width(), qRound(4455 * w->logicalDpiX() / 1440.0));
        QCOMPARE(panel->height(), qRound(3255 * w->logicalDpiY() / 1440.0));
        QVERIFY(w->fullLayoutSize().width() > panel->width());
        QVERIFY(w->fullLayoutSize().height() > panel->height());

        QVERIFY(w->cmdDown(2)->isHidden());
        QVERIFY(control<QPushButton>("cmdFRAMDump")->isHidden());
        QVERIFY(w->cmdOption(3)->isHidden() && w->cmdOption(6)->isHidden() && w->cmdOption(8)->isHidden());
        QVERIFY(!w->cmdOption(0)->isHidden());
        QVERIFY(w->shpStatus(2)->isHidden() && w->lblStatus(3)->isHidden());
        QCOMPARE(w->ModelDataPath(), QDir(tmp->path()).filePath(QStringLiteral("TQ5500_5600_5700.DAT")));
        // Defaults reach the shared tables.
        QCOMPARE(Config.CombustibleGases[3][0].name, QStringLiteral("CO"));
        QCOMPARE(Config.CombustibleGases[4][7].unit, QStringLiteral("VOL%"));
        QCOMPARE(DefaultSettings.GasName(1), QStringLiteral("O2"));
        QCOMPARE(DefaultSettings.GasFullScale(3), 500.0f);
        QCOMPARE(Config.CalSpanOnWait, qint16(90));
    }

    void interMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("onOff");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("buttons");
        QTest::newRow("OFF") << "OFF"
                             << "OFF"
                             << "MODEL:TQ-5000" << true;
        QTest::newRow("on") << "on"
                            << "ON"
                            << "on" << true;
        QTest::newRow("Unsupported MODEL:TQ-4000") << "Unsupported MODEL:TQ-4000"
                                                   << ""
                                                   << "Unsupported MODEL:TQ-4000" << false;
    }
    void interMessage()
    {
        QFETCH(QString, text);
        QVERIFY(openConnected());
        emit w->link()->InterMessage(text);
        QTEST(txtONOFF()->text(), "onOff");
        QTEST(lblMessage()->text(), "message");
        QTEST(cmdON()->isEnabled(), "buttons");
        QTEST(cmdOFF()->isEnabled(), "buttons");
        QVERIFY(log().contains(text));
    }

    // An instrument of another model answering a switch request: the buttons go off.
    void unsupportedModelDisablesButtons()
    {
        QVERIFY(openConnected());
        w->simulator()->setModel("TQ-4000");
        QTest::mouseClick(cmdON(), Qt::LeftButton);
        QTRY_VERIFY(!cmdON()->isEnabled() && !cmdOFF()->isEnabled());
        QCOMPARE(txtONOFF()->text(), QString());
        QVERIFY(lblMessage()->text().startsWith(QStringLiteral("Unsupported MODEL:")));
    }

    // The line goes: back to the waiting display; plugged in again, the link connects again.
    void linkLostAndBack()
    {
        QVERIFY(openConnected());
        w->simulator()->unplug();
        QTRY_COMPARE(w->shpStatus(1)->look(), StatusLamp::Look::Off);
        // Unplugging closes the port: the port lamp says so.
        QTRY_COMPARE(w->shpStatus(0)->look(), StatusLamp::Look::Error);
        QVERIFY(!cmdON()->isEnabled() && !cmdOFF()->isEnabled());
        QCOMPARE(txtONOFF()->text(), QString());
        QCOMPARE(lblMessage()->text(), QString());
        QVERIFY(!w->cmdDown(1)->isEnabled());
        // Reading now fails at once with the no-response texts.
        QVERIFY(!w->ReadInstrument());
        QVERIFY(log().contains(QStringLiteral("TQ-5500/5600/5700 No Response. Check Port,Cable And Power.")));
        QVERIFY(serialLog().contains(
            QStringLiteral("----Instrument Download Failed--- TQ-5500/5600/5700 No response.")));

        w->simulator()->replug();
        QTRY_COMPARE_WITH_TIMEOUT(txtONOFF()->text(), QStringLiteral("ON"), 10000);
        QCOMPARE(w->shpStatus(1)->look(), StatusLamp::Look::Ok);
        QCOMPARE(w->shpStatus(0)->look(), StatusLamp::Look::Ok);
    }

    void irdaError_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("reported");
        QTest::newRow("10060") << 10060 << true;
        QTest::newRow("10048") << 10048 << true;
        QTest::newRow("10061") << 10061 << false;
        QTest::newRow("0") << 0 << false;
    }
    void irdaError()
    {
        QFETCH(int, number);
        QFETCH(bool, reported);
        QVERIFY(openConnected());
        const QString before = log();
        emit w->link()->IrDAError(qint16(number));
        // The lamps as the error leaves them, before the next clock tick shows the line state again.
        const StatusLamp::Look port = w->shpStatus(0)->look();
        const StatusLamp::Look instrument = w->shpStatus(1)->look();
        QCoreApplication::processEvents(); // the box is posted
        if (!reported) {
            QCOMPARE(log(), before);
            QCOMPARE(port, StatusLamp::Look::Ok);
            QCOMPARE(instrument, StatusLamp::Look::Ok);
            QVERIFY(boxes->requests.isEmpty());
            return;
        }
        QVERIFY(log().endsWith(LoadMessage(Msg::PortsErrorRestart) + u'\n'));
        QCOMPARE(port, StatusLamp::Look::Error);
        QCOMPARE(instrument, StatusLamp::Look::Off);
        QTRY_COMPARE(boxes->requests.size(), 1);
        QCOMPARE(boxes->requests.first().title, QStringLiteral("Port Error."));
        QCOMPARE(boxes->requests.first().text, LoadMessage(Msg::PortsErrorRestart));
        QCOMPARE(boxes->requests.first().icon, MessageBoxes::Icon::Critical);
    }

    // Typed keys: upper-cased, refused past the limit or outside the character class; a selection
    // is replaced before the limit is checked. Leaving the field stores it, or restores the model's
    // value when the text (a paste) breaks the rules.
    void identifierFields_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("selectFrom"); // -1: cursor at the end, nothing selected
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        const QString s20(20, u'A');
        const QString s16(16, u'B');
        QTest::newRow("abc") << 1 << "" << -1 << "abc"
                             << "ABC"
                             << "ABC";
        QTest::newRow("21st character") << 0 << s20 << -1 << "c" << s20 << s20;
        QTest::newRow("17th character station") << 1 << s16 << -1 << "x" << s16 << s16;
        QTest::newRow("17th character user") << 2 << s16 << -1 << "1" << s16 << s16;
        QTest::newRow("selection replaced at the limit")
            << 2 << s16 << 15 << "z" << QString(15, u'B') + u'Z' << QString(15, u'B') + u'Z';
        QTest::newRow("_ and .") << 1 << "AB" << -1 << "_."
                                 << "AB"
                                 << "AB";
        QTest::newRow("blank star dash") << 0 << "" << -1 << "a *-9"
                                         << "A *-9"
                                         << "A *-9";
    }
    void identifierFields()
    {
        QFETCH(int, index);
        QFETCH(QString, start);
        QFETCH(int, selectFrom);
        QFETCH(QString, typed);
        QVERIFY(openConnected());
        QLineEdit *field = w->txtOption(index);
        QVERIFY(field->isEnabled());
        field->setText(start);
        if (selectFrom >= 0)
            field->setSelection(selectFrom, int(start.size()) - selectFrom);
        QTest::keyClicks(field, typed);
        QTEST(field->text(), "shown");
        leaveField(field);
        const QString stored = index == 0   ? w->instrument().SerialNo()
                               : index == 1 ? w->instrument().StationID()
                                            : w->instrument().UserID();
        QTEST(stored, "stored");
    }

    void pastedInvalidTextRestored()
    {
        QVERIFY(openConnected());
        w->instrument().setUserID(QStringLiteral("TECH-1"));
        QLineEdit *field = w->txtOption(2);
        field->setText(QStringLiteral("tech_2")); // what a paste puts there
        leaveField(field);
        QCOMPARE(field->text(), QStringLiteral("TECH-1"));
        QCOMPARE(w->instrument().UserID(), QStringLiteral("TECH-1"));
    }

    // The suffix goes to the configuration as typed, checked only when used.
    void suffixStoredOnLeaving()
    {
        QVERIFY(openConnected());
        auto *suffix = control<QLineEdit>("txtSuffix");
        QVERIFY(suffix->isEnabled());
        suffix->setText(QStringLiteral("a/b"));
        leaveField(suffix);
        QCOMPARE(Config.FactoryRecordSuffix, QStringLiteral("a/b"));
    }

    // The pump box sends the pump code; a level chosen with the pump off sends nothing.
    void pumpCodes()
    {
        QVERIFY(openConnected());
        w->showServicePanels(true);
        QStringList sent;
        connect(w->simulator(), &SimInstrument::commandReceived, w, [&sent](const QByteArray &text) {
            if (text.startsWith("BP,W,"))
                sent.append(QString::fromLatin1(text.mid(5)));
        });
        auto *pump = control<QCheckBox>("Check1");
        auto *lo = control<QRadioButton>("Option1(0)");
        auto *hi = control<QRadioButton>("Option1(1)");
        clickBox(hi);
        QCOMPARE(sent, QStringList());
        clickBox(pump);
        QCOMPARE(sent, QStringList{"01"});
        clickBox(lo);
        QCOMPARE(sent, (QStringList{"01", "10"}));
        clickBox(pump);
        QCOMPARE(sent, (QStringList{"01", "10", "00"}));
        QVERIFY(cmdON()->isEnabled());
    }

    // Options grid: headers, labels, "-----", fixed-colour cells, red for pairs in the wrong order
    // and values out of range.
    void optionsGridDisplay()
    {
        QVERIFY(openConnected());
        clsInstrument &m = w->instrument();
        m.setGasName(0, QStringLiteral("CH4"));
        m.setGasUnit(0, QStringLiteral("%LEL"));
        m.setGasFullScale(0, 100);
        m.setGasPoint(0, 0);
        m.setGasEnabled(0, true);
        m.setWarning(0, 60);
        m.setAlarm(0, 50);
        m.setGasName(1, QStringLiteral("O2"));
        m.setGasUnit(1, QStringLiteral("VOL%"));
        m.setGasFullScale(1, 40);
        m.setGasPoint(1, 1);
        m.setAlarmO2(1);
        m.setWarning(1, 18);
        m.setAlarm(1, 19.5f);
        m.setGasName(2, QStringLiteral("H2S"));
        m.setGasFullScale(2, 100);
        m.setGasPoint(2, 1);
        m.setWarning(2, 10);
        m.setAlarm(2, 30);
        m.setStel(2, 150);
        m.setTwa(2, -101);
        w->RefreshDisplay();

        auto *g = control<TqGrid>("vfgOption");
        QCOMPARE(g->cellText(0, 3), LoadMessage(Msg::WarningAndAlarmPoint));
        QCOMPARE(g->cellText(1, 0), QStringLiteral("Gas"));
        QCOMPARE(g->cellText(1, 6), QStringLiteral("Auto Cal."));
        QCOMPARE(g->cellText(2, 0), QStringLiteral("CH4(100%LEL)"));
        QCOMPARE(g->cellText(3, 0), QStringLiteral("O2(40.0VOL%)"));
        QCOMPARE(g->cellChecked(2, 1), TqGrid::CheckState::Checked);
        QCOMPARE(g->cellText(4, 2), QStringLiteral("10.0"));
        QCOMPARE(g->cellText(4, 5), QStringLiteral("-----"));
        const QColor red(255, 0, 0), black(0, 0, 0);
        // Channel 0: warning above alarm.
        QCOMPARE(g->cellForeColor(2, 2), red);
        QCOMPARE(g->cellForeColor(2, 3), red);
        // Oxygen with a falling alarm: warning 18 below alarm 19.5.
        QCOMPARE(g->cellForeColor(3, 2), red);
        QCOMPARE(g->cellForeColor(3, 3), red);
        // H2S: the pair is fine, STEL 150 is beyond the full scale.
        QCOMPARE(g->cellForeColor(4, 2), black);
        QCOMPARE(g->cellForeColor(4, 4), red);
        QCOMPARE(g->cellForeColor(4, 5), black);
        // Cells without input.
        QCOMPARE(g->cellBackColor(2, 4), g->backColorFixed());
        QCOMPARE(g->cellBackColor(3, 5), g->backColorFixed());
        QCOMPARE(g->cellBackColor(6, 2), g->backColorFixed());
        QVERIFY(g->cellBackColor(4, 4) != g->backColorFixed());
        QVERIFY(g->cellBackColor(2, 1) != g->backColorFixed());

        Config.GasLocked[0] = true;
        w->RefreshDisplay();
        QCOMPARE(g->cellBackColor(2, 1), g->backColorFixed());
    }

    // The clocks: the PC's only until settings were read; then the instrument's from the offset,
    // and an offset that is no date is put back to 0.
    void clockTick()
    {
        QVERIFY(openConnected());
        QTRY_VERIFY(!w->lblOption(5)->text().isEmpty());
        QCOMPARE(w->lblOption(6)->text(), QString());

        clsInstrument &m = w->instrument();
        m.setCommFlags(-1);
        m.setSysDateOffset(OleDate(-1.0)); // the instrument runs a day behind
        const QDate yesterday = QDate::currentDate().addDays(-1);
        QTRY_VERIFY(w->lblOption(6)->text().contains(QLocale().toString(yesterday, QLocale::ShortFormat)));

        m.setSysDateOffset(OleDate(std::numeric_limits<double>::quiet_NaN()));
        QTRY_COMPARE(m.SysDateOffset().value(), 0.0);
        QVERIFY(
            w->lblOption(6)->text().contains(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)));
    }

    // "Instruments": the settings arrive in the fields and the grid, the A/D list follows in the
    // log, and the window takes input again.
    void instrumentsReadsEverything()
    {
        QVERIFY(openConnected());
        w->showServicePanels(true);
        QTest::mouseClick(w->cmdDown(1), Qt::LeftButton);
        const clsInstrument &m = w->instrument();
        QVERIFY(m.CommFlags() != 0);
        QCOMPARE(m.ImportFlag(), qint16(0));
        QVERIFY(!m.SerialNo().startsWith(u'-'));
        QCOMPARE(w->txtOption(0)->text(), m.SerialNo());
        QCOMPARE(w->txtOption(1)->text(), m.StationID());
        QCOMPARE(w->lblInst(7)->text(), QStringLiteral("%1").arg(m.RomNumber(), 5, 10, QLatin1Char('0')));
        auto *g = control<TqGrid>("vfgOption");
        QCOMPARE(g->cellText(2, 0), QStringLiteral("CH4(100%LEL)"));
        QCOMPARE(g->cellChecked(2, 1), TqGrid::CheckState::Checked);
        QVERIFY(!findChildWindow("frmUpload"));
        QVERIFY(w->cmdDown(1)->isEnabled() && w->cmdDown(1)->isVisibleTo(w));
        QVERIFY(control<QPushButton>("cmdExit")->isEnabled());
        QVERIFY(cmdON()->isEnabled());

        const QString text = log();
        const qsizetype heading =
            text.indexOf(QStringLiteral("TQ-5000 Analog to Digital Converter Values List"));
        QVERIFY(heading > 0);
        QVERIFY(text.indexOf(QStringLiteral("Instrument Information Download Complete.")) > heading);
        for (int ch = 0; ch < 10; ++ch) {
            const QString line = AdLine(ch, m.AnalogValue(ch));
            const int at = int(text.indexOf(line, heading));
            QVERIFY2(at > 0, qPrintable(line));
            const QColor color = control<QTextEdit>("rtbLog")
                                     ->document()
                                     ->findBlock(at)
                                     .begin()
                                     .fragment()
                                     .charFormat()
                                     .foreground()
                                     .color();
            QCOMPARE(color, AdInRange(ch, m.AnalogValue(ch)) ? QColor(0, 128, 64) : QColor(255, 0, 0));
        }
        QVERIFY(serialLog().contains(QStringLiteral("---Instrument Download Start Sequence---. Date = ")));
        QVERIFY(serialLog().contains(QStringLiteral("---Instrument Download Finished---. Date = ")));
    }

    // A silent instrument: the read fails with its texts and no A/D list.
    void instrumentsAgainstSilence()
    {
        QVERIFY(openConnected());
        w->simulator()->injectFault(SimFault::Silence, {}, -1);
        QTest::mouseClick(w->cmdDown(1), Qt::LeftButton);
        QVERIFY(log().contains(QStringLiteral("TQ-5500/5600/5700 Instrument Information Download Failed.")));
        QVERIFY(!log().contains(QStringLiteral("Analog to Digital")));
        QVERIFY(serialLog().contains(QStringLiteral("---Instrument Download Fail Line---")));
        QVERIFY(serialLog().contains(QStringLiteral("---Instrument Download Failed---. Date = ")));
        QVERIFY(control<QPushButton>("cmdExit")->isEnabled());
    }

    // Each log entry in its colour and followed by a line break; in the demo each of its lines
    // carries the demo's tag.
    void addInfoColours()
    {
        QVERIFY(openConnected());
        w->AddInfo(QStringLiteral("first line"), QColor(255, 0, 0));
        w->AddInfo(QStringLiteral("two\r\nparts"), QColor(0, 128, 64));
        auto *rtb = control<QTextEdit>("rtbLog");
        QVERIFY2(rtb->toPlainText().endsWith(QStringLiteral("[DEMO] first line\n[DEMO] two\n[DEMO] parts\n")),
                 qPrintable(rtb->toPlainText()));
        const QTextBlock last = rtb->document()->lastBlock();
        QVERIFY(last.text().isEmpty());
        const QTextBlock red =
            rtb->document()->findBlock(int(rtb->toPlainText().indexOf(QStringLiteral("first line"))));
        QCOMPARE(red.begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
    }

    // Closing asks "End ?"; No keeps the window, Yes writes the configuration file and closes the
    // port. While an exchange runs (Exit disabled) the close is refused without a question.
    void closing()
    {
        QVERIFY(openConnected());
        const QString configPath = ConfigFile::path();
        boxes->yesNoAnswer = MessageBoxes::Answer::No;
        QVERIFY(!w->close());
        QCOMPARE(boxes->requests.size(), 1);
        QCOMPARE(boxes->requests.first().text, QStringLiteral("End ?"));
        QCOMPARE(boxes->requests.first().title, QStringLiteral("TQ-5000 "));
        QCOMPARE(boxes->requests.first().icon, MessageBoxes::Icon::Question);
        QVERIFY(!QFile::exists(configPath));

        control<QPushButton>("cmdExit")->setEnabled(false);
        QVERIFY(!w->close());
        QCOMPARE(boxes->requests.size(), 1);
        control<QPushButton>("cmdExit")->setEnabled(true);

        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        QTest::mouseClick(control<QPushButton>("cmdExit"), Qt::LeftButton);
        QCOMPARE(boxes->requests.size(), 2);
        QVERIFY(!w->isVisible());
        QVERIFY(QFile::exists(configPath));
        QVERIFY(!w->link()->PortOpen());
        QVERIFY(!w->link()->TimerEnabled());
    }
};

QTEST_MAIN(tst_frmmain)
#include "tst_frmmain.moc"
