/*
 * Delivers spooled events over one database connection: attempt first drains spools that other
 * programs left in the folder, then its own. On any shortfall it closes the connection, reports
 * holding back and starts a single-shot retry timer. poke only triggers an attempt when not
 * already holding, leaving retries to the timer.
 */
#include "fleet/FleetWriter.h"

#include <QDir>
#include <QLockFile>

FleetWriter::FleetWriter(const FleetLocation &location, const QString &folder,
                         std::shared_ptr<FleetSpool> spool, int retryMs)
    : m_db(location), m_folder(folder), m_spool(std::move(spool)), m_retry(this)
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

bool FleetWriter::deliverLeftBehind()
{
    // Oldest modified first; this program's own spool is delivered after this sweep.
    const QStringList spools =
        QDir(m_folder).entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QString &name : spools) {
        const QString path = QDir(m_folder).filePath(name);
        if (path == m_spool->path())
            continue;
        // Claimed while its program runs; a claim whose program is gone is taken over.
        QLockFile claim(path + QStringLiteral(".lock"));
        claim.setStaleLockTime(0);
        if (!claim.tryLock(0))
            continue;
        // An incomplete delivery ends the sweep and fails the attempt, leaving the remaining
        // spools for the retry.
        if (!FleetSpool(path).deliver(m_db).complete())
            return false;
    }
    return true;
}

void FleetWriter::attempt()
{
    m_retry.stop();
    const bool leftBehind = deliverLeftBehind();
    if (leftBehind && m_spool->deliver(m_db).complete()) {
        setHolding(false, QString());
        return;
    }
    // A fresh connection at the next try: one to a server that went away stays broken.
    const QString reason = m_db.lastError().isEmpty() ? m_spool->error() : m_db.lastError();
    m_db.close();
    setHolding(true, reason);
    m_retry.start();
}

void FleetWriter::setHolding(bool holding, const QString &reason)
{
    // Emits only on a change of state, so repeated failed retries do not signal again.
    if (holding == m_holding)
        return;
    m_holding = holding;
    emit holdingBackChanged(holding, reason);
}
