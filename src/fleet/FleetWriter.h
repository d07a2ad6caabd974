#pragma once

#include "fleet/FleetDb.h"
#include "fleet/FleetSpool.h"

#include <QObject>
#include <QTimer>

#include <memory>

// FleetRecorder's worker, in a thread of its own: delivers the program's spool to the database,
// and first the spools that programs which ended left behind in the same folder. While the
// database is away it tries again once per retry interval (not once per event), so a server that
// does not answer costs one connection time-out per interval, in this thread only.
class FleetWriter : public QObject
{
    Q_OBJECT

public:
    FleetWriter(const FleetLocation &location, const QString &folder, std::shared_ptr<FleetSpool> spool,
                int retryMs);

public slots:
    // New events are in the spool: deliver them, unless the database is known to be away.
    void poke();
    // Deliver now, also while the database is away.
    void attempt();

signals:
    void holdingBackChanged(bool holding, const QString &reason);

private:
    bool deliverLeftBehind();
    void setHolding(bool holding, const QString &reason);

    FleetDb m_db;
    QString m_folder;
    std::shared_ptr<FleetSpool> m_spool;
    QTimer m_retry;
    bool m_holding = false;
};
