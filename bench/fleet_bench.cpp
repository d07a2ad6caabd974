// The fleet record at the size of a large service shop: a generated fleet (default 100,000
// instruments, 2,000,000 events: connections, full reads with a settings snapshot for the latest,
// writes with their changes, alarm switches, zero and span calibrations of five channels, memory
// checks), then the due list (due within 30 days), one instrument's history and recording one full
// read (with the settings JSON of a real model: one database transaction, and the caller's
// record() that only appends it to the spool), each timed on its own: median and worst in ms.
// Runs on an SQLite file and on a private PostgreSQL server (with fsync, as a real one) when the
// postgresql package is there.
//
//   fleet_bench [INSTRUMENTS [EVENTS]]
//   fleet_bench --make FILE.sqlite [INSTRUMENTS [EVENTS]]   generates the fleet into FILE and keeps
//                                                          it (to open the Fleet window on it)
#include "fleet/FleetDb.h"
#include "fleet/FleetRecorder.h"
#include "model/SettingsJson.h"
#include "model/clsInstrument.h"
#include "support/TestPostgres.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

constexpr qint64 kDayMs = 86400000;
constexpr int kDueDays = 30;

// The kinds of an instrument's events in order, one cycle of 20; the fleet repeats it.
const char *const kCycle[] = {"connection", "full-read",  "write",     "alarm-switch", "zero",
                              "span",       "connection", "full-read", "alarm-switch", "write",
                              "connection", "full-read",  "zero",      "span",         "memory-check",
                              "connection", "full-read",  "write",     "zero",         "span"};

// Wall time, and this process's CPU time: on a busy machine the wall time of an in-process
// engine (SQLite) grows with the load, its CPU time does not. A server's CPU time is its own.
struct Timing
{
    double median = 0;
    double worst = 0;
    double cpuMedian = 0;
};

Timing timed(int runs, const std::function<void(int)> &work)
{
    QList<double> ms, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const std::clock_t c0 = std::clock();
        t.start();
        work(i);
        ms << double(t.nsecsElapsed()) / 1e6;
        cpu << double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC;
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    return {ms.at(ms.size() / 2), ms.last(), cpu.at(cpu.size() / 2)};
}

QString kindCase(const QString &j)
{
    QString sql = QStringLiteral("CASE ") + j;
    for (int k = 0; k < 20; ++k)
        sql += QStringLiteral(" WHEN %1 THEN '%2'").arg(k).arg(QLatin1String(kCycle[k]));
    return sql + QStringLiteral(" END");
}

// The generator runs inside the database (a recursive series, the same SQL on both engines), so the
// fleet is made in seconds rather than in millions of round trips.
QStringList generatorSql(qint64 instruments, qint64 events, qint64 now, const QString &snapshot)
{
    const qint64 t0 = now - 730 * kDayMs;
    const QString series = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT CAST(0 AS BIGINT) UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    const QString j = QStringLiteral("((i / %1) % 20)").arg(instruments);
    const QString day = QStringLiteral("CAST(%1 AS BIGINT)").arg(kDayMs);
    return {
        // Last passed calibration up to a year ago; most are calibrated yearly, one in ten twice a year.
        series.arg(instruments - 1) +
            QStringLiteral(
                "INSERT INTO instruments (serial, model, manufacture_no, rom, station, user_name,"
                " calibration_interval, last_seen, last_calibration, next_due, alarm_function)"
                " SELECT 'SN' || (100000000 + i), 'TQ-5500', 'M' || i, 4711, 'Station ' || (i % 128),"
                " 'User ' || (i % 50), CASE WHEN i % 10 = 0 THEN 180 ELSE 365 END, %1,"
                " %2 - (i % 365) * %3,"
                " %2 - (i % 365) * %3 + (CASE WHEN i % 10 = 0 THEN 180 ELSE 365 END) * %3,"
                " CASE WHEN i % 3 = 0 THEN 'OFF' ELSE 'ON' END FROM n")
                .arg(now)
                .arg(now)
                .arg(day),
        series.arg(events - 1) +
            QStringLiteral(
                "INSERT INTO events (uid, instrument_id, kind, happened, outcome, technician, bench)"
                " SELECT 'gen-' || i, (i % %1) + 1, %2, %3 + (i / %1) * 36 * %4 + (i % %1) * 500,"
                " CASE WHEN i % 97 = 0 THEN 'Fail' ELSE 'Pass' END, 'Technician ' || (i % 7),"
                " 'Bench ' || (i % 3) FROM n")
                .arg(instruments)
                .arg(kindCase(j))
                .arg(t0)
                .arg(day),
        QStringLiteral(
            "INSERT INTO calibrations (event_id, instrument_id, channel, gas, unit, span_concentration,"
            " as_found, as_left, result, calibrated)"
            " SELECT e.id, e.instrument_id, c.ch, c.gas, c.unit, c.span, c.span * 0.93, c.span, e.outcome,"
            " e.happened FROM events e CROSS JOIN (SELECT 1 AS ch, 'CH4' AS gas, '%LEL' AS unit, 50.0 AS span"
            " UNION ALL SELECT 2, 'O2', 'vol%', 20.9 UNION ALL SELECT 3, 'H2S', 'ppm', 25.0"
            " UNION ALL SELECT 4, 'CO', 'ppm', 50.0 UNION ALL SELECT 5, 'CH4', 'vol%', 2.5) c"
            " WHERE e.kind IN ('zero', 'span') ORDER BY e.id, c.ch"),
        QStringLiteral("INSERT INTO setting_changes (event_id, setting, before_value, after_value)"
                       " SELECT e.id, k.setting, k.before_value, k.after_value FROM events e CROSS JOIN"
                       " (SELECT 'Warning' AS setting, '[10,19.5,5,25,0]' AS before_value,"
                       " '[12,19.5,5,25,0]' AS after_value UNION ALL SELECT 'LcdBackLight', '30', '60') k"
                       " WHERE e.kind = 'write' ORDER BY e.id"),
        // The latest full read of each instrument keeps its snapshot.
        QStringLiteral("INSERT INTO snapshots (event_id, settings) SELECT MAX(id), '%1' FROM events"
                       " WHERE kind = 'full-read' GROUP BY instrument_id")
            .arg(QString(snapshot).replace(u'\'', QStringLiteral("''"))),
    };
}

bool generate(const FleetLocation &where, qint64 instruments, qint64 events, const QString &snapshot)
{
    bool ok = true;
    {
        QSqlDatabase db = FleetDb::addConnection(where, QStringLiteral("generator"));
        ok = db.open();
        QSqlQuery q(db);
        if (ok && !where.isPostgres())
            q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        ok = ok && q.exec(QStringLiteral("BEGIN"));
        for (const QString &sql :
             generatorSql(instruments, events, QDateTime::currentMSecsSinceEpoch(), snapshot)) {
            QElapsedTimer t;
            t.start();
            if (!ok || !q.exec(sql)) {
                std::fprintf(stderr, "generating failed: %s\n", qPrintable(q.lastError().text()));
                ok = false;
                break;
            }
            const QString table = sql.mid(sql.indexOf(QLatin1String("INSERT INTO "))).section(u' ', 2, 2);
            std::printf("  %-16s %6.1f s\n", qPrintable(table), double(t.elapsed()) / 1000);
        }
        ok = ok && q.exec(QStringLiteral("COMMIT"));
        if (ok)
            // As the server's autovacuum would: statistics, and PostgreSQL's visibility map, without
            // which no read is served from an index alone.
            q.exec(where.isPostgres() ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("generator"));
    return ok;
}

void measure(const char *engine, const FleetLocation &where, qint64 instruments, qint64 events,
             const QString &snapshot)
{
    std::printf("\n%s: %lld instruments, %lld events\n", engine, instruments, events);
    {
        FleetDb db(where);
        if (!db.open()) {
            std::printf("  not measured: %s\n", qPrintable(db.lastError()));
            return;
        }
    }
    QElapsedTimer all;
    all.start();
    if (!generate(where, instruments, events, snapshot))
        return;
    std::printf("  generated in %.1f s\n", double(all.elapsed()) / 1000);

    FleetDb db(where);
    db.open();
    QRandomGenerator random(42);
    auto serial = [&] { return QStringLiteral("SN%1").arg(100000000 + random.bounded(instruments)); };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qsizetype dueRows = 0, historyRows = 0;
    const Timing due = timed(20, [&](int) { dueRows = db.list(now, kDueDays).size(); });
    const Timing history = timed(200, [&](int) { historyRows += db.history(serial()).size(); });
    const Timing record = timed(200, [&](int) {
        FleetInstrument who;
        who.serial = serial();
        who.model = QStringLiteral("TQ-5500");
        FleetEvent e = FleetEvent::create(FleetEventKind::FullRead, who, FleetOutcome::Pass);
        e.settings = snapshot;
        if (db.record(e) != FleetDb::Stored::Recorded)
            std::fprintf(stderr, "record failed: %s\n", qPrintable(db.lastError()));
    });
    // As the window sees it: FleetRecorder::record() appends to the spool; its writer thread
    // delivers meanwhile.
    QTemporaryDir spoolDir;
    Timing caller;
    {
        FleetRecorder recorder(where, spoolDir.path());
        caller = timed(200, [&](int) {
            FleetInstrument who;
            who.serial = serial();
            FleetEvent e = FleetEvent::create(FleetEventKind::FullRead, who, FleetOutcome::Pass);
            e.settings = snapshot;
            recorder.record(e);
        });
        recorder.sync();
    }
    std::printf(
        "  due list (%lld instruments due within %d days): median %.2f ms, worst %.2f ms (CPU %.2f ms)\n",
        qlonglong(dueRows), kDueDays, due.median, due.worst, due.cpuMedian);
    std::printf("  one history (%.0f events on average): median %.2f ms, worst %.2f ms (CPU %.2f ms)\n",
                double(historyRows) / 200, history.median, history.worst, history.cpuMedian);
    std::printf(
        "  recording one full read (%lld bytes of JSON): median %.2f ms, worst %.2f ms (CPU %.2f ms)\n",
        qlonglong(snapshot.size()), record.median, record.worst, record.cpuMedian);
    std::printf("  the caller's record() of one full read (to the spool): median %.3f ms, worst %.2f ms\n",
                caller.median, caller.worst);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QString make;
    if (args.value(1) == QLatin1String("--make")) {
        make = args.value(2);
        args.remove(1, 2);
    }
    const qint64 instruments = args.value(1, QStringLiteral("100000")).toLongLong();
    const qint64 events = args.value(2, QStringLiteral("2000000")).toLongLong();
    if (instruments <= 0 || events < instruments) {
        std::fprintf(
            stderr,
            "usage: fleet_bench [--make FILE.sqlite] [INSTRUMENTS [EVENTS]] (EVENTS >= INSTRUMENTS)\n");
        return 2;
    }
    clsInstrument model;
    model.setSerialNo(QStringLiteral("SN100000001"));
    const QString snapshot =
        QString::fromUtf8(QJsonDocument(SettingsJson::toJson(model)).toJson(QJsonDocument::Compact));

    if (!make.isEmpty()) {
        const FleetLocation where = FleetLocation::sqliteFile(make);
        FleetDb db(where); // the schema first
        if (!db.open()) {
            std::fprintf(stderr, "%s\n", qPrintable(db.lastError()));
            return 1;
        }
        return generate(where, instruments, events, snapshot) ? 0 : 1;
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fleet.sqlite"));
    measure("SQLite", FleetLocation::sqliteFile(file), instruments, events, snapshot);
    std::printf("  database file: %.1f MB\n",
                double(QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size()) / 1e6);

    TestPostgres postgres(true);
    if (!postgres.start() || !postgres.createDatabase(QStringLiteral("fleet"))) {
        std::printf("\nPostgreSQL: not measured (%s)\n", qPrintable(postgres.why()));
        return 0;
    }
    measure("PostgreSQL", postgres.location(QStringLiteral("fleet")), instruments, events, snapshot);
    {
        QSqlDatabase db =
            FleetDb::addConnection(postgres.location(QStringLiteral("fleet")), QStringLiteral("size"));
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("SELECT pg_database_size('fleet')")) && q.next())
            std::printf("  database size: %.1f MB\n", q.value(0).toDouble() / 1e6);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("size"));
    return 0;
}
