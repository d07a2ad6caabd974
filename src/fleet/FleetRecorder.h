#pragma once

#include "fleet/FleetDb.h"
#include "fleet/FleetEvent.h"
#include "fleet/FleetSpool.h"

#include <QElapsedTimer>
#include <QObject>

// What the window and tq5000ctl call, one line per event: record(FleetEvent::create(...)). The event
// goes to the database when it can be reached, else to the spool; it is never lost and never
// stops the caller. While the database is away, a new attempt is made at most once per retry
// interval, so a server that does not answer costs one connection time-out per interval, not per
// event. Events held back are delivered, in order and before the new one, once the database takes
// records again.
class FleetRecorder : public QObject
{
    Q_OBJECT

public:
    FleetRecorder(const FleetLocation &location, const QString &spoolPath, QObject *parent = nullptr);

    // Stamped on events that carry none.
    void setTechnician(const QString &name) { m_technician = name; }
    void setBench(const QString &name) { m_bench = name; }
    void setRetryIntervalMs(int ms) { m_retryMs = ms; }

    // False when the event is not in the record: it names no instrument, the database refused it
    // for itself (it is then kept in the spool's ".rejected" file), or neither the database nor the
    // spool could take it. error() says why.
    bool record(FleetEvent event);
    // Tries to deliver what the spool holds now (also done by every record()).
    void deliverHeldBack();

    bool holdingBack() const { return m_holding; }
    int heldBack() const { return m_spool.pending(); }
    QString error() const { return m_error; }
    FleetDb &database() { return m_db; }

signals:
    // Once when records start being held back (with the reason), and once when they are delivered.
    void holdingBackChanged(bool holding, const QString &reason);

private:
    bool databaseWanted();
    bool deliverSpool();
    void setHolding(bool holding, const QString &reason);

    FleetDb m_db;
    FleetSpool m_spool;
    QString m_technician;
    QString m_bench;
    QString m_error;
    int m_retryMs = 30000;
    QElapsedTimer m_sinceFailure;
    bool m_holding = false;
};
