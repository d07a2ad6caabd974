#include "fleet/FleetWriter.h"

FleetWriter::FleetWriter(const FleetLocation &location, const QString &spoolPath, int retryMs)
    : m_db(location), m_spool(spoolPath), m_retry(this)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryMs);
    connect(&m_retry, &QTimer::timeout, this, &FleetWriter::attempt);
}

void FleetWriter::poke()
{
    if (!m_holding)
        attempt();
}

void FleetWriter::attempt()
{
    m_retry.stop();
    const FleetSpool::Delivery d = m_spool.deliver(m_db);
    if (d.busy) {
        m_retry.start(); // another program delivers: look again later
        return;
    }
    if (d.complete()) {
        setHolding(false, QString());
        return;
    }
    // A fresh connection at the next try: one to a server that went away stays broken.
    const QString reason = m_db.lastError().isEmpty() ? m_spool.error() : m_db.lastError();
    m_db.close();
    setHolding(true, reason);
    m_retry.start();
}

void FleetWriter::setHolding(bool holding, const QString &reason)
{
    if (holding == m_holding)
        return;
    m_holding = holding;
    emit holdingBackChanged(holding, reason);
}
