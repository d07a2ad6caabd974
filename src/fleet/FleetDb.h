#pragma once

#include "fleet/FleetEvent.h"
#include "fleet/FleetListEntry.h"
#include "fleet/FleetLocation.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <map>
#include <memory>
#include <optional>

// The fleet record in one database (Qt SQL: SQLite or PostgreSQL, same schema and queries). open()
// connects and brings the schema forward; a database of a newer schema is refused and not touched.
// Every value is bound, never pasted into the SQL. Each event is one transaction; recording an event
// whose uid is already there changes nothing, so a spooled event may safely be delivered again.
// Lives in the thread that made it (Qt SQL connections are per thread).
class FleetDb
{
public:
    enum class Stored { Recorded, AlreadyRecorded, Refused, Failed };

    explicit FleetDb(const FleetLocation &location);
    ~FleetDb();
    FleetDb(const FleetDb &) = delete;
    FleetDb &operator=(const FleetDb &) = delete;

    bool open();
    void close();
    bool isOpen() const;
    // What went wrong last, naming the database by its display name (never its password).
    QString lastError() const { return m_error; }
    const FleetLocation &location() const { return m_location; }
    // Whether the last failed record() may succeed later (database busy, unreachable, going down)
    // rather than being refused for the event itself.
    bool lastFailureTransient() const { return m_transient; }

    // Refused (nothing written): an event for no identified instrument.
    Stored record(const FleetEvent &event);

    // Every instrument by serial, or with dueWithinDays only those due by then (overdue ones and
    // those with no due date known come first).
    QList<FleetListEntry> list(const QDateTime &now, std::optional<int> dueWithinDays = std::nullopt);
    std::optional<FleetListEntry> instrument(const QString &serial);
    // One instrument's events, oldest first, with their changes, channels and snapshots.
    QList<FleetEvent> history(const QString &serial);
    // True when a trivial query still gets through.
    bool reachable();

    // Gives a Qt SQL connection for `location` its settings (driver, file or server, time-outs),
    // unopened; for the class itself and for tools that look at the raw tables.
    static QSqlDatabase addConnection(const FleetLocation &location, const QString &connectionName);

private:
    QSqlQuery &prepared(const QString &sql);
    bool exec(QSqlQuery &q);
    bool begin();
    void rollback();
    bool storeEvent(const FleetEvent &event, bool &duplicate);
    std::optional<qint64> upsertInstrument(const FleetEvent &event);
    bool updateDueDates(qint64 instrumentId, const FleetEvent &event);
    bool storeDetails(qint64 eventId, qint64 instrumentId, const FleetEvent &event);
    QList<FleetListEntry> readEntries(QSqlQuery &q);
    bool fail(const QString &what, const QString &reason);
    bool failSql(const QString &what, const class QSqlError &error);

    FleetLocation m_location;
    QString m_connectionName;
    QSqlDatabase m_db;
    std::map<QString, std::unique_ptr<QSqlQuery>> m_queries; // prepared once per connection
    QString m_error;
    bool m_transient = false;
};
