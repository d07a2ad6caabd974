// Batch mode in the window and the presence watch under it: a simulated bench (instruments laid on
// one after another) in the demo's in-process instrument and over a socket; every instrument
// switched and listed once, one refusing, one laid on twice, one taken away in the middle, Stop in
// the middle, and a socket closed under a connected window.

#include "SimBench.h"
#include "SimInstrument.h"
#include "SimTcpEndpoint.h"
#include "batch/BatchSession.h"
#include "link/PresenceWatch.h"
#include "support/MainWindowTestBed.h"
#include "ui/dialogs/frmBatch.h"
#include "ui/grid/TqGrid.h"
#include "ui/main/StatusLamp.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QtTest>

class tst_frmbatch : public QObject, public MainWindowTestBed
{
    Q_OBJECT

    std::unique_ptr<SimBench> bench;

    // The window in demo mode with a bench on its simulated instrument.
    frmBatch *openBench(const QList<SimBench::Entry> &entries, const QSet<QByteArray> &refusing = {})
    {
        openMain([&](SimInstrument &sim) {
            bench = std::make_unique<SimBench>(&sim);
            bench->setEntries(entries);
            bench->setRefusing(refusing);
            bench->setPresentMs(TimeSource::interval(8000));
            bench->setGapMs(TimeSource::interval(3000));
            bench->start();
        });
        w->openBatch();
        return w->batchWindow();
    }

    static QStringList column(TqGrid *grid, int col)
    {
        QStringList list;
        for (int r = 1; r < grid->rows(); ++r)
            list << grid->item(r, col)->text();
        return list;
    }

private Q_SLOTS:
    void initTestCase() { setUpProgram(); }
    void init() { setUp(); }
    void cleanup()
    {
        tearDown();
        bench.reset();
    }

    void benchSwitchedAndListedOnce()
    {
        frmBatch *b = openBench(
            {{"TQ-A", 0, 0}, {"TQ-B", 0, 0}, {"TQ-A", 0, 0}, {"TQ-C", 0, 4}, {"TQ-D", 0, 0}}, {"TQ-B"});
        QVERIFY(b);
        b->alarmOff()->setChecked(true);
        b->clockStep()->setChecked(true);
        QVERIFY(b->start());
        QCOMPARE(b->prompt()->text(), QStringLiteral("Lay the next instrument on the converter"));
        QVERIFY(QTest::qWaitFor([&] { return b->session()->results().size() == 4; }, 30000));
        QCOMPARE(column(b->table(), 1), (QStringList{"TQ-A", "TQ-B", "TQ-C", "TQ-D"}));
        QCOMPARE(column(b->table(), 2), (QStringList{"done", "failed", "interrupted", "done"}));
        QVERIFY(b->table()->item(2, 3)->text().contains("refused"));
        b->stop();
        QVERIFY(!b->running());
        // The summary holds the same four rows.
        QFile csv(b->summaryPath());
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = csv.readAll().split('\n');
        QCOMPARE(rows.size(), 6); // header, four rows, the empty piece after the last line end
        QVERIFY(rows.at(1).contains(",TQ-A,TQ-5000,done,done,done,"));
        QVERIFY(rows.at(2).contains(",TQ-B,TQ-5000,failed,failed,not run,"));
        // Taken away: the main window shows no instrument any more.
        QVERIFY(QTest::qWaitFor([&] { return !w->presenceWatch()->present(); }, 10000));
        QVERIFY(txtONOFF()->text().isEmpty());
    }

    // Stop while a step runs: the step finishes, the rest is not run, the batch ends.
    void stopInTheMiddle()
    {
        frmBatch *b = openBench({{"TQ-A", 0, 0}, {"TQ-B", 0, 0}});
        b->alarmOff()->setChecked(true);
        b->clockStep()->setChecked(true);
        QVERIFY(b->start());
        connect(
            b->session(), &BatchSession::stepStarted, b, [b] { b->stop(); }, Qt::SingleShotConnection);
        QVERIFY(QTest::qWaitFor([&] { return !b->running(); }, 20000));
        const QList<BatchResult> &results = b->session()->results();
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().outcome, BatchOutcome::Stopped);
        QCOMPARE(results.first().steps.at(0).outcome, StepOutcome::Done);
        QCOMPARE(results.first().steps.at(1).outcome, StepOutcome::NotRun);
        QVERIFY(b->prompt()->text().startsWith("Batch over: 0 of 1"));
    }

    // Over a socket: the far end closing is no longer "Connected"; the link connects again to
    // whatever answers at the same address.
    void socketClosedUnderWindow()
    {
        SimInstrument sim;
        SimTcpEndpoint endpoint(&sim);
        QVERIFY(endpoint.listen(0));
        AppStartOptions.socketHost = QStringLiteral("127.0.0.1");
        AppStartOptions.socketPort = endpoint.port();
        w = new frmMain;
        w->show();
        QVERIFY2(QTest::qWaitFor([&] { return w->presenceWatch()->present(); }, 10000),
                 qPrintable(control<QLabel>("lblLinkState")->text() + u'\n' + log()));
        const QString serial = w->presenceWatch()->serial();
        QVERIFY(!serial.isEmpty());
        sim.unplug();
        QVERIFY(QTest::qWaitFor([&] { return !w->link()->Connected(); }, 10000));
        QVERIFY(!w->presenceWatch()->present());
        QVERIFY(!control<QLabel>("lblLinkState")->text().startsWith("Connected"));
        QVERIFY(txtONOFF()->text().isEmpty());
        sim.replug();
        QVERIFY(QTest::qWaitFor([&] { return w->presenceWatch()->present(); }, 20000));
        QCOMPARE(w->presenceWatch()->serial(), serial);
        QVERIFY(control<QLabel>("lblLinkState")->text().startsWith("Connected"));
    }
};

QTEST_MAIN(tst_frmbatch)
#include "tst_frmbatch.moc"
