// tq5000ctl's read-only views of the fleet record: the due list and one instrument's history, as
// text and JSON, from a record filled here; no port is opened for them.

#include "e2e/CtlProcess.h"
#include "fleet/FleetDb.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// Fills one SQLite fleet record in initTestCase and runs tq5000ctl fleet commands against it; the
// slots share that record and run in the order they are declared, so what one slot adds is still
// there for the slots after it.
class tst_ctl_fleet : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the SQLite file, set in initTestCase and passed to every run.
    QString m_db;

    CtlRun ctl(const QStringList &args)
    {
        // --port names a device that is not there: a fleet command must not try to open it.
        return RunCtl(m_dir.path(), QStringList{QStringLiteral("--port"), QStringLiteral("/dev/no-such-port"),
                                                QStringLiteral("--fleet-db"), m_db} +
                                        args);
    }

    // Builds a passing span event for a TQ-5500 with a 90-day calibration interval, dated daysAgo
    // days before the time create gave it, with one channel whose as-found reading is 46.
    static FleetEvent span(const QString &serial, int daysAgo)
    {
        FleetInstrument who;
        who.serial = serial;
        who.model = QStringLiteral("TQ-5500");
        who.calibrationIntervalDays = 90;
        FleetEvent e = FleetEvent::create(FleetEventKind::Span, who, FleetOutcome::Pass);
        e.time = e.time.addDays(-daysAgo);
        e.technician = QStringLiteral("A. Tech");
        e.channels = {
            {1, QStringLiteral("CH4"), QStringLiteral("%LEL"), 50.0, 46.0, 50.0, FleetOutcome::Pass, e.time}};
        return e;
    }

private slots:
    void initTestCase()
    {
        // The record is filled once; all later slots read it or add to it.
        m_db = m_dir.filePath(QStringLiteral("fleet.sqlite"));
        FleetDb db(FleetLocation::sqliteFile(m_db));
        QVERIFY(db.open());
        // With a 90-day interval: OVER-1 at 100 days was due 10 days ago, SOON-2 at 80 days is due
        // in 10, and FINE-3 at 5 days is due in 85.
        QCOMPARE(db.record(span(QStringLiteral("OVER-1"), 100)), FleetDb::Stored::Recorded);
        QCOMPARE(db.record(span(QStringLiteral("SOON-2"), 80)), FleetDb::Stored::Recorded);
        QCOMPARE(db.record(span(QStringLiteral("FINE-3"), 5)), FleetDb::Stored::Recorded);
    }

    void listsWhatIsDue()
    {
        const CtlRun all = ctl({QStringLiteral("fleet"), QStringLiteral("list")});
        QCOMPARE(all.status, 0);
        QVERIFY(all.out.contains(QLatin1String("OVER-1")) && all.out.contains(QLatin1String("FINE-3")));
        // Holds because this slot runs before importCertificateExport and diffOfSnapshots add
        // OLD-9 and DIFF-1.
        QVERIFY(all.out.contains(QLatin1String("3 instrument(s)")));

        const CtlRun due = ctl({QStringLiteral("--json"), QStringLiteral("fleet"), QStringLiteral("list"),
                                QStringLiteral("--due-within"), QStringLiteral("30")});
        QCOMPARE(due.status, 0);
        const QJsonArray rows =
            QJsonDocument::fromJson(due.out.toUtf8()).object().value("instruments").toArray();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).toObject().value("serial").toString(), QStringLiteral("OVER-1"));
        QCOMPARE(rows.at(0).toObject().value("due").toString(), QStringLiteral("overdue"));
        QCOMPARE(rows.at(1).toObject().value("due").toString(), QStringLiteral("due soon"));
    }

    void showsOneHistory()
    {
        const CtlRun r = ctl({QStringLiteral("fleet"), QStringLiteral("show"), QStringLiteral("SOON-2")});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains(QLatin1String("span")) && r.out.contains(QLatin1String("as found 46")),
                 qPrintable(r.out));
        QVERIFY(r.out.contains(QLatin1String("A. Tech")));

        const CtlRun missing =
            ctl({QStringLiteral("fleet"), QStringLiteral("show"), QStringLiteral("NOBODY")});
        // An unknown serial ends with exit 1, not the exit 2 of bad usage.
        QCOMPARE(missing.status, 1);
        QVERIFY(missing.err.contains(QLatin1String("no instrument \"NOBODY\"")));
    }

    // Older CSV records come in once (a second import adds nothing); a certificate is made from
    // them; the list goes out as CSV.
    void importCertificateExport()
    {
        const QString csv = m_dir.filePath(QStringLiteral("Calibration_OLD-9.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Four rows at two times, one Zero and one Span, are reported below as 2 events, so rows
        // that share a time and a kind become one event.
        f.write(
            "Time,SerialNo,User,Channel,Calibration,Gas,Concentration,ReadingBefore,ReadingAfter,Result\r\n"
            "2025-03-04 10:00:00,OLD-9,tech,1,Zero,CH4,0,1,0,Pass\r\n"
            "2025-03-04 10:00:00,OLD-9,tech,2,Zero,O2,0.0,20.5,20.9,Pass\r\n"
            "2025-03-04 10:05:00,OLD-9,tech,1,Span,CH4,50,47,50,Pass\r\n"
            "2025-03-04 10:05:00,OLD-9,tech,2,Span,O2,12.0,11.0,,Fail\r\n");
        f.close();
        const CtlRun first = ctl({QStringLiteral("fleet"), QStringLiteral("import"), csv});
        QVERIFY2(first.status == 0, qPrintable(first.err));
        QVERIFY2(first.out.contains(QLatin1String("IMPORT: 2 event(s) added")), qPrintable(first.out));
        // A second import of the same file adds 0 and reports the 2 as already there.
        const CtlRun again = ctl({QStringLiteral("fleet"), QStringLiteral("import"), csv});
        QVERIFY2(again.out.contains(QLatin1String("0 event(s) added, 2 already")), qPrintable(again.out));

        const QString pdf = m_dir.filePath(QStringLiteral("old.pdf"));
        const CtlRun cert =
            ctl({QStringLiteral("fleet"), QStringLiteral("certificate"), QStringLiteral("OLD-9"),
                 QStringLiteral("2025-03-04"), pdf, QStringLiteral("--lot"), QStringLiteral("L-1")});
        QVERIFY2(cert.status == 0, qPrintable(cert.err));
        // The failed O2 span row, with no reading after, is what makes the overall result Fail.
        QVERIFY2(cert.out.contains(QLatin1String("overall result: Fail)")), qPrintable(cert.out));
        QVERIFY(!cert.out.contains(QLatin1String("next due")));
        QVERIFY(QFile::exists(pdf));
        // A day on which OLD-9 has no events ends with exit 1.
        const CtlRun noDay = ctl({QStringLiteral("fleet"), QStringLiteral("certificate"),
                                  QStringLiteral("OLD-9"), QStringLiteral("2025-03-05"), pdf});
        QCOMPARE(noDay.status, 1);

        const QString out = m_dir.filePath(QStringLiteral("fleet.csv"));
        const CtlRun exported = ctl({QStringLiteral("fleet"), QStringLiteral("export"), out});
        QVERIFY2(exported.status == 0, qPrintable(exported.err));
        QFile e(out);
        QVERIFY(e.open(QIODevice::ReadOnly));
        // The rows may still end in \r; startsWith is not affected by that.
        const QList<QByteArray> rows = e.readAll().split('\n');
        QVERIFY(rows.first().startsWith("Serial,Model,"));
        QVERIFY(std::any_of(rows.begin(), rows.end(),
                            [](const QByteArray &r) { return r.startsWith("OLD-9,"); }));
    }

    // Two settings snapshots compared: only what changed, before and after.
    void diffOfSnapshots()
    {
        FleetDb db(FleetLocation::sqliteFile(m_db));
        QVERIFY(db.open());
        FleetInstrument who;
        who.serial = QStringLiteral("DIFF-1");
        // The two snapshots differ in StationID and in the second GasName entry; Intervals is the
        // same in both.
        for (const char *json : {R"({"StationID":"North","Intervals":30,"GasName":["CH4","O2"]})",
                                 R"({"StationID":"South","Intervals":30,"GasName":["CH4","CO"]})"}) {
            FleetEvent e = FleetEvent::create(FleetEventKind::FullRead, who, FleetOutcome::Pass);
            e.settings = QString::fromLatin1(json);
            QCOMPARE(db.record(e), FleetDb::Stored::Recorded);
        }
        const CtlRun r = ctl({QStringLiteral("fleet"), QStringLiteral("diff"), QStringLiteral("DIFF-1")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QLatin1String("StationID: North -> South")), qPrintable(r.out));
        // The diff calls the second GasName entry [2], so its entries are counted from 1.
        QVERIFY(r.out.contains(QLatin1String("GasName[2]: O2 -> CO")));
        QVERIFY(!r.out.contains(QLatin1String("Intervals")));
        // With the extra arguments 1 and 3 for DIFF-1, which has two snapshots recorded here, the
        // command must end with exit 1.
        const CtlRun bad = ctl({QStringLiteral("fleet"), QStringLiteral("diff"), QStringLiteral("DIFF-1"),
                                QStringLiteral("1"), QStringLiteral("3")});
        QCOMPARE(bad.status, 1);
    }

    void refusesBadUse_data()
    {
        // Every row must end with exit 2.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no view") << QStringList{"fleet"};
        QTest::newRow("days not a number") << QStringList{"fleet", "list", "--due-within", "soon"};
        QTest::newRow("show without serial") << QStringList{"fleet", "show"};
        QTest::newRow("certificate without file") << QStringList{"fleet", "certificate", "X"};
        QTest::newRow("certificate day not a day")
            << QStringList{"fleet", "certificate", "X", "soon", "c.pdf"};
        QTest::newRow("import without file") << QStringList{"fleet", "import"};
        // ctl already passes --fleet-db with m_db; this row adds a second one, a postgresql
        // address holding a password.
        QTest::newRow("password kept out of the message")
            << QStringList{"--fleet-db", "postgresql://shop:s3cret@db/", "fleet", "list"};
    }

    void refusesBadUse()
    {
        QFETCH(QStringList, args);
        const CtlRun r = ctl(args);
        QCOMPARE(r.status, 2);
        // Checked on every row, though only the last row holds that word.
        QVERIFY(!r.err.contains(QLatin1String("s3cret")));
    }
};

QTEST_GUILESS_MAIN(tst_ctl_fleet)
#include "tst_ctl_fleet.moc"
