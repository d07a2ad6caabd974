#include "support/MainWindowTestBed.h"
#include "support/TestFiles.h"

#include "SimBench.h"
#include "SimDevice.h"
#include "SimInstrument.h"
#include "SimTcpEndpoint.h"
#include "analysis/SerialLogReader.h"
#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "app/StartOptions.h"
#include "app/TimeSource.h"
#include "app/UsbSerialFinder.h"
#include "config/DefaultSettings.h"
#include "link/PresenceWatch.h"
#include "link/SerialLog.h"
#include "link/uclKdif.h"
#include "model/clsInstrument.h"
#include "ui/dialogs/frmChoosePort.h"
#include "ui/main/StatusLamp.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

// The main window's connection feedback against the in-process simulated instrument: the state
// line of the alarm panel, lamps that follow the line, a late instrument, failed switches, the
// layout and keyboard access.
class tst_frmmain_link : public QObject, MainWindowTestBed
{
    Q_OBJECT

    // The state line; in the demo without its mark, which it must carry there.
    QString stateLine() const
    {
        QString text = control<QLabel>("lblLinkState")->text();
        const QString mark = frmMain::DemoMark + u'\n';
        if (!w->simulator())
            return text;
        return text.startsWith(mark) ? text.mid(mark.size()) : QStringLiteral("(no demo mark) ") + text;
    }
    QColor stateLineColor() const
    {
        return control<QLabel>("lblLinkState")->palette().color(QPalette::WindowText);
    }
    bool shown(const char *button) const { return control<QPushButton>(button)->isVisible(); }

private Q_SLOTS:
    void initTestCase() { setUpProgram(); }

    void init() { setUp(); }

    void cleanup() { tearDown(); }

    // Silent for longer than a round of probes: the state line says so, the link goes on looking,
    // and the window connects by itself once the instrument answers.
    void lateInstrumentConnects()
    {
        openMain([](SimInstrument &sim) { sim.injectFault(SimFault::Silence, "RC", -1); });
        QCOMPARE(stateLine(), QStringLiteral("Waiting for the instrument ..."));
        QTRY_COMPARE_WITH_TIMEOUT(
            stateLine(), QStringLiteral("No response. Check port, cable and power; still looking ..."),
            10000);
        QVERIFY(log().contains(LoadMessage(Msg::NoResponseLinkLost).trimmed()));
        QVERIFY(!cmdON()->isEnabled());
        QVERIFY(!control<QGroupBox>("Frame1")->isEnabled());
        // Nothing to press yet: the focus stays off the fields the small window hides.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QCOMPARE(QApplication::focusWidget(), w.data());
        int probes = 0;
        connect(w->simulator(), &SimInstrument::commandReceived, w,
                [&probes](const QByteArray &text) { probes += text == "RC,R,"; });
        QTRY_VERIFY_WITH_TIMEOUT(probes >= 3, 10000);

        w->simulator()->clearFaults();
        QTRY_COMPARE_WITH_TIMEOUT(txtONOFF()->text(), QStringLiteral("ON"), 10000);
        QTRY_VERIFY(cmdON()->isEnabled());
        QVERIFY(stateLine().startsWith(QStringLiteral("Connected: TQ-5000")));
        QCOMPARE(w->shpStatus(1)->look(), StatusLamp::Look::Ok);
        QVERIFY(control<QGroupBox>("Frame1")->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), cmdON());
    }

    // A switch the instrument refuses, leaves unanswered or answers wrongly: a line in the panel
    // and the log, and the box shows what the instrument holds (read back), or nothing when even
    // that read fails.
    void failedSwitch_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("shown");
        QTest::newRow("refused") << int(SimFault::Nak) << QByteArray("AF,W") << "the instrument refused it"
                                 << "ON";
        QTest::newRow("unanswered") << int(SimFault::Silence) << QByteArray("AF,W")
                                    << "the instrument did not answer"
                                    << "ON";
        QTest::newRow("wrong echo") << int(SimFault::WrongEcho) << QByteArray("AF,W")
                                    << "the instrument did not confirm it"
                                    << "ON";
        QTest::newRow("read back unanswered too")
            << int(SimFault::Silence) << QByteArray("AF,") << "the instrument did not answer"
            << "";
    }
    void failedSwitch()
    {
        QFETCH(int, fault);
        QFETCH(QByteArray, code);
        QFETCH(QString, reason);
        QFETCH(QString, shown);
        QVERIFY(openConnected());
        SimInstrument *sim = w->simulator();
        sim->injectFault(SimFault(fault), code, -1);
        QString lineWhileSwitching;
        connect(sim, &SimInstrument::commandReceived, w, [this, &lineWhileSwitching](const QByteArray &t) {
            if (t.startsWith("AF,W"))
                lineWhileSwitching = stateLine();
        });

        QTest::mouseClick(cmdOFF(), Qt::LeftButton);
        QTRY_VERIFY(cmdOFF()->isEnabled());
        QCOMPARE(lineWhileSwitching, QStringLiteral("Switching the alarm function OFF ..."));
        const QString line = QStringLiteral("Alarm function not switched OFF: %1.").arg(reason);
        QCOMPARE(stateLine(), line);
        QVERIFY(log().contains(line));
        QCOMPARE(txtONOFF()->text(), shown);
        QCOMPARE(sim->device().field("AF"), QByteArray("1"));
        QCOMPARE(w->instrument().AlarmOnOff(), qint16(1));

        // The next switch that goes through clears the line.
        sim->clearFaults();
        QTest::mouseClick(cmdOFF(), Qt::LeftButton);
        QTRY_COMPARE(txtONOFF()->text(), QStringLiteral("OFF"));
        QVERIFY(stateLine().startsWith(QStringLiteral("Connected: TQ-5000")));
    }

    // The demo can never pass for a detector: title, state line (in its own colour), every log line
    // and the serial log say it. A converter plugged in meanwhile is offered and taken without a
    // restart; then nothing says demo any more.
    void demoSaysItselfAndLeavesForConverter()
    {
        QVERIFY(openConnected());
        QCOMPARE(w->windowTitle(), AppTitle() + QStringLiteral(" \u2013 ") + frmMain::DemoMark);
        QVERIFY(stateLine().startsWith(QStringLiteral("Connected: TQ-5000")));
        QCOMPARE(stateLineColor(), frmMain::DemoColor);
        const QStringList lines = log().split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 2);
        for (const QString &line : lines)
            QVERIFY2(line.startsWith(frmMain::DemoLogTag), qPrintable(line));
        SerialLog::flushAll(); // lines held since the last answer
        const QString serialLog = QDir(tmp->path()).filePath(QStringLiteral("SerialLog.log"));
        QVERIFY(readFile(serialLog).contains("DEMO - simulated instrument"));
        const auto stampedLines = [&serialLog] {
            QList<QByteArray> stamped;
            for (const QByteArray &line : readFile(serialLog).split('\n'))
                if (SerialLogReader::timeOf(line) >= 0)
                    stamped << line.mid(9);
            return stamped;
        };
        QVERIFY(stampedLines().size() >= 3);
        for (const QByteArray &line : stampedLines())
            QVERIFY2(line.startsWith(SerialLog::DemoMark), line.constData());
        QVERIFY(!shown("cmdUseConverter") && !shown("cmdStartDemo") && !shown("cmdChoosePort"));

        const QString device = QStringLiteral("/dev/tq-no-such-converter");
        w->offerConverter(device);
        QCOMPARE(stateLine(), QStringLiteral("USB IrDA converter found on %1.").arg(device));
        QVERIFY(log().contains(QStringLiteral("Press \"Use the converter\"")));
        QVERIFY(shown("cmdUseConverter"));
        QTest::mouseClick(control<QPushButton>("cmdUseConverter"), Qt::LeftButton);
        QVERIFY(!w->simulator());
        QCOMPARE(w->windowTitle(), AppTitle());
        QVERIFY(!shown("cmdUseConverter"));
        QTRY_COMPARE(stateLine(), QStringLiteral("Port %1 does not exist.").arg(device));
        QVERIFY(!cmdON()->isEnabled());
        QVERIFY(log().contains(
            QStringLiteral("Demo ended: the instrument is looked for on port %1.").arg(device)));
        QVERIFY(!log().split(u'\n', Qt::SkipEmptyParts).last().startsWith(frmMain::DemoLogTag));
        SerialLog::flushAll();
        QVERIFY(stampedLines().last().startsWith("Demo ended: "));
    }

    // Started without converter and without a port (as from the menu): the window offers a port
    // and the demo instead of command-line advice; the demo starts without a restart.
    void noConverterOffersPortAndDemo()
    {
        if (FindUsbSerialPort().count != 0)
            QSKIP("a USB IrDA converter is plugged in");
        w = new frmMain;
        w->show();
        QCOMPARE(stateLine(),
                 QStringLiteral("No USB IrDA converter found: plug it in, choose a port or start "
                                "the demo."));
        QVERIFY(!log().contains(QStringLiteral("--")));
        QVERIFY(shown("cmdChoosePort") && shown("cmdStartDemo"));
        QCOMPARE(w->windowTitle(), AppTitle());

        QTest::mouseClick(control<QPushButton>("cmdStartDemo"), Qt::LeftButton);
        QVERIFY(w->simulator());
        QTRY_VERIFY_WITH_TIMEOUT(stateLine().startsWith(QStringLiteral("Connected: TQ-5000")), 10000);
        QTRY_COMPARE(txtONOFF()->text(), QStringLiteral("ON"));
        QCOMPARE(w->windowTitle(), AppTitle() + QStringLiteral(" \u2013 ") + frmMain::DemoMark);
        QVERIFY(!shown("cmdChoosePort") && !shown("cmdStartDemo"));
    }

    // The port vanishes: port lamp red, a log line, commands off; it comes back and the window
    // connects again.
    void portVanishesAndReturns()
    {
        QVERIFY(openConnected());
        w->simulator()->unplug();
        QTRY_COMPARE(w->shpStatus(0)->look(), StatusLamp::Look::Error);
        QCOMPARE(w->shpStatus(1)->look(), StatusLamp::Look::Off);
        QVERIFY(log().contains(QStringLiteral(" lost (cable or converter pulled?).")));
        QVERIFY(stateLine().contains(QStringLiteral(" lost: waiting for it to come back")));
        QVERIFY(!cmdON()->isEnabled());
        QVERIFY(!control<QGroupBox>("Frame1")->isEnabled());

        w->simulator()->replug();
        QTRY_VERIFY_WITH_TIMEOUT(stateLine().startsWith(QStringLiteral("Connected: TQ-5000")), 10000);
        QCOMPARE(w->shpStatus(0)->look(), StatusLamp::Look::Ok);
        QVERIFY(log().contains(QStringLiteral(" open: looking for the instrument.")));
    }

    // The state line for a port that does not open and for a model that is not supported.
    void stateLineTexts_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("portLamp");
        QTest::newRow("port missing")
            << "/dev/tq-no-such-port" << QByteArray() << "Port /dev/tq-no-such-port does not exist."
            << int(StatusLamp::Look::Error);
        QTest::newRow("unsupported model")
            << "" << QByteArray("TQ-4000")
            << "Unsupported model TQ-4000: still looking for a supported one ..."
            << int(StatusLamp::Look::Ok);
    }
    void stateLineTexts()
    {
        QFETCH(QString, port);
        QFETCH(QByteArray, model);
        QFETCH(QString, text);
        QFETCH(int, portLamp);
        if (port.isEmpty()) {
            openMain([model](SimInstrument &sim) { sim.setModel(model); });
        } else {
            AppStartOptions.port = port;
            w = new frmMain;
            w->show();
        }
        QTRY_COMPARE_WITH_TIMEOUT(stateLine(), text, 10000);
        QCOMPARE(int(w->shpStatus(0)->look()), portLamp);
        QVERIFY(!cmdON()->isEnabled());
        if (!model.isEmpty()) {
            // Probed round after round, the model is logged once.
            QTest::qWait(TimeSource::interval(100) * 150);
            QCOMPARE(log().count(QStringLiteral("Unsupported MODEL:") + QString::fromLatin1(model)), 1);
        }
    }

    // A pump code the instrument does not take leaves the box as it was, with a log line.
    void pumpNotTaken()
    {
        QVERIFY(openConnected());
        w->showServicePanels(true);
        w->simulator()->injectFault(SimFault::Silence, "BP", -1);
        auto *pump = control<QCheckBox>("Check1");
        QTest::mouseClick(pump, Qt::LeftButton);
        QTRY_VERIFY(cmdON()->isEnabled());
        QVERIFY(!pump->isChecked());
        QVERIFY(log().contains(QStringLiteral("Pump not set: the instrument did not answer.")));
    }

    // Choosing a station fills the Station ID field with it.
    void stationChoiceFillsField()
    {
        QVERIFY(openConnected());
        w->instrument().setStationList(3, QStringLiteral("HARBOUR-3"));
        w->RefreshDisplay();
        auto *list = control<QComboBox>("cmbStation");
        list->setCurrentIndex(3);
        emit list->activated(3);
        QCOMPARE(w->txtOption(1)->text(), QStringLiteral("HARBOUR-3"));
        QCOMPARE(w->instrument().StationID(), QStringLiteral("HARBOUR-3"));
    }

    // The alarm panel keeps its place and size; a larger window gives its room to the panels; Tab
    // starts at ON, the keys reach ON/OFF; the state box is no button look-alike.
    void layoutAndKeyboard()
    {
        QVERIFY(openConnected());
        auto *panel = control<QWidget>("fraAlarmOnOff");
        const QSize alarmSize = panel->size();
        QCOMPARE(w->centralWidget()->size(), alarmSize);
        auto *logPane = control<QTextEdit>("rtbLog");
        w->resize(w->fullLayoutSize()); // enlarged by hand: the service panels show
        QTRY_COMPARE(w->centralWidget()->size(), w->fullLayoutSize() - QSize(0, w->menuBar()->height()));
        QVERIFY(w->servicePanelsShown());
        const QSize logAtFull = logPane->size();
        w->resize(w->fullLayoutSize() + QSize(300, 200));
        QTRY_VERIFY(logPane->width() > logAtFull.width() && logPane->height() > logAtFull.height());
        QCOMPARE(panel->size(), alarmSize);
        QCOMPARE(panel->mapTo(w->centralWidget(), QPoint(0, 0)), QPoint(0, 0));
        QVERIFY(control<QWidget>("fraStatus")->width() > 0);

        QVERIFY(QTest::qWaitForWindowActive(w));
        QCOMPARE(QApplication::focusWidget(), cmdON());
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), cmdON());
        QTest::keyClick(cmdON(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), cmdOFF());
        QCOMPARE(txtONOFF()->focusPolicy(), Qt::NoFocus);
        QVERIFY(!txtONOFF()->hasFrame());

        QTest::keyClick(w, Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(txtONOFF()->text(), QStringLiteral("OFF"));
        QTRY_VERIFY(cmdON()->isEnabled());
        QTest::keyClick(w, Qt::Key_O, Qt::AltModifier);
        QTRY_COMPARE(txtONOFF()->text(), QStringLiteral("ON"));
        QVERIFY(cmdON()->toolTip().contains(QStringLiteral("Alt+O")));
    }
    // The port changed in a connected window, from one instrument on a socket to another: in
    // between the window shows nothing of the first, then the second's serial number and state.
    // The choice is remembered: a later start that names no port opens it.
    void portChangedInWindow()
    {
        SimInstrument first, second;
        first.device().setField("IN", SimBench::serialField("TQ-FIRST"));
        second.device().setField("IN", SimBench::serialField("TQ-SECOND"));
        second.device().setField("AF", "0");
        SimTcpEndpoint atFirst(&first), atSecond(&second);
        QVERIFY(atFirst.listen(0) && atSecond.listen(0));
        AppStartOptions.socketHost = QStringLiteral("127.0.0.1");
        AppStartOptions.socketPort = atFirst.port();
        w = new frmMain;
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(w->presenceWatch()->present() && txtONOFF()->text() == u"ON", 10000);
        QVERIFY(stateLine().contains(u"TQ-FIRST"));

        w->choosePort();
        frmChoosePort *chooser = w->portChooser();
        QVERIFY(chooser && chooser->isVisible());
        auto *ok = chooser->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        const QString second_ = QStringLiteral("127.0.0.1:%1").arg(atSecond.port());
        chooser->findChild<QLineEdit *>("txtPort")->setText(QStringLiteral("127.0.0.1:70000"));
        QVERIFY(!ok->isEnabled());
        chooser->findChild<QLineEdit *>("txtPort")->setText(second_);
        QVERIFY(ok->isEnabled());
        ok->click();

        // In between: nothing of the first instrument, the link lamp not lit.
        QVERIFY(txtONOFF()->text().isEmpty());
        QVERIFY(w->shpStatus(1)->look() != StatusLamp::Look::Ok);
        QVERIFY(!stateLine().contains(u"TQ-FIRST"));
        QTRY_VERIFY_WITH_TIMEOUT(txtONOFF()->text() == u"OFF" && stateLine().contains(u"TQ-SECOND"), 10000);
        QCOMPARE(w->shpStatus(1)->look(), StatusLamp::Look::Ok);
        QTRY_VERIFY(!atFirst.hasClient());
        QCOMPARE(Config.LinkPort, second_);

        // The next start with no port named goes to the remembered one.
        delete w.data();
        AppStartOptions = StartOptions{};
        w = new frmMain;
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(txtONOFF()->text() == u"OFF" && stateLine().contains(u"TQ-SECOND"), 10000);
    }

    // A remembered serial device that is gone is passed over for the converter search, with a word.
    void rememberedPortGone()
    {
        Config.LinkPort = QStringLiteral("/dev/tq-no-such-port");
        w = new frmMain;
        w->show();
        QVERIFY(log().contains(QStringLiteral("Port /dev/tq-no-such-port, chosen last time, is not there")));
        QVERIFY(!w->link()->SerialComm() || w->link()->CommDevice() != Config.LinkPort);
    }

    // The instrument taken away while a command of the window runs: the command ends with that
    // cause (not the link's "did not answer"), and the window shows nothing of it any more.
    void takenAwayMidOperation_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("answeredBefore"); // commands of the operation answered first
        QTest::addColumn<QString>("line");
        QTest::newRow("alarm switch") << false << 0 << "Alarm function not switched OFF: %1.";
        QTest::newRow("read") << true << 5 << "Reading the instrument failed: %1.";
    }
    void takenAwayMidOperation()
    {
        QFETCH(bool, read);
        QFETCH(int, answeredBefore);
        QFETCH(QString, line);
        QVERIFY(openConnected());
        SimInstrument *sim = w->simulator();
        int heard = 0;
        connect(sim, &SimInstrument::commandReceived, w, [sim, &heard, answeredBefore] {
            if (++heard > answeredBefore)
                sim->setAbsent(true);
        });
        if (answeredBefore == 0)
            sim->setAbsent(true);
        QTest::mouseClick(read ? w->cmdDown(1) : cmdOFF(), Qt::LeftButton);
        const QString expected = line.arg(LoadMessage(Msg::InstrumentTakenAway));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(expected), 20000);
        QVERIFY(!log().contains(u"did not answer"));
        QVERIFY(txtONOFF()->text().isEmpty());
        QVERIFY(w->shpStatus(1)->look() != StatusLamp::Look::Ok);

        // Laid on again, it is found again.
        disconnect(sim, &SimInstrument::commandReceived, w, nullptr);
        sim->setAbsent(false);
        QTRY_VERIFY_WITH_TIMEOUT(txtONOFF()->text() == u"ON", 10000);
    }
};

QTEST_MAIN(tst_frmmain_link)
#include "tst_frmmain_link.moc"
