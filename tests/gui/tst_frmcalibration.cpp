// The calibration window against the in-process simulated instrument: the grid and its "Auto Cal."
// rule, live readings (missing ones blank, gaps in the plot), zero and span with their results and
// record rows, the nitrogen calibration and every way out of it, and the pump around the window.

#include "link/SimRig.h"
#include "support/MainWindowTestBed.h"

#include "app/AppGlobals.h"
#include "app/CalibrationRecord.h"
#include "app/Messages.h"
#include "app/TimeSource.h"
#include "config/DefaultSettings.h"
#include "link/LinkGlobals.h"
#include "protocol/FieldCodec.h"
#include "ui/dialogs/LiveReadingPlot.h"
#include "ui/dialogs/frmCalibration.h"
#include "ui/grid/TqGrid.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

namespace {

// The link, its simulator and the window's host: the readings the main window would store and its
// message log.
struct CalRig
{
    SimRig sim;
    std::array<float, 5> readings{};
    QStringList log;
    bool readingsArrived = false;
    QList<CalibrationResults> recorded; // what went to the fleet record
    std::unique_ptr<frmCalibration> dialog;

    CalRig()
    {
        QObject::connect(&sim.link, &uclKdif::Densty, [this](float a, float b, float c, float d, float e) {
            readings = {a, b, c, d, e};
            readingsArrived = true;
        });
    }

    // Connected and read, as the main window is before "Calibration" can be pressed.
    bool ready()
    {
        if (!sim.connect() || !sim.link.GetInstrument(&sim.model))
            return false;
        sim.model.setCommFlags(-1);
        sim.commands.clear();
        return true;
    }

    frmCalibration &open()
    {
        frmCalibration::Host host;
        host.link = &sim.link;
        host.settings = &sim.model;
        host.readings = &readings;
        host.addInfo = [this](const QString &text, const QColor &) { log << text; };
        host.clearReadingsArrived = [this] { readingsArrived = false; };
        host.technician = QStringLiteral("A. Tech");
        host.recordCalibration = [this](const CalibrationResults &run, const FleetInstrument &who) {
            if (who.identified())
                recorded << run;
        };
        host.certificate = [](const QString &, QString *) {
            return std::optional<CalibrationCertificate::Data>();
        };
        dialog = std::make_unique<frmCalibration>(host);
        QObject::connect(&sim.link, &uclKdif::Densty, dialog.get(), [this] { dialog->Refresh_InstMoment(); });
        dialog->show();
        return *dialog;
    }

    // The first activation has read the gas data and the poll has brought a reading.
    bool live()
    {
        return QTest::qWaitFor([this] { return sim.link.RunDensty() && readingsArrived; }, 5000);
    }

    QStringList commandsLike(const QString &start) const
    {
        QStringList found;
        for (const QString &c : sim.commands)
            if (c.startsWith(start))
                found << c;
        return found;
    }
};

// Types `text` into the "Auto Cal." cell of `channel` and commits it.
bool typeConcentration(frmCalibration &w, int channel, const QString &text)
{
    TqGrid *g = w.vfgCal();
    g->selectCell(channel + 1, 2);
    g->editCurrentCell();
    if (!g->isEditing())
        return false;
    g->setEditText(text);
    g->finishEditing();
    return true;
}

} // namespace

class tst_frmcalibration : public QObject, MainWindowTestBed
{
    Q_OBJECT

    QStringList boxTexts() const
    {
        QStringList t;
        for (const auto &r : boxes->requests)
            t << r.text;
        return t;
    }

    QList<CalibrationRecord::Row> record(const CalRig &rig) const
    {
        QList<CalibrationRecord::Row> rows;
        CalibrationRecord::read(CalibrationRecord::filePath(tmp->path(), rig.sim.model.SerialNo()), rows);
        return rows;
    }

private Q_SLOTS:
    void initTestCase() { setUpProgram(); }

    void init()
    {
        setUp();
        InstrumentModel.clear();
    }

    void cleanup() { tearDown(); }

    // The grid after the first activation: the instrument's gases, a channel without sensor grey,
    // unticked and not editable, live readings in column 3.
    void gridAndLiveReadings()
    {
        CalRig rig;
        rig.sim.sim.device().setNoSensor(3);
        QVERIFY(rig.ready());
        frmCalibration &w = rig.open();
        QVERIFY(rig.live());
        TqGrid *g = w.vfgCal();
        QCOMPARE(g->cellText(0, 3), QStringLiteral("Current Reading"));
        QVERIFY(g->cellText(2, 0).startsWith(QStringLiteral("O2(")));
        QCOMPARE(g->cellChecked(2, 1), TqGrid::CheckState::Checked);
        QCOMPARE(g->cellChecked(4, 1), TqGrid::CheckState::Unchecked);
        QCOMPARE(g->cellBackColor(4, 1), QColor(192, 192, 192));
        QCOMPARE(g->cellText(4, 2), QStringLiteral("-----"));
        QVERIFY(QTest::qWaitFor([g] { return g->cellText(2, 3).toDouble() > 20.0; }, 3000));
        QCOMPARE(g->cellText(4, 3), QStringLiteral("-----"));
        QVERIFY(!typeConcentration(w, 3, QStringLiteral("50")));
        QVERIFY(!w.plot()->points(1).isEmpty());
        QVERIFY(!w.plot()->channelVisible(3));
    }

    // A refused ("DN" answered NAK) and an unanswered reading are blank, never a number, and leave
    // a gap in the plot; the next good reading starts a new piece of line.
    void missingReadings_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("NAK") << int(SimFault::Nak);
        QTest::newRow("no answer") << int(SimFault::Silence);
    }

    void missingReadings()
    {
        QFETCH(int, fault);
        CalRig rig;
        QVERIFY(rig.ready());
        frmCalibration &w = rig.open();
        QVERIFY(rig.live());
        QVERIFY(QTest::qWaitFor([&] { return w.vfgCal()->cellText(2, 3).toDouble() > 20.0; }, 3000));
        rig.sim.sim.injectFault(SimFault(fault), "DN", -1);
        QVERIFY(QTest::qWaitFor([&] { return w.vfgCal()->cellText(2, 3).isEmpty(); }, 5000));
        QCOMPARE(rig.readings[1], FieldCodec::NoValue);
        rig.sim.sim.clearFaults();
        QVERIFY(QTest::qWaitFor([&] { return w.vfgCal()->cellText(2, 3).toDouble() > 20.0; }, 5000));
        QCOMPARE(w.plot()->segmentCount(1), 2);
        for (const QPointF &p : w.plot()->points(1))
            QVERIFY(p.y() > 20.0);
    }

    // "Auto Cal.": from 0 to full scale, reaching the warning level (at or below it for oxygen),
    // snapped to the resolution; "-----" clears the value; anything else is refused.
    void autoCalValidation_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // empty: refused, the cell keeps its value
        // The simulator's gases: CH4 %LEL (0-100, step 1, warning 10), O2 (0-25, 0.1, 19.5),
        // H2S (0-30, 0.1, 5), CO (0-500, 1, 25).
        QTest::newRow("CH4 50") << 0 << "50"
                                << "50";
        QTest::newRow("CH4 49.6 snapped") << 0 << "49.6"
                                          << "50";
        QTest::newRow("CH4 above full scale") << 0 << "150"
                                              << "";
        QTest::newRow("CH4 negative") << 0 << "-5"
                                      << "";
        QTest::newRow("CH4 below warning") << 0 << "5"
                                           << "";
        QTest::newRow("CH4 text") << 0 << "abc"
                                  << "";
        QTest::newRow("CH4 dashes clear") << 0 << "-----"
                                          << "-----";
        QTest::newRow("O2 12 below warning") << 1 << "12"
                                             << "12.0";
        QTest::newRow("O2 20.9 above warning") << 1 << "20.9"
                                               << "";
        QTest::newRow("H2S 10.34 to the resolution") << 2 << "10.34"
                                                     << "10.3";
        QTest::newRow("H2S above full scale") << 2 << "35"
                                              << "";
        QTest::newRow("CO 100") << 3 << "100"
                                << "100";
    }

    void autoCalValidation()
    {
        QFETCH(int, channel);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        CalRig rig;
        QVERIFY(rig.ready());
        frmCalibration &w = rig.open();
        QVERIFY(rig.live());
        const QString before = w.vfgCal()->cellText(channel + 1, 2);
        const float stored = w.calibrationModel().AutoCalib(channel);
        QVERIFY(typeConcentration(w, channel, typed));
        if (shown.isEmpty()) {
            QCOMPARE(w.vfgCal()->cellText(channel + 1, 2), before);
            QCOMPARE(w.calibrationModel().AutoCalib(channel), stored);
        } else {
            QCOMPARE(w.vfgCal()->cellText(channel + 1, 2), shown);
            QCOMPARE(w.calibrationModel().AutoCalib(channel),
                     shown == u"-----" ? FieldCodec::NoValue : shown.toFloat());
        }
    }

    // Zero against the simulator: every enabled channel, the result box, the history re-read and
    // one record row per channel with the instrument's readings before and after.
    void zeroCalibration()
    {
        CalRig rig;
        rig.sim.sim.device().setNoSensor(2);
        QVERIFY(rig.ready());
        frmCalibration &w = rig.open();
        QVERIFY(rig.live());
        w.cmdCal(0)->click();
        QVERIFY(rig.commandsLike(QStringLiteral("SZ,W,")) == QStringList{QStringLiteral("SZ,W,11111")});
        QVERIFY(!rig.commandsLike(QStringLiteral("SO,R")).isEmpty());
        QVERIFY(w.resultFlag());
        QCOMPARE(boxes->requests.last().title, LoadMessage(Msg::Adjustment));
        QVERIFY(boxes->requests.last().text.contains(QStringLiteral("CH4  Adjustment Complete.")));
        QVERIFY(rig.sim.link.RunDensty());
        const QList<CalibrationRecord::Row> rows = record(rig);
        QCOMPARE(rows.size(), 4); // channel 3 has no sensor
        QCOMPARE(rows.at(0).calibration, QStringLiteral("Zero"));
        QVERIFY(rows.at(0).passed);
        QVERIFY(!rows.at(0).readingAfter.isEmpty());
        QVERIFY(w.cmdCertificate()->isEnabled());
    }

    // Span of the ticked channels with their concentrations; a channel the instrument refuses
    // shows "Failed" with its reading and is recorded as failed.
    void spanCalibration()
    {
        CalRig rig;
        QVERIFY(rig.ready());
        frmCalibration &w = rig.open();
        QVERIFY(rig.live());
        QVERIFY(typeConcentration(w, 3, QStringLiteral("100")));
        w.vfgCal()->setCellChecked(2, 1, TqGrid::CheckState::Unchecked); // O2 not
        w.vfgCal()->setCellChecked(3, 1, TqGrid::CheckState::Unchecked); // H2S not
        rig.sim.sim.device().setNoSensor(4); // channel 5 goes away: the instrument refuses it
        w.cmdCal(1)->click();
        const QStringList span = rig.commandsLike(QStringLiteral("S2,W,"));
        QVERIFY2(span.size() == 1, qPrintable(boxTexts().join(u'|')));
        QVERIFY2(span.first().startsWith(QStringLiteral("S2,W,10011,")), qPrintable(span.first()));
        QVERIFY(span.first().contains(QStringLiteral(",  100,")));
        QVERIFY(boxes->requests.last().text.contains(QStringLiteral(") Failed")));
        const QList<CalibrationRecord::Row> rows = record(rig);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(1).concentration, QStringLiteral("100"));
        QVERIFY(rows.at(1).passed);
        QVERIFY(!rows.at(2).passed);
        QVERIFY(rows.at(2).readingAfter.isEmpty());
    }

    // No answer to the calibration: the main window's log gets the failure, no channel is shown as
    // passed, the fleet record says "Not answered" (never Fail), the CSV gets no row, and the live
    // readings run again.
    void calibrationUnanswered_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("zero") << 0 << QByteArray("SZ");
        QTest::newRow("span") << 1 << QByteArray("S2");
    }

    void calibrationUnanswered()
    {
        QFETCH(int, button);
        QFETCH(QByteArray, code);
        CalRig rig;
        QVERIFY(rig.ready());
        frmCalibration &w = rig.open();
        QVERIFY(rig.live());
        rig.sim.sim.injectFault(SimFault::Silence, code, -1);
        w.cmdCal(button)->click();
        QVERIFY(rig.log.contains(LoadMessage(Msg::CalibrationFail) +
                                 QStringLiteral(" the instrument did not answer \"") +
                                 QString::fromLatin1(code) + QStringLiteral(",W\"")));
        QVERIFY(!w.resultFlag());
        QVERIFY(!w.resultText().contains(LoadMessage(Msg::AdjustmentComplete)));
        QVERIFY(record(rig).isEmpty());
        QCOMPARE(rig.recorded.size(), 1);
        const CalibrationResults &run = rig.recorded.first();
        for (int ch = 0; ch < 5; ++ch)
            if (run.calibrated[std::size_t(ch)])
                QCOMPARE(run.outcome[std::size_t(ch)], CalibrationOutcome::NotAnswered);
        QVERIFY(rig.sim.link.RunDensty());
        // The poll goes on after the failed exchange: readings arrive again.
        rig.readingsArrived = false;
        QVERIFY(QTest::qWaitFor([&] { return rig.readingsArrived && rig.readings[1] > 20.0f; }, 5000));
    }

    // Only the answer was garbled: the instrument did calibrate. The zero's status query tells so,
    // the span is never sent twice, and both are recorded as the passes they were, with the
    // history's readings.
    void answerGarbled_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("zero") << 0 << QByteArray("SZ,W");
        QTest::newRow("span") << 1 << QByteArray("S2,W");
    }

    void answerGarbled()
    {
        QFETCH(int, button);
        QFETCH(QByteArray, code);
        CalRig rig;
        QVERIFY(rig.ready());
        frmCalibration &w = rig.open();
        QVERIFY(rig.live());
        QVERIFY(typeConcentration(w, 3, QStringLiteral("100")));
        rig.sim.sim.injectFault(SimFault::BadChecksum, code, -1);
        w.cmdCal(button)->click();
        QCOMPARE(rig.commandsLike(QString::fromLatin1(code)).size(), 1);
        QCOMPARE(rig.recorded.size(), 1);
        const CalibrationResults &run = rig.recorded.first();
        for (int ch = 0; ch < 5; ++ch) {
            if (!run.calibrated[std::size_t(ch)])
                continue;
            QCOMPARE(run.outcome[std::size_t(ch)], CalibrationOutcome::Pass);
            QVERIFY(run.asLeft[std::size_t(ch)].has_value());
        }
        const QList<CalibrationRecord::Row> rows = record(rig);
        QVERIFY(!rows.isEmpty());
        for (const CalibrationRecord::Row &r : rows)
            QVERIFY(r.passed);
    }

    // The zero calibration's wait for the instrument can be cancelled from the upload window.
    void zeroCancelled()
    {
        CalRig rig;
        QVERIFY(rig.ready());
        frmCalibration &w = rig.open();
        QVERIFY(rig.live());
        rig.sim.sim.device().setBusyPolls(1000);
        QTimer canceller;
        connect(&canceller, &QTimer::timeout, [&canceller] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *cancel = top->findChild<QPushButton *>(QStringLiteral("cmdUpload"));
                if (cancel && cancel->isEnabled()) {
                    cancel->click();
                    canceller.stop();
                }
            }
        });
        canceller.start(10);
        w.cmdCal(0)->click();
        QVERIFY(!canceller.isActive());
        QVERIFY(!w.resultFlag());
        QVERIFY(rig.log.contains(LoadMessage(Msg::CalibrationFail) + QStringLiteral(" cancelled")));
        QCOMPARE(rig.recorded.size(), 1);
        QCOMPARE(rig.recorded.first().outcome[0], CalibrationOutcome::Cancelled);
        QVERIFY(record(rig).isEmpty()); // no "Fail" rows for a run that was cancelled
        QVERIFY(rig.sim.link.RunDensty());
    }

    void spanWithoutSelection()
    {
        CalRig rig;
        QVERIFY(rig.ready());
        frmCalibration &w = rig.open();
        QVERIFY(rig.live());
        for (int row = 1; row <= 5; ++row)
            w.vfgCal()->setCellChecked(row, 1, TqGrid::CheckState::Unchecked);
        w.cmdCal(1)->click();
        QCOMPARE(boxTexts(), QStringList{LoadMessage(Msg::NoSensorsSelected)});
        QVERIFY(rig.commandsLike(QStringLiteral("S2")).isEmpty());
    }

    // Set range, N2 Cal with the oxygen reading, N2 Cal END: the saved HC mode goes back and the
    // data write ends it.
    void nitrogenCalibration()
    {
        CalRig rig;
        rig.sim.sim.device().setField("LP", "1");
        QVERIFY(rig.ready());
        frmCalibration &w = rig.open();
        QVERIFY(rig.live());
        w.cmdCal(2)->click();
        QCOMPARE(w.cmdCal(2)->text(), LoadMessage(Msg::N2Cal));
        QCOMPARE(w.cmdCal(3)->text(), LoadMessage(Msg::N2CalEND));
        QCOMPARE(rig.commandsLike(QStringLiteral("LP,W,")), QStringList{QStringLiteral("LP,W,2")});
        w.cmdCal(2)->click();
        const QStringList sn = rig.commandsLike(QStringLiteral("SN,W,"));
        QCOMPARE(sn.size(), 1);
        QVERIFY2(sn.first().startsWith(QStringLiteral("SN,W, 20.")), qPrintable(sn.first()));
        QVERIFY(boxTexts().last().contains(LoadMessage(Msg::AdjustmentComplete)));
        w.cmdCal(3)->click();
        QCOMPARE(rig.commandsLike(QStringLiteral("LP,W,")),
                 (QStringList{QStringLiteral("LP,W,2"), QStringLiteral("LP,W,1")}));
        QCOMPARE(rig.commandsLike(QStringLiteral("DW,W,")).size(), 1);
        QCOMPARE(rig.sim.model.HcMode(), qint16(1));
        QCOMPARE(w.cmdCal(2)->text(), LoadMessage(Msg::SetRange));
        QVERIFY(w.isVisible());
    }

    // Leaving in the middle of the nitrogen calibration (close box, Escape) writes the saved HC
    // mode back before the window goes.
    void nitrogenLeftInTheMiddle_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("close box") << false;
        QTest::newRow("Escape") << true;
    }

    void nitrogenLeftInTheMiddle()
    {
        QFETCH(bool, escape);
        CalRig rig;
        QVERIFY(rig.ready());
        frmCalibration &w = rig.open();
        QVERIFY(rig.live());
        w.cmdCal(2)->click();
        QVERIFY(w.n2RangeSet());
        if (escape)
            w.reject();
        else
            w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(rig.commandsLike(QStringLiteral("LP,W,")),
                 (QStringList{QStringLiteral("LP,W,2"), QStringLiteral("LP,W,0")}));
        QCOMPARE(rig.commandsLike(QStringLiteral("DW,W,")).size(), 1);
        QCOMPARE(rig.sim.model.HcMode(), qint16(0));
        QVERIFY(!rig.sim.link.RunDensty());
    }

    void nitrogenWithChannel5Disabled()
    {
        CalRig rig;
        rig.sim.sim.device().setNoSensor(4);
        QVERIFY(rig.ready());
        frmCalibration &w = rig.open();
        QVERIFY(rig.live());
        w.cmdCal(2)->click();
        QCOMPARE(boxTexts(), QStringList{LoadMessage(Msg::TEIsDisabled)});
        QVERIFY(rig.commandsLike(QStringLiteral("LP")).isEmpty());
    }

    // The "Calibration" button: pump on before the window, off after it, even when the window is
    // closed before it finished opening.
    void pumpAroundTheWindow()
    {
        openMain();
        QVERIFY(QTest::qWaitFor([&] { return w->link()->Connected(); }, 10000));
        QVERIFY(w->ReadInstrument());
        QStringList commands;
        connect(w->simulator(), &SimInstrument::commandReceived,
                [&commands](const QByteArray &text) { commands << QString::fromLatin1(text); });
        QPushButton *calibration = w->cmdOption(2);
        QVERIFY(calibration->isEnabled());
        // Closed as soon as it shows, before its first activation has run.
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&closer] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<frmCalibration *>(top);
                if (dialog && dialog->isVisible()) {
                    dialog->reject();
                    closer.stop();
                }
            }
        });
        closer.start(0);
        calibration->click();
        QVERIFY(!commands.isEmpty());
        QCOMPARE(commands.first(), QStringLiteral("BP,W,10"));
        QCOMPARE(commands.last(), QStringLiteral("BP,W,00"));
        QVERIFY(!w->link()->RunDensty());
    }
};

QTEST_MAIN(tst_frmcalibration)
#include "tst_frmcalibration.moc"
