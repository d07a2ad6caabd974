#include "fleet/FleetSchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

bool isPostgres(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

// {ID} is the engine's own auto-numbered key; every other type is written the same for both.
// Long statements run over several adjacent literals.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
QStringList stepSql(int step)
{
    switch (step) {
    case 1:
        return {
            "CREATE TABLE schema_version (version INTEGER NOT NULL)",
            "INSERT INTO schema_version (version) VALUES (0)",
            "CREATE TABLE instruments (id {ID}, serial TEXT NOT NULL UNIQUE, model TEXT,"
            " manufacture_no TEXT, rom INTEGER, station TEXT, user_name TEXT, calibration_interval INTEGER,"
            " last_seen BIGINT, last_calibration BIGINT)",
            "CREATE TABLE sessions (id {ID}, uid TEXT NOT NULL UNIQUE,"
            " instrument_id BIGINT NOT NULL REFERENCES instruments (id), started BIGINT NOT NULL,"
            " technician TEXT, bench TEXT)",
            "CREATE TABLE events (id {ID}, uid TEXT NOT NULL UNIQUE,"
            " instrument_id BIGINT NOT NULL REFERENCES instruments (id),"
            " session_id BIGINT REFERENCES sessions (id), kind TEXT NOT NULL, happened BIGINT NOT NULL,"
            " outcome TEXT NOT NULL, technician TEXT, bench TEXT, detail TEXT)",
            "CREATE INDEX events_instrument ON events (instrument_id, happened)",
            "CREATE TABLE snapshots (event_id BIGINT PRIMARY KEY REFERENCES events (id), settings TEXT NOT "
            "NULL)",
            "CREATE TABLE setting_changes (id {ID}, event_id BIGINT NOT NULL REFERENCES events (id),"
            " setting TEXT NOT NULL, before_value TEXT, after_value TEXT)",
            "CREATE INDEX setting_changes_event ON setting_changes (event_id)",
            "CREATE TABLE calibrations (id {ID}, event_id BIGINT NOT NULL REFERENCES events (id),"
            " instrument_id BIGINT NOT NULL REFERENCES instruments (id), channel INTEGER NOT NULL,"
            " gas TEXT, unit TEXT, span_concentration DOUBLE PRECISION, as_found DOUBLE PRECISION,"
            " as_left DOUBLE PRECISION, result TEXT NOT NULL, calibrated BIGINT NOT NULL)",
            "CREATE INDEX calibrations_instrument ON calibrations (instrument_id, channel, calibrated)",
        };
    case 2:
        // The next due date kept with the instrument, so the due list is an index range.
        return {
            "ALTER TABLE instruments ADD COLUMN next_due BIGINT",
            "UPDATE instruments SET next_due = last_calibration + CAST(calibration_interval AS BIGINT) * "
            "86400000"
            " WHERE last_calibration IS NOT NULL AND calibration_interval > 0",
            "CREATE INDEX instruments_next_due ON instruments (next_due)",
        };
    case 3:
        // The due list read from the index alone, in its order: no look-up of each row in the table.
        return {
            "CREATE INDEX instruments_due ON instruments (next_due, serial, model, manufacture_no, rom, "
            "station,"
            " user_name, calibration_interval, last_seen, last_calibration)",
            "DROP INDEX instruments_next_due",
        };
    case 4:
        // The alarm function as last known, with the time it was known (a late event does not undo
        // a newer one); in the due list's index, which still covers every column the list reads.
        return {
            "ALTER TABLE instruments ADD COLUMN alarm_function TEXT",
            "ALTER TABLE instruments ADD COLUMN alarm_seen BIGINT",
            "DROP INDEX instruments_due",
            "CREATE INDEX instruments_due_alarm ON instruments (next_due, serial, model, manufacture_no, "
            "rom, "
            "station,"
            " user_name, calibration_interval, last_seen, last_calibration, alarm_function)",
        };
    default: return {};
    }
}
// NOLINTEND(bugprone-suspicious-missing-comma)

bool exec(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    return false;
}

bool hasVersionTable(QSqlDatabase &db)
{
    return db.tables().contains(QStringLiteral("schema_version"));
}

} // namespace

int FleetSchema::version(QSqlDatabase &db, QString *error)
{
    if (!hasVersionTable(db))
        return 0;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) || !q.next()) {
        *error = q.lastError().text();
        return -1;
    }
    return q.value(0).toInt();
}

bool FleetSchema::migrate(QSqlDatabase &db, int target, QString *error)
{
    const bool postgres = isPostgres(db);
    for (;;) {
        // Take the writer lock first, then look at the version: a second program migrating at the
        // same moment waits here and then sees the version the first one reached.
        if (!exec(db, postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"), error))
            return false;
        if (postgres && !exec(db, QStringLiteral("SELECT pg_advisory_xact_lock(500023)"), error)) {
            exec(db, QStringLiteral("ROLLBACK"), error);
            return false;
        }
        const int v = version(db, error);
        if (v < 0 || v >= target) {
            QString ignored;
            exec(db, QStringLiteral("ROLLBACK"), &ignored);
            if (v > target)
                *error = newerRefusal(v, target);
            return v == target;
        }
        if (!runStep(db, v + 1, error)) {
            QString ignored;
            exec(db, QStringLiteral("ROLLBACK"), &ignored);
            return false;
        }
        if (!exec(db, QStringLiteral("COMMIT"), error))
            return false;
    }
}

bool FleetSchema::runStep(QSqlDatabase &db, int step, QString *error)
{
    const QString id =
        isPostgres(db) ? QStringLiteral("BIGSERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY");
    for (const QString &sql : stepSql(step))
        if (!exec(db, QString(sql).replace(QLatin1String("{ID}"), id), error))
            return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE schema_version SET version = ?"));
    q.addBindValue(step);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

QString FleetSchema::newerRefusal(int found, int known)
{
    return QStringLiteral(
               "it was made by a newer version of this program (schema %1, this one knows up to %2); "
               "it is left untouched")
        .arg(found)
        .arg(known);
}
