#pragma once

#include "fleet/FleetDb.h"
#include "fleet/FleetSpool.h"

#include <QObject>
#include <QTimer>

// FleetRecorder's worker, in a thread of its own: delivers the spool to the database. While the
// database is away it tries again once per retry interval (not once per event), so a server that
// does not answer costs one connection time-out per interval, in this thread only.
class FleetWriter : public QObject
{
    Q_OBJECT

public:
    FleetWriter(const FleetLocation &location, const QString &spoolPath, int retryMs);

public slots:
    // New events are in the spool: deliver them, unless the database is known to be away.
    void poke();
    // Deliver now, also while the database is away.
    void attempt();

signals:
    void holdingBackChanged(bool holding, const QString &reason);

private:
    void setHolding(bool holding, const QString &reason);

    FleetDb m_db;
    FleetSpool m_spool;
    QTimer m_retry;
    bool m_holding = false;
};
