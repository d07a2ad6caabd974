/*
 * Stores fleet events in an SQL database and reads them back as instrument lists and histories.
 * record() opens the connection on demand and runs one transaction through storeEvent().
 * storeEvent() upserts the instrument row, adds a session row for a connection event and inserts
 * the event itself. Only when that insert returns a new id does it write the snapshot, setting
 * changes, calibration channels and due dates. Statements are prepared once per SQL text and
 * cached until close(); failures set m_error and m_transient, which callers read to decide whether
 * to retry.
 */
#include "fleet/FleetDb.h"

#include "fleet/FleetSchema.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSqlError>
#include <QUuid>
#include <QVariant>

#include <algorithm>

namespace {

// All times are stored as milliseconds since the epoch, so day intervals are multiplied by this;
// for example, 30 days is 2,592,000,000 ms.
constexpr qint64 kDayMs = 86400000;

// Blank or whitespace-only text is stored as NULL, so the upsert's COALESCE keeps the known value
// instead of overwriting it with an empty string.
QVariant textOrNull(const QString &s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

QVariant numberOrNull(const std::optional<double> &v)
{
    return v ? QVariant(*v) : QVariant();
}

// Zero or negative ROM and interval values count as unknown and bind as NULL.
QVariant positiveOrNull(qint64 v)
{
    return v > 0 ? QVariant(v) : QVariant();
}

// NULL reads back as an invalid QDateTime; any other value is read as UTC milliseconds.
QDateTime timeFrom(const QVariant &v)
{
    return v.isNull() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(v.toLongLong(), Qt::UTC);
}

std::optional<double> numberFrom(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}

// The instrument row as one event leaves it, in one statement (each statement is a round trip to a
// server, and an event's transaction waits for all of them). An identity field takes the new value
// only from an event at least as recent as the last one seen (a spooled event delivered late does
// not undo a newer identity), and never from an unknown one; the next due date follows a new
// interval; the alarm function takes what the event tells of it unless a later event told it
// already. Every SET sees the row as it was before the statement.
QString upsertInstrumentSql()
{
    // This is the recency test: either the row was never seen, or this event is not older than the
    // newest one seen.
    const QString newer =
        QStringLiteral("(instruments.last_seen IS NULL OR excluded.last_seen >= instruments.last_seen)");
    // Builds the SET expression for one column: the event's value when it is newer and not NULL,
    // otherwise the row's current value.
    const auto taken = [&newer](const char *column) {
        return QStringLiteral(
                   "CASE WHEN %2 THEN COALESCE(excluded.%1, instruments.%1) ELSE instruments.%1 END")
            .arg(QLatin1String(column), newer);
    };
    QStringList sets;
    for (const char *column :
         {"model", "manufacture_no", "rom", "station", "user_name", "calibration_interval", "last_seen"})
        sets << QStringLiteral("%1 = %2").arg(QLatin1String(column), taken(column));
    // next_due reuses the same taken() expression because the SET clauses see the old row, not the
    // interval just assigned. With a last calibration at T and an interval taken as 30, next_due
    // becomes T + 30 × kDayMs; with no last calibration or no positive interval, the CASE yields
    // NULL.
    const QString interval = taken("calibration_interval");
    sets << QStringLiteral("next_due = CASE WHEN instruments.last_calibration IS NOT NULL AND %1 > 0"
                           " THEN instruments.last_calibration + CAST(%1 AS BIGINT) * %2 END")
                .arg(interval)
                .arg(kDayMs);
    // The alarm state changes only when the event told one and its time is not older than the
    // stored one; on equal times the event delivered later wins.
    const QString told =
        QStringLiteral("excluded.alarm_seen IS NOT NULL AND (instruments.alarm_seen IS NULL OR "
                       "instruments.alarm_seen <= excluded.alarm_seen)");
    for (const char *column : {"alarm_function", "alarm_seen"})
        sets << QStringLiteral("%1 = CASE WHEN %2 THEN excluded.%1 ELSE instruments.%1 END")
                    .arg(QLatin1String(column), told);
    // RETURNING id yields the row id after both a fresh insert and an update, so one round trip
    // gives the instrument id.
    return QStringLiteral("INSERT INTO instruments (serial, model, manufacture_no, rom, station, user_name,"
                          " calibration_interval, last_seen, alarm_function, alarm_seen)"
                          " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (serial) DO UPDATE SET ") +
           sets.join(QStringLiteral(", ")) + QStringLiteral(" RETURNING id");
}

// The column order here must match the indices readEntries() reads.
const QString kEntryColumns = QStringLiteral("serial, model, manufacture_no, rom, station, user_name,"
                                             " calibration_interval, last_seen, last_calibration, next_due,"
                                             " alarm_function");

// What an event tells of the alarm function: a confirmed switch its new state, an unconfirmed one
// that the state is not known, a full read and a confirmed write of it the instrument's value.
std::optional<QString> alarmFunctionOf(const FleetEvent &event)
{
    // A JSON number or string equal to 1 reads as ON; every other value reads as OFF.
    const auto onOff = [](const QJsonValue &v) {
        const QString text = v.isDouble() ? QString::number(v.toInt()) : v.toString();
        return text == u"1" ? QStringLiteral("ON") : QStringLiteral("OFF");
    };
    switch (event.kind) {
    case FleetEventKind::AlarmSwitch:
        if (event.outcome != FleetOutcome::Confirmed)
            return FleetListEntry::AlarmNotKnown;
        // The new state is the text after "-> " in the detail; for example, "OFF -> ON" gives
        // "ON".
        return event.detail.section(QStringLiteral("-> "), 1).trimmed();
    case FleetEventKind::FullRead: {
        const QJsonValue v = QJsonDocument::fromJson(event.settings.toUtf8()).object().value(u"AlarmOnOff");
        // A full read without the AlarmOnOff key tells nothing, so the stored state stays.
        return v.isUndefined() || v.isNull() ? std::nullopt : std::optional<QString>(onOff(v));
    }
    case FleetEventKind::Write:
        // Only a change of AlarmOnOff tells the state, and the first such change in the list is
        // used.
        for (const FleetEvent::Change &c : event.changes) {
            if (c.key == u"AlarmOnOff")
                return onOff(QJsonValue(c.after));
        }
        return std::nullopt;
    default: return std::nullopt;
    }
}

} // namespace

FleetDb::FleetDb(const FleetLocation &location)
    : m_location(location)
    , m_connectionName(QStringLiteral("fleet-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{ }

FleetDb::~FleetDb()
{
    close();
}

QSqlDatabase FleetDb::addConnection(const FleetLocation &location, const QString &connectionName)
{
    if (location.isPostgres()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(location.host());
        db.setPort(location.port());
        db.setUserName(location.user());
        db.setPassword(location.password());
        db.setDatabaseName(location.database());
        // connect_timeout takes whole seconds and at least 1; for example, waitMs 2500 gives 2.
        // SQLite's busy timeout takes the milliseconds unchanged.
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(std::max(1, location.waitMs() / 1000)));
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(location.path());
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(location.waitMs()));
    return db;
}

bool FleetDb::failSql(const QString &what, const QSqlError &error)
{
    // Only a fault of the event itself (a constraint, a value out of range, a statement the
    // database does not know) is final; anything else (busy, locked, disk full, connection lost,
    // server going down) may pass, and the event is kept for later.
    const QString code = error.nativeErrorCode();
    bool final = false;
    if (m_location.isPostgres()) {
        final = code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23")) ||
                code.startsWith(QLatin1String("42"));
    } else {
        // Too big, constraint, type mismatch, range; extended codes keep the primary one in the low byte.
        const int primary = code.toInt() & 0xff;
        final = primary == 18 || primary == 19 || primary == 20 || primary == 25;
    }
    // The flag stays set so record() can report it through lastFailureTransient().
    m_transient = !final;
    return fail(what, error.text());
}

bool FleetDb::fail(const QString &what, const QString &reason)
{
    m_error = QStringLiteral("The fleet record %1 %2: %3").arg(m_location.displayName(), what, reason);
    return false;
}

bool FleetDb::open()
{
    // Reopening drops any previous connection and its cached queries first.
    close();
    const QString driver = m_location.isPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver))
        return fail(QStringLiteral("cannot be opened"),
                    QStringLiteral("the Qt SQL driver %1 is not installed (Debian: %2)")
                        .arg(driver, m_location.isPostgres() ? QStringLiteral("libqt6sql6-psql")
                                                             : QStringLiteral("libqt6sql6-sqlite")));
    // SQLite creates the file but not its folder, so the folder is made beforehand.
    if (!m_location.isPostgres())
        QDir().mkpath(QFileInfo(m_location.path()).absolutePath());
    m_db = addConnection(m_location, m_connectionName);
    if (!m_db.open()) {
        fail(QStringLiteral("cannot be opened"), m_db.lastError().text());
        // A failed open counts as transient, because the server or file may be reachable later.
        m_transient = true;
        close();
        return false;
    }
    // A newer schema is refused before anything (even the journal mode) is set on it.
    QString error;
    const int version = FleetSchema::version(m_db, &error);
    // A negative version fails like a newer one, and migrate() is then skipped.
    bool ok = version >= 0 && version <= FleetSchema::Current;
    if (version > FleetSchema::Current)
        error = FleetSchema::newerRefusal(version, FleetSchema::Current);
    if (ok && !m_location.isPostgres()) {
        QSqlQuery q(m_db);
        // WAL: the window and tq5000ctl read and write at once. NORMAL: a commit is not flushed to
        // the disk on its own; a program crash loses nothing, a power cut at most the last commits,
        // and the file is never damaged.
        ok = q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
             q.exec(QStringLiteral("PRAGMA synchronous=NORMAL")) &&
             q.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        if (!ok)
            error = q.lastError().text();
    }
    // migrate() runs only when every step before it succeeded; any failure closes the connection,
    // so the next call reopens from scratch.
    ok = ok && FleetSchema::migrate(m_db, FleetSchema::Current, &error);
    if (!ok) {
        fail(QStringLiteral("is not used"), error);
        close();
    }
    return ok;
}

void FleetDb::close()
{
    // Prepared queries belong to the connection, so they are cleared before it goes.
    m_queries.clear();
    if (m_db.isValid()) {
        m_db.close();
        // m_db is reset before removeDatabase() so that no handle to the connection is still held
        // when Qt removes it.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

bool FleetDb::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

QSqlQuery &FleetDb::prepared(const QString &sql)
{
    // operator[] inserts an empty pointer for a new SQL text, so each distinct text is prepared
    // once and reused on later calls.
    std::unique_ptr<QSqlQuery> &q = m_queries[sql];
    if (!q) {
        q = std::make_unique<QSqlQuery>(m_db);
        q->setForwardOnly(true); // rows are read once, in order: no copy of the whole result
        q->prepare(sql);
    }
    return *q;
}

bool FleetDb::exec(QSqlQuery &q)
{
    if (q.exec())
        return true;
    return failSql(QStringLiteral("could not be written or read"), q.lastError());
}

namespace {

// Binding is by position, so the values must follow the order of the ? placeholders.
void bindAll(QSqlQuery &q, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
}

} // namespace

bool FleetDb::begin()
{
    QSqlQuery q(m_db);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so a busy database fails here as
    // transient rather than partway through the event.
    if (q.exec(m_location.isPostgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
        return true;
    return failSql(QStringLiteral("could not be written"), q.lastError());
}

void FleetDb::rollback()
{
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK"));
}

FleetDb::Stored FleetDb::record(const FleetEvent &event)
{
    // The flag is reset so that an earlier failure does not affect this call's result.
    m_transient = false;
    if (!event.instrument.identified()) {
        m_error = QStringLiteral("An event of an instrument without a serial number is not recorded.");
        return Stored::Refused;
    }
    if (!isOpen() && !open()) {
        m_transient = true;
        return Stored::Failed;
    }
    if (!begin())
        return Stored::Failed;
    bool duplicate = false;
    if (!storeEvent(event, duplicate)) {
        rollback();
        // A lost connection can report an error code that looks final; if a trivial query no
        // longer gets through, the failure is marked transient anyway.
        m_transient = m_transient || !reachable();
        return Stored::Failed;
    }
    // A duplicate uid inserted no event, but the instrument upsert has already run; rolling back
    // undoes it, so a redelivered event changes nothing.
    if (duplicate) {
        rollback();
        return Stored::AlreadyRecorded;
    }
    QSqlQuery q(m_db);
    // A failed COMMIT is classified like any other SQL error before the rollback.
    if (!q.exec(QStringLiteral("COMMIT"))) {
        failSql(QStringLiteral("could not be written"), q.lastError());
        rollback();
        return Stored::Failed;
    }
    return Stored::Recorded;
}

std::optional<qint64> FleetDb::upsertInstrument(const FleetEvent &event)
{
    // The SQL is built once; prepared() then caches its prepared query per connection.
    static const QString sql = upsertInstrumentSql();
    const FleetInstrument &i = event.instrument;
    QSqlQuery &q = prepared(sql);
    const std::optional<QString> alarm = alarmFunctionOf(event);
    // The event time serves as last_seen and, when the event told the alarm state, also as
    // alarm_seen.
    const qint64 t = event.time.toMSecsSinceEpoch();
    bindAll(q, {i.serial.trimmed(), textOrNull(i.model), textOrNull(i.manufactureNo), positiveOrNull(i.rom),
                textOrNull(i.station), textOrNull(i.user), positiveOrNull(i.calibrationIntervalDays), t,
                alarm ? QVariant(*alarm) : QVariant(), alarm ? QVariant(t) : QVariant()});
    if (!exec(q))
        return std::nullopt;
    // The upsert with RETURNING gives a row on success; getting none back is reported as a failure
    // without an SQL error.
    if (!q.next()) {
        fail(QStringLiteral("could not be written"), QStringLiteral("no instrument row came back"));
        return std::nullopt;
    }
    const qint64 id = q.value(0).toLongLong();
    // finish() releases the result so the cached query can be bound again next time.
    q.finish();
    return id;
}

bool FleetDb::storeEvent(const FleetEvent &event, bool &duplicate)
{
    const std::optional<qint64> instrumentId = upsertInstrument(event);
    if (!instrumentId)
        return false;
    // A connection event opens a session keyed by its own uid; other events refer to a session by
    // its uid.
    const bool connection = event.kind == FleetEventKind::Connection;
    if (connection) {
        QSqlQuery &s =
            prepared(QStringLiteral("INSERT INTO sessions (uid, instrument_id, started, technician, bench)"
                                    " VALUES (?, ?, ?, ?, ?) ON CONFLICT (uid) DO NOTHING"));
        bindAll(s, {event.uid, *instrumentId, event.time.toMSecsSinceEpoch(), textOrNull(event.technician),
                    textOrNull(event.bench)});
        if (!exec(s))
            return false;
    }
    QSqlQuery &q =
        prepared(QStringLiteral("INSERT INTO events (uid, instrument_id, session_id, kind, happened, "
                                "outcome, technician, bench, detail)"
                                " VALUES (?, ?, (SELECT id FROM sessions WHERE uid = ?), ?, ?, ?, ?, ?, ?)"
                                " ON CONFLICT (uid) DO NOTHING RETURNING id"));
    // For a connection event, the subselect finds the session row just inserted; for other events,
    // an empty or unknown session uid leaves session_id NULL.
    bindAll(q, {event.uid, *instrumentId, connection ? event.uid : textOrNull(event.session),
                FleetKinds::name(event.kind), event.time.toMSecsSinceEpoch(), FleetKinds::name(event.outcome),
                textOrNull(event.technician), textOrNull(event.bench), textOrNull(event.detail)});
    if (!exec(q))
        return false;
    // No row back means ON CONFLICT skipped the insert: the uid is already recorded, which is not
    // an error.
    if (!q.next()) {
        q.finish();
        duplicate = true;
        return true;
    }
    const qint64 eventId = q.value(0).toLongLong();
    q.finish();
    // Details and due dates are written only for a newly inserted event, so a redelivered event
    // never duplicates them.
    return storeDetails(eventId, *instrumentId, event) && updateDueDates(*instrumentId, event);
}

bool FleetDb::storeDetails(qint64 eventId, qint64 instrumentId, const FleetEvent &event)
{
    // An empty settings text stores no snapshot row.
    if (!event.settings.isEmpty()) {
        QSqlQuery &q = prepared(QStringLiteral("INSERT INTO snapshots (event_id, settings) VALUES (?, ?)"));
        bindAll(q, {eventId, event.settings});
        if (!exec(q))
            return false;
    }
    for (const FleetEvent::Change &c : event.changes) {
        QSqlQuery &q = prepared(QStringLiteral("INSERT INTO setting_changes (event_id, setting, "
                                               "before_value, after_value) VALUES (?, ?, ?, ?)"));
        bindAll(q, {eventId, c.key, c.before, c.after});
        if (!exec(q))
            return false;
    }
    // Each channel stores its own time, or the event's time when it has none; certificates and
    // drift lines apply the same fallback when reading.
    for (const FleetEvent::Channel &c : event.channels) {
        QSqlQuery &q =
            prepared(QStringLiteral("INSERT INTO calibrations (event_id, instrument_id, channel, gas, unit, "
                                    "span_concentration, as_found,"
                                    " as_left, result, calibrated) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        bindAll(q, {eventId, instrumentId, c.channel, c.gas, c.unit, numberOrNull(c.spanConcentration),
                    numberOrNull(c.asFound), numberOrNull(c.asLeft), FleetKinds::name(c.result),
                    (c.time.isValid() ? c.time : event.time).toMSecsSinceEpoch()});
        if (!exec(q))
            return false;
    }
    return true;
}

bool FleetDb::updateDueDates(qint64 instrumentId, const FleetEvent &event)
{
    // A calibration counts once its span passed as a whole; a zero alone, a failed or an unknown
    // run leave the due date where it was (a new interval moved it with the instrument row).
    if (event.kind != FleetEventKind::Span || event.outcome != FleetOutcome::Pass)
        return true;
    // The last_calibration < ? guard makes a late-delivered older span leave a newer calibration
    // and its due date alone. For example, an interval of 365 and a pass at T give next_due T +
    // 365 × kDayMs; with no positive interval, next_due becomes NULL.
    QSqlQuery &q = prepared(
        QStringLiteral(
            "UPDATE instruments SET last_calibration = ?, next_due = CASE WHEN calibration_interval > 0"
            " THEN ? + CAST(calibration_interval AS BIGINT) * %1 END"
            " WHERE id = ? AND (last_calibration IS NULL OR last_calibration < ?)")
            .arg(kDayMs));
    const qint64 t = event.time.toMSecsSinceEpoch();
    // t is bound three times: as the new last_calibration, as the base of next_due and in the
    // guard.
    bindAll(q, {t, t, instrumentId, t});
    return exec(q);
}

QList<FleetListEntry> FleetDb::readEntries(QSqlQuery &q)
{
    // Reads rows in kEntryColumns order and finishes the query; all three instrument queries share
    // it.
    QList<FleetListEntry> out;
    while (q.next()) {
        FleetListEntry e;
        e.serial = q.value(0).toString();
        e.model = q.value(1).toString();
        e.manufactureNo = q.value(2).toString();
        e.rom = q.value(3).toInt();
        e.station = q.value(4).toString();
        e.user = q.value(5).toString();
        e.calibrationIntervalDays = q.value(6).toInt();
        e.lastSeen = timeFrom(q.value(7));
        e.lastCalibration = timeFrom(q.value(8));
        e.nextDue = timeFrom(q.value(9));
        e.alarmFunction = q.value(10).toString();
        out.append(e);
    }
    q.finish();
    return out;
}

QList<FleetListEntry> FleetDb::list(const QDateTime &now, std::optional<int> dueWithinDays)
{
    // A database that cannot be opened yields an empty list, and the reason is left in
    // lastError().
    if (!isOpen() && !open())
        return {};
    if (!dueWithinDays) {
        QSqlQuery &q = prepared(QStringLiteral("SELECT ") + kEntryColumns +
                                QStringLiteral(" FROM instruments ORDER BY serial"));
        return exec(q) ? readEntries(q) : QList<FleetListEntry>();
    }
    // Two index ranges in index order (no due date, then due by the limit): read from the covering
    // index alone, nothing sorted. One query with an OR would scan the whole index.
    QSqlQuery &unknown = prepared(QStringLiteral("SELECT ") + kEntryColumns +
                                  QStringLiteral(" FROM instruments WHERE next_due IS NULL ORDER BY serial"));
    // If the first query fails, nothing is returned.
    if (!exec(unknown))
        return {};
    QList<FleetListEntry> entries = readEntries(unknown);
    QSqlQuery &due =
        prepared(QStringLiteral("SELECT ") + kEntryColumns +
                 QStringLiteral(" FROM instruments WHERE next_due <= ? ORDER BY next_due, serial"));
    // The limit is now plus the given days; for example, 7 admits every next_due up to seven days
    // ahead, overdue ones included.
    bindAll(due, {now.toMSecsSinceEpoch() + qint64(*dueWithinDays) * kDayMs});
    // A failure in the second query discards the rows of the first one too.
    if (!exec(due))
        return {};
    entries += readEntries(due);
    return entries;
}

std::optional<FleetListEntry> FleetDb::instrument(const QString &serial)
{
    if (!isOpen() && !open())
        return std::nullopt;
    QSqlQuery &q = prepared(QStringLiteral("SELECT ") + kEntryColumns +
                            QStringLiteral(" FROM instruments WHERE serial = ?"));
    bindAll(q, {serial.trimmed()});
    if (!exec(q))
        return std::nullopt;
    const QList<FleetListEntry> found = readEntries(q);
    // serial is the upsert's conflict key, so at most one row comes back.
    return found.isEmpty() ? std::nullopt : std::optional<FleetListEntry>(found.first());
}

QList<FleetEvent> FleetDb::history(const QString &serial)
{
    // The stored identity, not the one each event carried, is attached to every event.
    const std::optional<FleetListEntry> entry = instrument(serial);
    if (!entry)
        return {};
    FleetInstrument who{entry->serial, entry->model, entry->manufactureNo,          entry->station,
                        entry->user,   entry->rom,   entry->calibrationIntervalDays};
    // Ordering by happened and then id keeps events recorded in the same millisecond in insert
    // order; an event without a snapshot reads an empty settings text.
    QSqlQuery &q = prepared(QStringLiteral(
        "SELECT e.id, e.uid, e.kind, e.happened, e.outcome, e.technician, e.bench, e.detail, s.uid, "
        "n.settings"
        " FROM events e JOIN instruments i ON i.id = e.instrument_id"
        " LEFT JOIN sessions s ON s.id = e.session_id LEFT JOIN snapshots n ON n.event_id = e.id"
        " WHERE i.serial = ? ORDER BY e.happened, e.id"));
    bindAll(q, {entry->serial});
    if (!exec(q))
        return {};
    QList<FleetEvent> events;
    // Maps each event row id to its index in `events`, so changes and channels read afterwards are
    // attached without one query per event.
    QHash<qint64, qsizetype> byId;
    while (q.next()) {
        FleetEvent e;
        e.uid = q.value(1).toString();
        // An unknown kind name falls back to Connection and an unknown outcome to Unknown, rather
        // than dropping the event.
        e.kind = FleetKinds::eventKind(q.value(2).toString()).value_or(FleetEventKind::Connection);
        e.time = timeFrom(q.value(3));
        e.outcome = FleetKinds::outcome(q.value(4).toString()).value_or(FleetOutcome::Unknown);
        e.instrument = who;
        e.technician = q.value(5).toString();
        e.bench = q.value(6).toString();
        e.detail = q.value(7).toString();
        // A connection event's session row carries its own uid, so the field is left empty for it.
        e.session = e.kind == FleetEventKind::Connection ? QString() : q.value(8).toString();
        e.settings = q.value(9).toString();
        byId.insert(q.value(0).toLongLong(), events.size());
        events.append(e);
    }
    q.finish();

    QSqlQuery &c = prepared(
        QStringLiteral("SELECT c.event_id, c.setting, c.before_value, c.after_value FROM setting_changes c"
                       " JOIN events e ON e.id = c.event_id JOIN instruments i ON i.id = e.instrument_id"
                       " WHERE i.serial = ? ORDER BY c.id"));
    bindAll(c, {entry->serial});
    // A failed follow-up query discards the whole history rather than returning events without
    // their details.
    if (!exec(c))
        return {};
    while (c.next())
        if (const auto at = byId.find(c.value(0).toLongLong()); at != byId.end())
            events[*at].changes.append({c.value(1).toString(), c.value(2).toString(), c.value(3).toString()});
    c.finish();

    QSqlQuery &k = prepared(QStringLiteral(
        "SELECT k.event_id, k.channel, k.gas, k.unit, k.span_concentration, k.as_found, k.as_left, k.result,"
        " k.calibrated FROM calibrations k JOIN instruments i ON i.id = k.instrument_id WHERE i.serial = ?"
        " ORDER BY k.id"));
    bindAll(k, {entry->serial});
    if (!exec(k))
        return {};
    while (k.next())
        if (const auto at = byId.find(k.value(0).toLongLong()); at != byId.end())
            events[*at].channels.append(
                {k.value(1).toInt(), k.value(2).toString(), k.value(3).toString(), numberFrom(k.value(4)),
                 numberFrom(k.value(5)), numberFrom(k.value(6)),
                 FleetKinds::outcome(k.value(7).toString()).value_or(FleetOutcome::Unknown),
                 timeFrom(k.value(8))});
    k.finish();
    return events;
}

// record() uses this after a failed event to tell a lost connection from a fault of the event
// itself.
bool FleetDb::reachable()
{
    if (!isOpen())
        return false;
    QSqlQuery q(m_db);
    return q.exec(QStringLiteral("SELECT 1")) && q.next();
}
