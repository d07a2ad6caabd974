// The fleet record against the real engines: every case runs on an SQLite file and on a private
// PostgreSQL server the test starts itself (skipped, with the reason, when it cannot run here).

#include "fleet/FleetDb.h"
#include "fleet/FleetRecorder.h"
#include "fleet/FleetSchema.h"
#include "fleet/FleetSpool.h"
#include "support/TestPostgres.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

const QDateTime kNow = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

FleetInstrument instrument(const QString &serial, int intervalDays = 90)
{
    FleetInstrument i;
    i.serial = serial;
    i.model = QStringLiteral("TQ-5000");
    i.manufactureNo = QStringLiteral("M-") + serial;
    i.station = QStringLiteral("North");
    i.user = QStringLiteral("Plant 2");
    i.rom = 4711;
    i.calibrationIntervalDays = intervalDays;
    return i;
}

FleetEvent made(FleetEventKind kind, const FleetInstrument &who, FleetOutcome outcome, const QDateTime &time)
{
    FleetEvent e = FleetEvent::create(kind, who, outcome);
    e.time = time;
    return e;
}

// A span that passed (or not) `daysAgo` days before kNow.
FleetEvent span(const QString &serial, int daysAgo, FleetOutcome outcome, int intervalDays = 90)
{
    FleetEvent e =
        made(FleetEventKind::Span, instrument(serial, intervalDays), outcome, kNow.addDays(-daysAgo));
    e.channels.append({1, QStringLiteral("CH4"), QStringLiteral("%LEL"), 50.0, 47.5, 50.1, outcome, e.time});
    return e;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class tst_FleetDb : public QObject
{
    Q_OBJECT

private:
    TestPostgres m_postgres;
    QTemporaryDir m_dir;
    FleetLocation m_location;
    int m_databases = 0;

    bool postgres() const
    {
        QFETCH_GLOBAL(QString, engine);
        return engine == QLatin1String("postgresql");
    }

    // Runs statements on a connection of its own, as another program (or an older version) would.
    bool raw(const QStringList &statements, QString *scalar = nullptr)
    {
        bool ok = true;
        {
            QSqlDatabase db = FleetDb::addConnection(m_location, QStringLiteral("raw"));
            ok = db.open();
            if (ok && !postgres())
                QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            QSqlQuery q(db);
            for (const QString &sql : statements) {
                ok = ok && q.exec(sql);
                if (!ok)
                    qWarning() << sql << q.lastError().text();
            }
            if (ok && scalar && q.next())
                *scalar = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        return ok;
    }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }

    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (!m_postgres.start())
            qWarning("PostgreSQL cases are skipped: %s", qPrintable(m_postgres.why()));
    }

    void cleanupTestCase() { QVERIFY(m_postgres.stop()); }

    // A fresh, empty database for every case.
    void init()
    {
        const QString name = QStringLiteral("fleet%1").arg(++m_databases);
        if (!postgres()) {
            m_location = FleetLocation::sqliteFile(m_dir.filePath(name + QStringLiteral(".sqlite")));
            return;
        }
        if (!m_postgres.running())
            QSKIP(qPrintable(QStringLiteral("no PostgreSQL server: ") + m_postgres.why()));
        QVERIFY2(m_postgres.createDatabase(name), qPrintable(m_postgres.why()));
        m_location = m_postgres.location(name);
    }

    void createsTheSchemaOnce()
    {
        for (int i = 0; i < 2; ++i) {
            FleetDb db(m_location);
            QVERIFY2(db.open(), qPrintable(db.lastError()));
        }
        QString version;
        QVERIFY(raw({QStringLiteral("SELECT version FROM schema_version")}, &version));
        QCOMPARE(version.toInt(), FleetSchema::Current);
        QString rows;
        QVERIFY(raw({QStringLiteral("SELECT COUNT(*) FROM schema_version")}, &rows));
        QCOMPARE(rows, QStringLiteral("1"));
        if (!postgres()) {
            QString mode;
            QVERIFY(raw({QStringLiteral("PRAGMA journal_mode")}, &mode));
            QCOMPARE(mode, QStringLiteral("wal"));
        }
    }

    void migratesForward_data()
    {
        QTest::addColumn<int>("from");
        QTest::newRow("another program's empty database") << 0;
        QTest::newRow("schema 1 with an instrument") << 1;
    }

    // An older record keeps its rows and gains what the newer schema derives from them.
    void migratesForward()
    {
        QFETCH(int, from);
        const qint64 calibrated = kNow.addDays(-30).toMSecsSinceEpoch();
        QStringList setUp{QStringLiteral("CREATE TABLE other_tool (x INTEGER)")};
        if (from == 1)
            setUp << QStringLiteral(
                         "INSERT INTO instruments (serial, calibration_interval, last_seen, last_calibration)"
                         " VALUES ('A1', 90, %1, %1)")
                         .arg(calibrated);
        {
            QSqlDatabase db = FleetDb::addConnection(m_location, QStringLiteral("old"));
            QVERIFY(db.open());
            QString error;
            QVERIFY2(FleetSchema::migrate(db, from, &error), qPrintable(error));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("old"));
        QVERIFY(raw(setUp));

        FleetDb db(m_location);
        QVERIFY2(db.open(), qPrintable(db.lastError()));
        QString version;
        QVERIFY(raw({QStringLiteral("SELECT version FROM schema_version")}, &version));
        QCOMPARE(version.toInt(), FleetSchema::Current);
        if (from == 1) {
            const auto a1 = db.instrument(QStringLiteral("A1"));
            QVERIFY(a1);
            QCOMPARE(a1->nextDue, QDateTime::fromMSecsSinceEpoch(calibrated, Qt::UTC).addDays(90));
        }
    }

    void refusesANewerSchemaUntouched()
    {
        {
            FleetDb db(m_location);
            QVERIFY(db.open());
            QCOMPARE(db.record(span(QStringLiteral("A1"), 3, FleetOutcome::Pass)), FleetDb::Stored::Recorded);
        }
        QVERIFY(
            raw({QStringLiteral("UPDATE schema_version SET version = %1").arg(FleetSchema::Current + 1)}));

        FleetDb db(m_location);
        QVERIFY(!db.open());
        QVERIFY2(db.lastError().contains(QLatin1String("newer version")), qPrintable(db.lastError()));
        QCOMPARE(db.record(span(QStringLiteral("A2"), 1, FleetOutcome::Pass)), FleetDb::Stored::Failed);
        QString counts;
        QVERIFY(
            raw({QStringLiteral(
                    "SELECT (SELECT version FROM schema_version) || ' ' || (SELECT COUNT(*) FROM events)")},
                &counts));
        QCOMPARE(counts, QStringLiteral("%1 1").arg(FleetSchema::Current + 1));
    }

    // What goes in comes back in the history, whole; a second delivery of one event is a no-op, and
    // texts that look like SQL are only texts.
    void recordsEachEventOnce()
    {
        FleetDb db(m_location);
        QVERIFY(db.open());
        const FleetInstrument who = instrument(QStringLiteral("SN-0001"));
        FleetEvent connect = made(FleetEventKind::Connection, who, FleetOutcome::Confirmed, kNow);
        connect.technician = QStringLiteral("O'Brien'); DROP TABLE events; --");
        connect.bench = QStringLiteral("Bench 1");
        FleetEvent read = made(FleetEventKind::FullRead, who, FleetOutcome::Pass, kNow.addSecs(10));
        read.settings = QStringLiteral("{\"SerialNo\":\"SN-0001\",\"Warning\":[10,0,0,0,0]}");
        FleetEvent write = made(FleetEventKind::Write, who, FleetOutcome::Confirmed, kNow.addSecs(20));
        write.changes = {
            {QStringLiteral("Warning"), QStringLiteral("[10,0,0,0,0]"), QStringLiteral("[12,0,0,0,0]")},
            {QStringLiteral("UserID"), QString(), QStringLiteral("Plant 2")}};
        FleetEvent zero = made(FleetEventKind::Zero, who, FleetOutcome::Unknown, kNow.addSecs(30));
        zero.channels = {{1, QStringLiteral("CH4"), QStringLiteral("%LEL"), std::nullopt, 0.4, std::nullopt,
                          FleetOutcome::Pass, kNow.addSecs(31)},
                         {2, QStringLiteral("O2"), QStringLiteral("vol%"), std::nullopt, std::nullopt,
                          std::nullopt, FleetOutcome::NotAnswered, kNow.addSecs(32)}};
        QList<FleetEvent> all{connect, read, write, zero};
        for (FleetEvent &e : all) {
            if (e.kind != FleetEventKind::Connection)
                e.session = connect.uid;
            QCOMPARE(db.record(e), FleetDb::Stored::Recorded);
        }
        QCOMPARE(db.record(write), FleetDb::Stored::AlreadyRecorded);
        QCOMPARE(db.history(QStringLiteral("SN-0001")), all);
        QCOMPARE(db.list(kNow).size(), 1);
    }

    void refusesAnEventForNobody()
    {
        FleetDb db(m_location);
        QVERIFY(db.open());
        FleetEvent e = span(QStringLiteral("--------------------"), 0, FleetOutcome::Fail);
        QCOMPARE(db.record(e), FleetDb::Stored::Refused);
        QVERIFY(db.list(kNow).isEmpty());
    }

    // Next due = last passed span + interval. Failed, unknown and zero-only runs leave it alone; a
    // changed interval moves it; a late event does not undo a newer identity.
    void listsWhatIsDue()
    {
        FleetDb db(m_location);
        QVERIFY(db.open());
        const QList<FleetEvent> events{
            span(QStringLiteral("A-overdue"), 100, FleetOutcome::Pass),
            span(QStringLiteral("B-soon"), 80, FleetOutcome::Pass),
            span(QStringLiteral("C-in-date"), 10, FleetOutcome::Pass),
            made(FleetEventKind::Connection, instrument(QStringLiteral("D-never")), FleetOutcome::Confirmed,
                 kNow),
            span(QStringLiteral("E-failed-since"), 100, FleetOutcome::Pass),
            span(QStringLiteral("E-failed-since"), 1, FleetOutcome::Fail),
            span(QStringLiteral("F-unknown"), 1, FleetOutcome::Unknown),
            span(QStringLiteral("G-short-interval"), 10, FleetOutcome::Pass),
            made(FleetEventKind::Connection, instrument(QStringLiteral("G-short-interval"), 5),
                 FleetOutcome::Confirmed, kNow.addDays(-1)),
        };
        for (const FleetEvent &e : events)
            QCOMPARE(db.record(e), FleetDb::Stored::Recorded);
        FleetInstrument moved = instrument(QStringLiteral("C-in-date"));
        moved.station = QStringLiteral("South (old news)");
        QCOMPARE(
            db.record(made(FleetEventKind::Connection, moved, FleetOutcome::Confirmed, kNow.addDays(-200))),
            FleetDb::Stored::Recorded);

        auto serials = [](const QList<FleetListEntry> &entries) {
            QStringList s;
            for (const FleetListEntry &e : entries)
                s << e.serial;
            return s;
        };
        QCOMPARE(serials(db.list(kNow, 30)), (QStringList{"D-never", "F-unknown", "A-overdue",
                                                          "E-failed-since", "G-short-interval", "B-soon"}));
        QCOMPARE(serials(db.list(kNow, 0)),
                 (QStringList{"D-never", "F-unknown", "A-overdue", "E-failed-since", "G-short-interval"}));
        QCOMPARE(db.list(kNow).size(), 7);

        const auto b = db.instrument(QStringLiteral("B-soon"));
        QVERIFY(b);
        QCOMPARE(b->lastCalibration, kNow.addDays(-80));
        QCOMPARE(b->nextDue, kNow.addDays(10));
        QCOMPARE(b->due(kNow, 30), FleetListEntry::Due::DueSoon);
        QCOMPARE(db.instrument(QStringLiteral("C-in-date"))->station, QStringLiteral("North"));
        QCOMPARE(db.instrument(QStringLiteral("C-in-date"))->due(kNow, 30), FleetListEntry::Due::InDate);
        QCOMPARE(db.instrument(QStringLiteral("G-short-interval"))->nextDue, kNow.addDays(-5));
        QCOMPARE(db.instrument(QStringLiteral("F-unknown"))->due(kNow, 30), FleetListEntry::Due::Unknown);
    }

    // The alarm function as the latest event that tells it: a full read, a confirmed write, a
    // confirmed switch; an unconfirmed switch makes it not known; a late older event changes nothing.
    void keepsTheAlarmFunction()
    {
        FleetDb db(m_location);
        QVERIFY(db.open());
        const FleetInstrument who = instrument(QStringLiteral("SN-AF"));
        const auto alarm = [&] { return db.instrument(who.serial)->alarmFunction; };
        FleetEvent read = made(FleetEventKind::FullRead, who, FleetOutcome::Pass, kNow);
        read.settings = QStringLiteral("{\"AlarmOnOff\":1}");
        QCOMPARE(db.record(read), FleetDb::Stored::Recorded);
        QCOMPARE(alarm(), QStringLiteral("ON"));
        FleetEvent write = made(FleetEventKind::Write, who, FleetOutcome::Confirmed, kNow.addSecs(10));
        write.changes = {{QStringLiteral("AlarmOnOff"), QStringLiteral("1"), QStringLiteral("0")}};
        QCOMPARE(db.record(write), FleetDb::Stored::Recorded);
        QCOMPARE(alarm(), QStringLiteral("OFF"));
        FleetEvent on = made(FleetEventKind::AlarmSwitch, who, FleetOutcome::Confirmed, kNow.addSecs(20));
        on.detail = QStringLiteral("OFF -> ON");
        QCOMPARE(db.record(on), FleetDb::Stored::Recorded);
        QCOMPARE(alarm(), QStringLiteral("ON"));
        FleetEvent late = made(FleetEventKind::AlarmSwitch, who, FleetOutcome::Confirmed, kNow.addSecs(5));
        late.detail = QStringLiteral("ON -> OFF");
        QCOMPARE(db.record(late), FleetDb::Stored::Recorded);
        QCOMPARE(alarm(), QStringLiteral("ON"));
        FleetEvent lost = made(FleetEventKind::AlarmSwitch, who, FleetOutcome::Unconfirmed, kNow.addSecs(30));
        lost.detail = QStringLiteral("ON -> OFF");
        QCOMPARE(db.record(lost), FleetDb::Stored::Recorded);
        QCOMPARE(alarm(), FleetListEntry::AlarmNotKnown);
        QCOMPARE(db.list(kNow).first().alarmFunction, FleetListEntry::AlarmNotKnown);
    }

    // Two benches recording at once, for the same instruments: nothing fails, nothing doubles.
    void twoWritersAtOnce()
    {
        m_location.setWaitMs(10000);
        {
            FleetDb db(m_location);
            QVERIFY(db.open()); // the schema first: both writers then only record
        }
        constexpr int kEach = 60;
        std::atomic<int> failed{0};
        auto bench = [&](const QString &name) {
            FleetDb db(m_location);
            for (int n = 0; n < kEach; ++n) {
                FleetEvent e = span(QStringLiteral("W%1").arg(n % 5), n % 30, FleetOutcome::Pass);
                e.bench = name;
                if (db.record(e) != FleetDb::Stored::Recorded) {
                    qWarning() << db.lastError();
                    ++failed;
                }
            }
        };
        std::thread one(bench, QStringLiteral("Bench 1"));
        std::thread two(bench, QStringLiteral("Bench 2"));
        one.join();
        two.join();
        QCOMPARE(failed.load(), 0);
        FleetDb db(m_location);
        QVERIFY(db.open());
        QCOMPARE(db.list(kNow).size(), 5);
        int events = 0;
        for (int i = 0; i < 5; ++i)
            events += int(db.history(QStringLiteral("W%1").arg(i)).size());
        QCOMPARE(events, 2 * kEach);
    }

    // The program stopped after the database took an event but before the spool was rewritten: the
    // event comes again and is recorded once. A damaged line is set aside, not retried for ever.
    void spoolDeliversExactlyOnce()
    {
        FleetSpool spool(m_dir.filePath(QStringLiteral("spool-%1.jsonl").arg(m_databases)));
        const QList<FleetEvent> events{span(QStringLiteral("S1"), 3, FleetOutcome::Pass),
                                       span(QStringLiteral("S1"), 2, FleetOutcome::Fail),
                                       span(QStringLiteral("S2"), 1, FleetOutcome::Pass)};
        for (const FleetEvent &e : events)
            QVERIFY(spool.append(e));
        QFile damaged(spool.path());
        QVERIFY(damaged.open(QIODevice::Append));
        damaged.write("{\"uid\":\"cut off in the mid");
        damaged.close();
        QCOMPARE(spool.pending(), 4);

        FleetDb db(m_location);
        QVERIFY(db.open());
        QCOMPARE(db.record(events[1]), FleetDb::Stored::Recorded);
        const FleetSpool::Delivery d = spool.deliver(db);
        QCOMPARE(d.recorded, 2);
        QCOMPARE(d.alreadyThere, 1);
        QCOMPARE(d.rejected, 1);
        QCOMPARE(d.remaining, 0);
        QVERIFY(!QFile::exists(spool.path()));
        QCOMPARE(FleetSpool(spool.rejectedPath()).pending(), 1);
        QCOMPARE(spool.deliver(db).recorded, 0);
        QCOMPARE(db.history(QStringLiteral("S1")).size(), 2);
        QCOMPARE(db.history(QStringLiteral("S2")).size(), 1);
    }

    // The database goes away in the middle of a run (the server stops; another program holds the
    // SQLite writer lock): recording goes on into the spool, the caller hears it once, a program
    // that ends meanwhile leaves its events in the spool, and every event arrives once, in order,
    // when the database is back.
    void recorderHoldsBackWhileTheDatabaseIsAway()
    {
        m_location.setWaitMs(200);
        const QString spool = m_dir.filePath(QStringLiteral("recorder-%1").arg(m_databases));
        QStringList uids;
        auto recordOne = [&](FleetRecorder &recorder, int n) {
            FleetEvent e = span(QStringLiteral("R1"), 10 - n, FleetOutcome::Pass);
            uids << e.uid;
            return recorder.record(e);
        };
        QSqlDatabase holder;
        {
            FleetRecorder first(m_location, spool, nullptr, 600000);
            first.setTechnician(QStringLiteral("A. Tech"));
            QSignalSpy heard(&first, &FleetRecorder::holdingBackChanged);
            QVERIFY(recordOne(first, 0));
            QVERIFY(recordOne(first, 1));
            first.sync();
            QCOMPARE(first.heldBack(), 0);

            if (postgres()) {
                QVERIFY(m_postgres.stop());
            } else {
                holder = FleetDb::addConnection(m_location, QStringLiteral("holder"));
                QVERIFY(holder.open());
                QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE")));
            }
            for (int n = 2; n < 5; ++n)
                QVERIFY2(recordOne(first, n), qPrintable(first.error()));
            first.sync();
            QVERIFY(first.holdingBack());
            QCOMPARE(first.heldBack(), 3);
            QCOMPARE(heard.size(), 1);
            QCOMPARE(heard.at(0).at(0).toBool(), true);
            QVERIFY(!heard.at(0).at(1).toString().isEmpty());
        }
        QCOMPARE(FleetRecorder::heldBackIn(spool), 3);

        if (postgres()) {
            QVERIFY2(m_postgres.start(), qPrintable(m_postgres.why()));
        } else {
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("ROLLBACK")));
            holder.close();
            holder = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        }
        {
            FleetRecorder second(m_location, spool, nullptr, 600000);
            second.sync();
            QCOMPARE(second.heldBack(), 0);
            QVERIFY(recordOne(second, 5));
            second.sync();
            QVERIFY(!second.holdingBack());
        }

        FleetDb db(m_location);
        QVERIFY(db.open());
        QStringList recorded;
        for (const FleetEvent &e : db.history(QStringLiteral("R1")))
            recorded << e.uid;
        QCOMPARE(recorded, uids);
        QCOMPARE(db.history(QStringLiteral("R1")).first().technician, QStringLiteral("A. Tech"));
        QCOMPARE(db.instrument(QStringLiteral("R1"))->lastCalibration, kNow.addDays(-5));
    }

    // While the database is away, a retry delivers what was held back without a new event.
    void recorderRetriesByItself()
    {
        if (postgres())
            QVERIFY(m_postgres.stop());
        else
            QVERIFY(writeFile(m_location.path(), "not a database, refused until it is gone"));
        FleetRecorder recorder(m_location, m_dir.filePath(QStringLiteral("retry-%1").arg(m_databases)),
                               nullptr, 50);
        QSignalSpy heard(&recorder, &FleetRecorder::holdingBackChanged);
        QVERIFY(recorder.record(span(QStringLiteral("T1"), 1, FleetOutcome::Pass)));
        QTRY_COMPARE(heard.size(), 1);
        if (postgres())
            QVERIFY(m_postgres.start());
        else
            QVERIFY(QFile::remove(m_location.path()));
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 2, 20000);
        QCOMPARE(heard.at(1).at(0).toBool(), false);
        QCOMPARE(recorder.heldBack(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_FleetDb)
#include "tst_fleetdb.moc"
