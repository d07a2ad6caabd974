// The Fleet window over an SQLite fleet record filled here: the list, its colours, the search and
// due-within filters, the history timeline and the CSV export; and the main window recording an
// alarm switch, confirmed or not, for the instrument it reads the serial number of.

#include "../support/MainWindowTestBed.h"
#include "fleet/FleetDb.h"
#include "fleet/FleetRecorder.h"
#include "ui/dialogs/frmFleet.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

class tst_frmfleet : public QObject, MainWindowTestBed
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FleetLocation m_location = FleetLocation::sqliteFile(QString());

    static FleetEvent span(const QString &serial, const QString &station, int daysAgo)
    {
        FleetInstrument who;
        who.serial = serial;
        who.model = QStringLiteral("TQ-5500");
        who.station = station;
        who.calibrationIntervalDays = 90;
        FleetEvent e = FleetEvent::create(FleetEventKind::Span, who, FleetOutcome::Pass);
        e.time = e.time.addDays(-daysAgo);
        e.channels = {
            {4, QStringLiteral("CO"), QStringLiteral("ppm"), 100.0, 96.0, 100.0, FleetOutcome::Pass, e.time}};
        return e;
    }

    QString rowOf(const frmFleet &w, const QString &serial, int column) const
    {
        const QAbstractItemModel *m = w.table()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == serial)
                return m->index(r, column).data().toString();
        return {};
    }

private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void initTestCase()
    {
        setUpProgram();
        m_location = FleetLocation::sqliteFile(m_dir.filePath(QStringLiteral("fleet.sqlite")));
        FleetDb db(m_location);
        QVERIFY(db.open());
        QCOMPARE(db.record(span(QStringLiteral("OVER-1"), QStringLiteral("North"), 100)),
                 FleetDb::Stored::Recorded);
        QCOMPARE(db.record(span(QStringLiteral("SOON-2"), QStringLiteral("South"), 80)),
                 FleetDb::Stored::Recorded);
        QCOMPARE(db.record(span(QStringLiteral("FINE-3"), QStringLiteral("North"), 5)),
                 FleetDb::Stored::Recorded);
    }

    void listsColoursAndFilters()
    {
        frmFleet w(m_location);
        QCOMPARE(w.table()->model()->rowCount(), 3);
        QCOMPARE(w.table()->model()->index(0, 0).data().toString(), QStringLiteral("OVER-1")); // by due date
        QCOMPARE(rowOf(w, QStringLiteral("OVER-1"), 7), QStringLiteral("overdue"));
        QCOMPARE(rowOf(w, QStringLiteral("SOON-2"), 7), QStringLiteral("due soon"));
        QCOMPARE(rowOf(w, QStringLiteral("FINE-3"), 7), QStringLiteral("in date"));
        const QAbstractItemModel *m = w.table()->model();
        QSet<QRgb> colours;
        for (int r = 0; r < m->rowCount(); ++r)
            colours << m->index(r, 0).data(Qt::BackgroundRole).value<QBrush>().color().rgb();
        QCOMPARE(colours.size(), 3); // red, amber, none

        w.search()->setText(QStringLiteral("north"));
        QCOMPARE(m->rowCount(), 2);
        w.search()->clear();
        w.onlyDue()->setChecked(true); // within 30 days
        QCOMPARE(m->rowCount(), 2);
        QVERIFY(rowOf(w, QStringLiteral("FINE-3"), 0).isEmpty());

        w.table()->sortByColumn(0, Qt::DescendingOrder);
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("SOON-2"));
    }

    void historyAndExport()
    {
        frmFleet w(m_location);
        const QString history = w.historyText(QStringLiteral("OVER-1"));
        QVERIFY2(history.contains(QStringLiteral("span  Pass")), qPrintable(history));
        QVERIFY(history.contains(QStringLiteral("CH4 CO ppm  as found 96  as left 100  Pass")));

        const QString path = m_dir.filePath(QStringLiteral("list.csv"));
        frmFleet::exportPathHook() = [path](QWidget *, const QString &) { return path; };
        w.exportCsv();
        frmFleet::exportPathHook() = nullptr;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray csv = f.readAll();
        QVERIFY(csv.startsWith("Serial,Model,"));
        QCOMPARE(csv.count("\r\n"), 4);
    }

    void windowRecordsSwitches_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("confirmed") << false;
        QTest::newRow("refused") << true;
    }

    void windowRecordsSwitches()
    {
        QFETCH(bool, refused);
        const FleetLocation location = FleetLocation::sqliteFile(tmp->filePath(QStringLiteral("w.sqlite")));
        FleetRecorder recorder(location, tmp->filePath(QStringLiteral("spool")));
        QVERIFY(openConnected());
        w->setFleetRecorder(&recorder);
        if (refused)
            w->simulator()->injectFault(SimFault::Nak, "AF,W", -1);
        cmdOFF()->click();
        QTRY_VERIFY(cmdON()->isEnabled());
        recorder.sync();
        FleetDb db(location);
        QVERIFY(db.open());
        const QList<FleetEvent> events = db.history(QStringLiteral("TQ5K-24A-000123"));
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0).kind, FleetEventKind::Connection);
        QCOMPARE(events.at(1).kind, FleetEventKind::AlarmSwitch);
        QCOMPARE(events.at(1).detail, QStringLiteral("ON -> OFF"));
        QCOMPARE(events.at(1).outcome, refused ? FleetOutcome::Unconfirmed : FleetOutcome::Confirmed);
        delete w.data(); // before the recorder goes
    }
};

QTEST_MAIN(tst_frmfleet)
#include "tst_frmfleet.moc"
