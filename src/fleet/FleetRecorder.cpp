#include "fleet/FleetRecorder.h"

#include <QFile>

FleetRecorder::FleetRecorder(const FleetLocation &location, const QString &spoolPath, QObject *parent)
    : QObject(parent), m_db(location), m_spool(spoolPath)
{ }

bool FleetRecorder::databaseWanted()
{
    return !m_sinceFailure.isValid() || m_sinceFailure.hasExpired(m_retryMs);
}

void FleetRecorder::setHolding(bool holding, const QString &reason)
{
    if (holding)
        m_sinceFailure.start();
    else
        m_sinceFailure.invalidate();
    if (holding == m_holding)
        return;
    m_holding = holding;
    emit holdingBackChanged(holding, reason);
}

bool FleetRecorder::deliverSpool()
{
    if (!QFile::exists(m_spool.path()))
        return true;
    return m_spool.deliver(m_db).complete();
}

void FleetRecorder::deliverHeldBack()
{
    if (!databaseWanted())
        return;
    if (deliverSpool())
        setHolding(false, QString());
    else {
        m_db.close();
        setHolding(true, m_db.lastError());
    }
}

bool FleetRecorder::record(FleetEvent event)
{
    if (event.technician.isEmpty())
        event.technician = m_technician;
    if (event.bench.isEmpty())
        event.bench = m_bench;
    if (!event.instrument.identified()) {
        m_error = QStringLiteral("An event of an instrument without a serial number is not recorded.");
        return false;
    }
    if (databaseWanted() && deliverSpool()) {
        const FleetDb::Stored stored = m_db.record(event);
        if (stored != FleetDb::Stored::Failed) {
            setHolding(false, QString());
            return true;
        }
        if (!m_db.lastFailureTransient()) {
            // Refused for itself by a working database: kept aside, never retried in a loop.
            m_error = m_db.lastError();
            m_spool.setAside(event);
            return false;
        }
    }
    // Unreachable or busy: keep the event for later. A fresh connection is made at the next try.
    if (!m_sinceFailure.isValid() || databaseWanted()) {
        m_db.close();
        setHolding(true, m_db.lastError());
    }
    if (m_spool.append(event))
        return true;
    m_error = m_spool.error();
    return false;
}
