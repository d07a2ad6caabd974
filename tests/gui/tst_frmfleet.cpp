// The Fleet window over an SQLite fleet record filled here: the list, its colours, the search and
// due-within filters, the history timeline, the CSV export, two settings snapshots side by side
// (agreeing with "tq5000ctl fleet diff"); and the main window recording an
// alarm switch, confirmed or not, for the instrument it reads the serial number of, and an Update's
// write with the settings the instrument confirmed.

#include "../support/MainWindowTestBed.h"
#include "e2e/CtlProcess.h"
#include "fleet/FleetDb.h"
#include "fleet/FleetRecorder.h"
#include "ui/dialogs/FleetCompareModel.h"
#include "ui/dialogs/FleetDriftChart.h"
#include "ui/dialogs/frmFleet.h"
#include "ui/dialogs/frmFleetCompare.h"
#include "ui/grid/TqGrid.h"

#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Test class whose per-test state (the main window `w`, its temporary dir `tmp`, the message
// boxes) comes from MainWindowTestBed through setUp and tearDown. The two SQLite files built in
// initTestCase live in m_dir for the whole run and are shared by every test. The tests only read
// them, so their order does not matter.
class tst_frmfleet : public QObject, MainWindowTestBed
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Replaced in initTestCase by fleet.sqlite, which holds the spans of OVER-1, SOON-2 and FINE-3
    // and FINE-3's alarm switch. The list, filter, history, export, certificate and drift tests
    // all open this record.
    FleetLocation m_location = FleetLocation::sqliteFile(QString());
    // Replaced in initTestCase by snapshots.sqlite in the same temporary dir. The compare tests
    // and the snapshot-side list tests open it.
    FleetLocation m_snapshots = FleetLocation::sqliteFile(QString()); // SNAP-1, ONE-1, NONE-2

    // Builds a passing span for a TQ-5500 with a 90-day calibration interval, backdated by
    // daysAgo. With 90 days, OVER-1 at 100 days ago is 10 days past due, SOON-2 at 80 days is due
    // in 10, and FINE-3 at 5 days is due in 85. Those three are the overdue, due-soon and in-date
    // cases the list test expects.
    static FleetEvent span(const QString &serial, const QString &station, int daysAgo)
    {
        FleetInstrument who;
        who.serial = serial;
        who.model = QStringLiteral("TQ-5500");
        who.station = station;
        who.calibrationIntervalDays = 90;
        FleetEvent e = FleetEvent::create(FleetEventKind::Span, who, FleetOutcome::Pass);
        // The channel below is given e.time after this shift, so its date is the backdated one
        // that historyText prints after "at".
        e.time = e.time.addDays(-daysAgo);
        // Channel 4, CO in ppm: span gas 100, as found 96, as left 100. The drift test reads 96 /
        // 100 as a 96 percent point, and the history line prints "as found 96  as left 100".
        e.channels = {
            {4, QStringLiteral("CO"), QStringLiteral("ppm"), 100.0, 96.0, 100.0, FleetOutcome::Pass, e.time}};
        return e;
    }

    // Three full reads of SNAP-1, a minute apart; the last two differ in a station name, a level of
    // channel 3, the gas of channel 4, a date the first lacked, a level in its seventh digit and a
    // setting the older one did not record.
    static QList<FleetEvent> snapshots()
    {
        FleetInstrument who;
        who.serial = QStringLiteral("SNAP-1");
        who.model = QStringLiteral("TQ-5500");
        // The first two reads differ only in GasEnabled[5] (false, then true). So that setting
        // changes when snapshot 1 is compared with 2 or 3, but not between 2 and 3.
        const QStringList json = {
            QStringLiteral(R"({"StationID":"East","GasName":["CH4","O2","CO","H2S","CO2"],)"
                           R"("GasUnit":["%LEL","vol%","ppm","ppm","ppm"],"Warning":[10,18,25,5,5000],)"
                           R"("Alarm":[20,0.1234567,50,10,10000],"CalibDate":[null,null,null,null,null],)"
                           R"("GasEnabled":[true,true,true,true,false]})"),
            QStringLiteral(R"({"StationID":"North","GasName":["CH4","O2","CO","H2S","CO2"],)"
                           R"("GasUnit":["%LEL","vol%","ppm","ppm","ppm"],"Warning":[10,18,25,5,5000],)"
                           R"("Alarm":[20,0.1234567,50,10,10000],"CalibDate":[null,null,null,null,null],)"
                           R"("GasEnabled":[true,true,true,true,true]})"),
            QStringLiteral(R"({"StationID":"South","GasName":["CH4","O2","CO","SO2","CO2"],)"
                           R"("GasUnit":["%LEL","vol%","ppm","ppm","ppm"],"Warning":[10,18,30,5,5000],)"
                           R"("Alarm":[20,0.1234568,50,10,10000],)"
                           R"("CalibDate":["2026-03-02T14:05:11",null,null,null,null],)"
                           R"("GasEnabled":[true,true,true,true,true],"LcBuzzer":1})")};
        QList<FleetEvent> reads;
        for (qsizetype i = 0; i < json.size(); ++i) {
            FleetEvent e = FleetEvent::create(FleetEventKind::FullRead, who, FleetOutcome::Pass);
            // Offsets of -600, -540 and -480 seconds for i = 0, 1, 2. All three reads are in the
            // past, a minute apart, oldest first, so the third JSON is the newest snapshot.
            e.time = e.time.addSecs(60 * (i - 10));
            // "Tech 1" to "Tech 3" and BENCH-7 end up in the compare window's column headers;
            // snapshot 2's header ends with ", Tech 2, BENCH-7".
            e.technician = QStringLiteral("Tech %1").arg(i + 1);
            e.bench = QStringLiteral("BENCH-7");
            e.settings = json.at(i);
            reads.append(e);
        }
        return reads;
    }

    // The changed rows a compare window shows: key -> "A | B".
    static QMap<QString, QString> shownChanges(const frmFleetCompare &c)
    {
        QMap<QString, QString> out;
        const FleetCompareModel *m = c.model();
        for (int r = 0; r < m->rowCount(); ++r) {
            // Rows not flagged with ChangedRole are skipped, so the result is the same whether or
            // not "Only changes" hides them. Values are the display text of the two value columns,
            // joined with " | " in the same shape the fleet-diff JSON is folded into.
            if (!m->index(r, 0).data(FleetCompareModel::ChangedRole).toBool())
                continue;
            const FleetSnapshotDiff::Row &row = m->rowAt(r);
            out.insert(row.key, m->index(r, FleetCompareModel::ValueA).data().toString() +
                                    QStringLiteral(" | ") +
                                    m->index(r, FleetCompareModel::ValueB).data().toString());
        }
        return out;
    }

    // Scans the view's model, which is already searched, filtered and sorted. It returns the text
    // in `column` of the first row whose column 0 equals `serial`. It returns an empty string when
    // the serial is not shown, and the due-filter check relies on that.
    QString rowOf(const frmFleet &w, const QString &serial, int column) const
    {
        const QAbstractItemModel *m = w.table()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == serial)
                return m->index(r, column).data().toString();
        return {};
    }

private Q_SLOTS:
    // Each test gets a fresh test bed, while the fleet files from initTestCase persist across
    // tests.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void initTestCase()
    {
        setUpProgram();
        // The empty placeholder location is swapped for a real file before anything is recorded.
        // Every record below must come back Recorded, or the fixture is not what the tests assume.
        m_location = FleetLocation::sqliteFile(m_dir.filePath(QStringLiteral("fleet.sqlite")));
        FleetDb db(m_location);
        QVERIFY(db.open());
        QCOMPARE(db.record(span(QStringLiteral("OVER-1"), QStringLiteral("North"), 100)),
                 FleetDb::Stored::Recorded);
        QCOMPARE(db.record(span(QStringLiteral("SOON-2"), QStringLiteral("South"), 80)),
                 FleetDb::Stored::Recorded);
        QCOMPARE(db.record(span(QStringLiteral("FINE-3"), QStringLiteral("North"), 5)),
                 FleetDb::Stored::Recorded);
        // The switch takes its instrument from a span built for FINE-3, so it carries the same
        // serial, model and station. The list's column 8 then shows "OFF" for FINE-3 and nothing
        // for OVER-1, which has no switch.
        FleetEvent off = FleetEvent::create(
            FleetEventKind::AlarmSwitch,
            span(QStringLiteral("FINE-3"), QStringLiteral("North"), 0).instrument, FleetOutcome::Confirmed);
        off.detail = QStringLiteral("ON -> OFF");
        QCOMPARE(db.record(off), FleetDb::Stored::Recorded);

        m_snapshots = FleetLocation::sqliteFile(m_dir.filePath(QStringLiteral("snapshots.sqlite")));
        FleetDb snap(m_snapshots);
        QVERIFY(snap.open());
        // SNAP-1 gets three snapshots. ONE-1 gets a copy of the first read under its own serial,
        // so it has exactly one. NONE-2 gets only a span, so it has no settings snapshot at all.
        for (const FleetEvent &read : snapshots())
            QCOMPARE(snap.record(read), FleetDb::Stored::Recorded);
        FleetEvent one = snapshots().first();
        one.instrument.serial = QStringLiteral("ONE-1");
        QCOMPARE(snap.record(one), FleetDb::Stored::Recorded);
        QCOMPARE(snap.record(span(QStringLiteral("NONE-2"), QStringLiteral("North"), 5)),
                 FleetDb::Stored::Recorded);
    }

    void listsColoursAndFilters()
    {
        frmFleet w(m_location);
        // Three instruments. OVER-1 comes first because the default order is by due date, earliest
        // first, and OVER-1 was due 10 days ago.
        QCOMPARE(w.table()->model()->rowCount(), 3);
        QCOMPARE(w.table()->model()->index(0, 0).data().toString(), QStringLiteral("OVER-1")); // by due date
        QCOMPARE(rowOf(w, QStringLiteral("OVER-1"), 7), QStringLiteral("overdue"));
        QCOMPARE(rowOf(w, QStringLiteral("SOON-2"), 7), QStringLiteral("due soon"));
        QCOMPARE(rowOf(w, QStringLiteral("FINE-3"), 7), QStringLiteral("in date"));
        const QAbstractItemModel *m = w.table()->model();
        // The background brush of each row's first cell is collected as RGB. Three distinct values
        // show the three states are told apart.
        QSet<QRgb> colours;
        for (int r = 0; r < m->rowCount(); ++r)
            colours << m->index(r, 0).data(Qt::BackgroundRole).value<QBrush>().color().rgb();
        QCOMPARE(colours.size(), 3); // red, amber, none
        QCOMPARE(rowOf(w, QStringLiteral("FINE-3"), 8), QStringLiteral("OFF"));
        QCOMPARE(rowOf(w, QStringLiteral("OVER-1"), 8), QString()); // never seen

        // The lower-case "north" matches the station "North" of OVER-1 and FINE-3, so the search
        // ignores case.
        w.search()->setText(QStringLiteral("north"));
        QCOMPARE(m->rowCount(), 2);
        w.search()->clear();
        // Within 30 days keeps OVER-1 (already overdue) and SOON-2 (due in 10). FINE-3, due in 85,
        // drops out, so rowOf finds no row for it.
        w.onlyDue()->setChecked(true); // within 30 days
        QCOMPARE(m->rowCount(), 2);
        QVERIFY(rowOf(w, QStringLiteral("FINE-3"), 0).isEmpty());

        // Sorting by serial still applies to the filtered rows, and descending puts SOON-2 ahead
        // of OVER-1.
        w.table()->sortByColumn(0, Qt::DescendingOrder);
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("SOON-2"));
    }

    void historyAndExport()
    {
        frmFleet w(m_location);
        const QString history = w.historyText(QStringLiteral("OVER-1"));
        // Each event heads its block as kind then outcome. The channel line below starts with
        // "CH4" for channel 4, then the gas CO.
        QVERIFY2(history.contains(QStringLiteral("span  Pass")), qPrintable(history));
        QVERIFY(history.contains(
            QStringLiteral("CH4 CO ppm  as found 96  as left 100  Pass  at %1")
                .arg(QDateTime::currentDateTime().addDays(-100).toString(QStringLiteral("yyyy-MM-dd")))));

        const QString path = m_dir.filePath(QStringLiteral("list.csv"));
        // The hook stands in for the save dialog and returns a path inside m_dir. It is reset to
        // nullptr straight after, so later tests get the normal dialog path.
        frmFleet::exportPathHook() = [path](QWidget *, const QString &) { return QString(path); };
        w.exportCsv();
        frmFleet::exportPathHook() = nullptr;
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray csv = f.readAll();
        QVERIFY(csv.startsWith("Serial,Model,"));
        // One header line plus one line per instrument (three), each ending in CRLF.
        QCOMPARE(csv.count("\r\n"), 4);
    }

    // A past session's certificate printed again; a day without calibrations and no selection say
    // why, and nothing is written.
    void printsACertificateAgain()
    {
        frmFleet w(m_location);
        const QString path = m_dir.filePath(QStringLiteral("again.pdf"));
        frmFleet::exportPathHook() = [path](QWidget *, const QString &) { return QString(path); };
        // OVER-1's only calibration was 100 days ago, so asking for today fails, says why in the
        // status line, and writes no file even though the hook supplies a path.
        QVERIFY(!w.printCertificate(QStringLiteral("OVER-1"), QDate::currentDate(), QString()));
        QVERIFY2(w.status()->text().startsWith(QStringLiteral("no calibration of OVER-1 on")),
                 qPrintable(w.status()->text()));
        QVERIFY(!QFile::exists(path));
        w.findChild<QPushButton *>(QStringLiteral("cmdCertificate"))->click(); // nothing selected
        QCOMPARE(w.status()->text(), QStringLiteral("Select an instrument first"));

        // The span's own day. The third argument carries the lot text for the reprint, and success
        // leaves the output path in the status line.
        const QDate day = QDateTime::currentDateTime().addDays(-100).date();
        QVERIFY2(w.printCertificate(QStringLiteral("OVER-1"), day, QStringLiteral("LOT-7")),
                 qPrintable(w.status()->text()));
        // The hook is reset before the assertions, so a failing check leaves no custom path behind
        // for later tests.
        frmFleet::exportPathHook() = nullptr;
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(w.status()->text().contains(path));
    }

    // The last two snapshots side by side at first: the settings that differ are marked and no
    // other, a channel's setting is named with its gas and unit, the headers name each snapshot;
    // "Only changes" hides the rest and brings it back.
    void compareMarksWhatChanged()
    {
        FleetDb db(m_snapshots);
        QVERIFY(db.open());
        // The compare window gets the serial and the instrument's whole history, not only its
        // snapshots.
        frmFleetCompare c(QStringLiteral("SNAP-1"), db.history(QStringLiteral("SNAP-1")));
        // Combo indexes are zero-based: 1 and 2 are snapshots 2 and 3, the newest pair.
        QCOMPARE(c.snapshotA()->currentIndex(), 1);
        QCOMPARE(c.snapshotB()->currentIndex(), 2);
        const QMap<QString, QString> changed = shownChanges(c);
        // Keys number channels from 1, so GasName[4] is the fourth gas (H2S to SO2). A null
        // CalibDate shows as "(none)", while a key missing from one snapshot shows as "(not
        // recorded)". Alarm[2] differs only in its seventh decimal and is still marked.
        const QMap<QString, QString> expected{
            {QStringLiteral("StationID"), QStringLiteral("North | South")},
            {QStringLiteral("GasName[4]"), QStringLiteral("H2S | SO2")},
            {QStringLiteral("Warning[3]"), QStringLiteral("25 | 30")},
            {QStringLiteral("Alarm[2]"), QStringLiteral("0.1234567 | 0.1234568")},
            {QStringLiteral("CalibDate[1]"), QStringLiteral("(none) | 2026-03-02T14:05:11")},
            {QStringLiteral("LcBuzzer"), QStringLiteral("(not recorded) | 1")}};
        QCOMPARE(changed, expected);
        // 32 = StationID + LcBuzzer + six per-channel arrays (GasName, GasUnit, Warning, Alarm,
        // CalibDate, GasEnabled) × 5 channels.
        QCOMPARE(c.summary()->text(), QStringLiteral("6 of 32 settings differ"));

        const FleetCompareModel *m = c.model();
        QCOMPARE(m->rowCount(), 32); // every setting, a channel's once per channel
        auto rowOfKey = [m](const QString &key) {
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->rowAt(r).key == key)
                    return r;
            return -1;
        };
        const int warning = rowOfKey(QStringLiteral("Warning[3]"));
        QCOMPARE(m->index(warning, FleetCompareModel::Setting).data().toString(), QStringLiteral("Warning"));
        // The Channel column names a channel by number, gas and unit. Where the gas changed
        // between the snapshots, it shows both gases with "->".
        QCOMPARE(m->index(warning, FleetCompareModel::Channel).data().toString(),
                 QStringLiteral("CH3 CO ppm"));
        QCOMPARE(
            m->index(rowOfKey(QStringLiteral("Warning[4]")), FleetCompareModel::Channel).data().toString(),
            QStringLiteral("CH4 H2S ppm -> SO2 ppm"));
        // Only changed rows carry a background.
        QVERIFY(m->index(warning, 0).data(Qt::BackgroundRole).isValid());
        QVERIFY(!m->index(rowOfKey(QStringLiteral("Warning[1]")), 0).data(Qt::BackgroundRole).isValid());
        const QString headerA = m->headerData(FleetCompareModel::ValueA, Qt::Horizontal).toString();
        QVERIFY2(headerA.startsWith(QStringLiteral("A: snapshot 2 of 3\n")) &&
                     headerA.endsWith(QStringLiteral(", Tech 2, BENCH-7")),
                 qPrintable(headerA));

        // The toggle filters the window's own model, so rowCount drops to the 6 changes and
        // returns to all 32 when clicked again.
        c.onlyChanges()->click();
        QCOMPARE(m->rowCount(), 6);
        for (int r = 0; r < m->rowCount(); ++r)
            QVERIFY(m->index(r, 0).data(FleetCompareModel::ChangedRole).toBool());
        c.onlyChanges()->click();
        QCOMPARE(m->rowCount(), 32);
    }

    void compareAgreesWithFleetDiff_data()
    {
        // Snapshot numbers are 1-based, as fleet diff takes them; the combos are set to a-1 and
        // b-1.
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::newRow("last two") << 2 << 3;
        QTest::newRow("first and last") << 1 << 3;
        QTest::newRow("newer first") << 3 << 1;
        QTest::newRow("one snapshot with itself") << 2 << 2;
    }

    // What the window marks is what "fleet diff" prints, value for value.
    void compareAgreesWithFleetDiff()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        FleetDb db(m_snapshots);
        QVERIFY(db.open());
        frmFleetCompare c(QStringLiteral("SNAP-1"), db.history(QStringLiteral("SNAP-1")));
        c.snapshotA()->setCurrentIndex(a - 1);
        c.snapshotB()->setCurrentIndex(b - 1);
        // With only changes shown, the model's row count can be compared directly with the number
        // of changes printed.
        c.onlyChanges()->setChecked(true);

        // Runs the command-line tool on the same database with JSON output. A non-zero status
        // fails the test with its stderr.
        const CtlRun diff =
            RunCtl(tmp->path(), {QStringLiteral("--fleet-db"), m_snapshots.path(), QStringLiteral("--json"),
                                 QStringLiteral("fleet"), QStringLiteral("diff"), QStringLiteral("SNAP-1"),
                                 QString::number(a), QString::number(b)});
        QVERIFY2(diff.status == 0, qPrintable(diff.err));
        QMap<QString, QString> printed;
        for (const QJsonValue v : QJsonDocument::fromJson(diff.out.toUtf8())["changes"].toArray()) {
            const QJsonObject o = v.toObject();
            // A JSON null becomes "(not recorded)", matching the window's text for a key one
            // snapshot lacks.
            auto shown = [](const QJsonValue &x) {
                return x.isNull() ? QStringLiteral("(not recorded)") : x.toString();
            };
            printed.insert(o["key"].toString(),
                           shown(o["before"]) + QStringLiteral(" | ") + shown(o["after"]));
        }
        QCOMPARE(shownChanges(c), printed);
        QCOMPARE(c.model()->rowCount(), int(printed.size()));
        // A snapshot compared with itself prints no change, and each of the three distinct pairs
        // prints at least one.
        QCOMPARE(printed.isEmpty(), a == b);
    }

    void compareNeedsTwoSnapshots_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("says");
        // ONE-1 has exactly one snapshot; NONE-2 only a span, so the window reports it has none.
        QTest::newRow("one") << QStringLiteral("ONE-1")
                             << QStringLiteral("A compare needs two settings snapshots; ONE-1 has one (");
        QTest::newRow("none") << QStringLiteral("NONE-2")
                              << QStringLiteral("NONE-2 has no settings snapshot");
    }

    // Too few snapshots: the window says so and offers nothing to pick.
    void compareNeedsTwoSnapshots()
    {
        QFETCH(QString, serial);
        QFETCH(QString, says);
        FleetDb db(m_snapshots);
        QVERIFY(db.open());
        frmFleetCompare c(serial, db.history(serial));
        QVERIFY2(c.summary()->text().startsWith(says), qPrintable(c.summary()->text()));
        QCOMPARE(c.model()->rowCount(), 0);
        // With too few snapshots the model is empty and both pickers and the toggle are disabled.
        QVERIFY(!c.snapshotA()->isEnabled() && !c.snapshotB()->isEnabled() && !c.onlyChanges()->isEnabled());
    }

    // "Compare..." opens the selected instrument's snapshots; in there the keyboard reaches the
    // toggle by its mnemonic.
    void compareFromTheFleetWindow()
    {
        frmFleet w(m_snapshots);
        w.show();
        // The search leaves SNAP-1 as the only row, and selecting it gives "Compare..." its
        // instrument.
        w.search()->setText(QStringLiteral("SNAP-1"));
        w.table()->setCurrentIndex(w.table()->model()->index(0, 0));
        QString title;
        int rows = -1;
        // The zero-delay timer fires inside the modal loop that the button click starts, so the
        // compare dialog is the active modal widget by then. Accepting it ends that loop and lets
        // click() return. If no dialog is found, title and rows keep their initial values and the
        // checks below fail.
        QTimer::singleShot(0, &w, [&] {
            auto *c = qobject_cast<frmFleetCompare *>(QApplication::activeModalWidget());
            if (!c)
                return;
            title = c->windowTitle();
            QApplication::setActiveWindow(c);
            QTest::keyClick(c, Qt::Key_O, Qt::AltModifier);
            // A mnemonic clicks a moment later.
            QVERIFY(QTest::qWaitFor([c] { return c->onlyChanges()->isChecked(); }));
            // 6 rows: the default pair is snapshots 2 and 3, as in compareMarksWhatChanged.
            rows = c->model()->rowCount();
            c->accept();
        });
        w.findChild<QPushButton *>(QStringLiteral("cmdCompare"))->click();
        QCOMPARE(title, QStringLiteral("Settings snapshots of SNAP-1"));
        QCOMPARE(rows, 6);
    }

    // The history timeline of an instrument offers the same compare.
    void compareFromTheHistory()
    {
        frmFleet w(m_snapshots);
        w.show();
        w.search()->setText(QStringLiteral("SNAP-1"));
        QString opened;
        // The double-click opens the history dialog modally, and this timer runs inside it. The
        // inner timer is queued before compare->click(), so it runs inside the compare dialog's
        // own loop and accepts it. The history dialog is then closed so the double-click handler
        // returns.
        QTimer::singleShot(0, &w, [&] {
            QWidget *history = QApplication::activeModalWidget();
            auto *compare =
                history ? history->findChild<QPushButton *>(QStringLiteral("cmdCompareSnapshots")) : nullptr;
            if (!compare)
                return;
            QTimer::singleShot(0, history, [&opened] {
                if (auto *c = qobject_cast<frmFleetCompare *>(QApplication::activeModalWidget())) {
                    opened = c->snapshotB()->currentText();
                    c->accept();
                }
            });
            compare->click();
            history->close();
        });
        emit w.table()->doubleClicked(w.table()->model()->index(0, 0));
        // The B picker starts on the newest snapshot, whose label begins with its 1-based number.
        QVERIFY2(opened.startsWith(QStringLiteral("3: ")), qPrintable(opened));
    }

    // The drift lines: span runs only, each channel's as-found against its span gas, oldest first;
    // a run without an as-found reading is left out, a changed gas starts a line of its own.
    void driftLines()
    {
        // The newer span sets CO's as-found to 90 and adds a CH4 channel with no as-found reading,
        // so that channel gets no line.
        FleetEvent newer = span(QStringLiteral("D-1"), QStringLiteral("North"), 10);
        newer.channels.first().asFound = 90.0;
        newer.channels.append({1, QStringLiteral("CH4"), QStringLiteral("%LEL"), 50.0, std::nullopt, 50.0,
                               FleetOutcome::Pass, newer.time});
        FleetEvent older = span(QStringLiteral("D-1"), QStringLiteral("North"), 100);
        FleetEvent otherGas = span(QStringLiteral("D-1"), QStringLiteral("North"), 5);
        otherGas.channels.first().gas = QStringLiteral("H2S");
        // The copy of the older span has kind Zero and is not a span run, so its points must not
        // appear.
        FleetEvent zero = older;
        zero.kind = FleetEventKind::Zero;
        // The events are passed out of time order. The CO line still lists 96 (100 days ago)
        // before 90 (10 days ago), each as-found over span gas 100. The 5-day run with H2S forms
        // the second line.
        const QList<FleetDrift::Line> lines = FleetDrift::lines({newer, zero, older, otherGas});
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).name(), QStringLiteral("4: CO ppm"));
        QCOMPARE(lines.at(0).points.size(), 2);
        QCOMPARE(lines.at(0).points.at(0).percent(), 96.0);
        QCOMPARE(lines.at(0).points.at(1).percent(), 90.0);
        QCOMPARE(lines.at(1).name(), QStringLiteral("4: H2S ppm"));
    }

    // "Drift..." plots the selected instrument's lines.
    void driftWindow()
    {
        frmFleet w(m_location);
        w.show();
        // OVER-1 has one span with one channel, so the chart holds one series. series stays -1 if
        // no chart is found.
        w.search()->setText(QStringLiteral("OVER-1"));
        w.table()->setCurrentIndex(w.table()->model()->index(0, 0));
        int series = -1;
        // Runs inside the drift dialog's modal loop and closes it so click() returns.
        QTimer::singleShot(0, &w, [&series] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *chart = modal ? modal->findChild<FleetDriftChart *>() : nullptr)
                series = int(chart->chart()->series().size());
            if (modal)
                modal->close();
        });
        w.findChild<QPushButton *>(QStringLiteral("cmdDrift"))->click();
        QCOMPARE(series, 1);
    }

    // The main window's View menu opens the Fleet window; so does its shortcut.
    void reachableFromTheViewMenu()
    {
        const FleetLocation location = FleetLocation::sqliteFile(tmp->filePath(QStringLiteral("m.sqlite")));
        // The recorder writes to a file in the test bed's tmp and spools in tmp/spool. The main
        // window only holds its address, so the window is deleted before the recorder leaves
        // scope.
        FleetRecorder recorder(location, tmp->filePath(QStringLiteral("spool")));
        openMain();
        w->setFleetRecorder(&recorder);
        auto *view = w->findChild<QMenu *>(QStringLiteral("mnuView"));
        QVERIFY(view);
        auto *fleet = w->findChild<QAction *>(QStringLiteral("actFleet"));
        QVERIFY(fleet && view->actions().contains(fleet));
        QCOMPARE(fleet->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F")));
        bool opened = false;
        // Runs inside the Fleet window's modal loop started by trigger() and accepts it.
        QTimer::singleShot(0, w, [&opened] {
            if (auto *f = qobject_cast<frmFleet *>(QApplication::activeModalWidget())) {
                opened = true;
                f->accept();
            }
        });
        fleet->trigger();
        QVERIFY(opened);
        delete w.data();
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
        // The simulator answers "AF,W" with a refusal; the switch is then still recorded, but as
        // Unconfirmed.
        if (refused)
            w->simulator()->injectFault(SimFault::Nak, "AF,W", -1);
        cmdOFF()->click();
        // The ON button becomes enabled again once the switch command has finished, so the event
        // exists before the sync.
        QTRY_VERIFY(cmdON()->isEnabled());
        // Flushes what the recorder holds to the database before it is opened and read.
        recorder.sync();
        FleetDb db(location);
        QVERIFY(db.open());
        // The serial is the one the main window read from the simulated instrument when
        // connecting. Its history holds the connection first and the switch second.
        const QList<FleetEvent> events = db.history(QStringLiteral("TQ5K-24A-000123"));
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0).kind, FleetEventKind::Connection);
        QCOMPARE(events.at(1).kind, FleetEventKind::AlarmSwitch);
        QCOMPARE(events.at(1).detail, QStringLiteral("ON -> OFF"));
        QCOMPARE(events.at(1).outcome, refused ? FleetOutcome::Unconfirmed : FleetOutcome::Confirmed);
        delete w.data(); // before the recorder goes
    }

    void windowRecordsWrites_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("confirmed") << false;
        QTest::newRow("refused") << true;
    }

    // Update after a full read: the changed warning level before and after once the instrument
    // confirmed its group; a refused group is named, with no value it may not hold.
    void windowRecordsWrites()
    {
        QFETCH(bool, refused);
        const FleetLocation location = FleetLocation::sqliteFile(tmp->filePath(QStringLiteral("u.sqlite")));
        FleetRecorder recorder(location, tmp->filePath(QStringLiteral("spool")));
        // Both modes are set before openConnected so the service panels and the option grid can be
        // shown and edited.
        DebugMode = true;
        FactoryMode = true;
        QVERIFY(openConnected());
        w->setFleetRecorder(&recorder);
        w->showServicePanels(true);
        // Full read first: Update compares against the settings that read returned, and CommFlags
        // turns non-zero once it is done.
        w->cmdDown(1)->click();
        QVERIFY(w->instrument().CommFlags() != 0);
        // Answers Yes to the confirmation Update asks for.
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        auto *grid = w->findChild<TqGrid *>(QStringLiteral("vfgOption"));
        QApplication::setActiveWindow(w);
        grid->setFocus();
        grid->setCurrentCell(5, 2); // CO warning
        grid->editCurrentCell();
        QLineEdit *editor = nullptr;
        // Keeps the last visible QLineEdit child, which is the cell editor just opened.
        for (QLineEdit *e : grid->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        QVERIFY(editor);
        editor->clear();
        QTest::keyClicks(editor, QStringLiteral("30"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Waits for the Return key's commit to end the edit before Update is pressed.
        QTRY_VERIFY(!grid->isEditing());
        if (refused)
            w->simulator()->injectFault(SimFault::Nak, "A1,W", -1);
        w->cmdOption(0)->click();

        recorder.sync();
        FleetDb db(location);
        QVERIFY(db.open());
        const QList<FleetEvent> events = db.history(QStringLiteral("TQ5K-24A-000123"));
        // Connection, full read, then the write recorded by Update.
        QCOMPARE(events.size(), 3); // connection, full read, write
        const FleetEvent &write = events.at(2);
        QCOMPARE(write.kind, FleetEventKind::Write);
        if (refused) {
            QCOMPARE(write.outcome, FleetOutcome::Unconfirmed);
            QVERIFY(write.changes.isEmpty());
            // A refused group is named in the detail, and no before/after is kept for it.
            QCOMPARE(write.detail, QStringLiteral("not confirmed: Warning"));
        } else {
            QCOMPARE(write.outcome, FleetOutcome::Confirmed);
            QCOMPARE(write.changes.size(), 1);
            QCOMPARE(write.changes.at(0).key, QStringLiteral("Warning"));
            // The Warning setting is stored as a comma-joined list of channel values, and the
            // edited channel's 30 sits between two other fields.
            QVERIFY2(write.changes.at(0).after.contains(QStringLiteral(",30,")),
                     qPrintable(write.changes.at(0).after));
            QVERIFY(write.changes.at(0).before != write.changes.at(0).after);
        }
        delete w.data();
    }
};

QTEST_MAIN(tst_frmfleet)
#include "tst_frmfleet.moc"
