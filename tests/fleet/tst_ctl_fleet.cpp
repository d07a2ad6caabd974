// tq5000ctl's read-only views of the fleet record: the due list and one instrument's history, as
// text and JSON, from a record filled here; no port is opened for them.

#include "e2e/CtlProcess.h"
#include "fleet/FleetDb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

class tst_ctl_fleet : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_db;

    CtlRun ctl(const QStringList &args)
    {
        // --port names a device that is not there: a fleet command must not try to open it.
        return RunCtl(m_dir.path(), QStringList{QStringLiteral("--port"), QStringLiteral("/dev/no-such-port"),
                                                QStringLiteral("--fleet-db"), m_db} +
                                        args);
    }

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
        m_db = m_dir.filePath(QStringLiteral("fleet.sqlite"));
        FleetDb db(FleetLocation::sqliteFile(m_db));
        QVERIFY(db.open());
        QCOMPARE(db.record(span(QStringLiteral("OVER-1"), 100)), FleetDb::Stored::Recorded);
        QCOMPARE(db.record(span(QStringLiteral("SOON-2"), 80)), FleetDb::Stored::Recorded);
        QCOMPARE(db.record(span(QStringLiteral("FINE-3"), 5)), FleetDb::Stored::Recorded);
    }

    void listsWhatIsDue()
    {
        const CtlRun all = ctl({QStringLiteral("fleet"), QStringLiteral("list")});
        QCOMPARE(all.status, 0);
        QVERIFY(all.out.contains(QLatin1String("OVER-1")) && all.out.contains(QLatin1String("FINE-3")));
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
        QCOMPARE(missing.status, 1);
        QVERIFY(missing.err.contains(QLatin1String("no instrument \"NOBODY\"")));
    }

    void refusesBadUse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no view") << QStringList{"fleet"};
        QTest::newRow("days not a number") << QStringList{"fleet", "list", "--due-within", "soon"};
        QTest::newRow("show without serial") << QStringList{"fleet", "show"};
        QTest::newRow("password kept out of the message")
            << QStringList{"--fleet-db", "postgresql://shop:s3cret@db/", "fleet", "list"};
    }

    void refusesBadUse()
    {
        QFETCH(QStringList, args);
        const CtlRun r = ctl(args);
        QCOMPARE(r.status, 2);
        QVERIFY(!r.err.contains(QLatin1String("s3cret")));
    }
};

QTEST_GUILESS_MAIN(tst_ctl_fleet)
#include "tst_ctl_fleet.moc"
