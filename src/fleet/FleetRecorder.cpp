#include "fleet/FleetRecorder.h"

#include "fleet/FleetWriter.h"

#include <QCoreApplication>

FleetRecorder::FleetRecorder(const FleetLocation &location, const QString &spoolPath, QObject *parent,
                             int retryMs)
    : QObject(parent), m_spool(spoolPath), m_writer(new FleetWriter(location, spoolPath, retryMs))
{
    m_writer->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
    connect(m_writer, &FleetWriter::holdingBackChanged, this, &FleetRecorder::onHoldingBackChanged);
    m_thread.setObjectName(QStringLiteral("fleet record"));
    m_thread.start();
    // Whatever an earlier run left in the spool goes first.
    QMetaObject::invokeMethod(m_writer, &FleetWriter::poke, Qt::QueuedConnection);
}

FleetRecorder::~FleetRecorder()
{
    QMetaObject::invokeMethod(m_writer, &FleetWriter::attempt, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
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
    if (!m_spool.append(event)) {
        m_error = m_spool.error();
        return false;
    }
    QMetaObject::invokeMethod(m_writer, &FleetWriter::poke, Qt::QueuedConnection);
    return true;
}

void FleetRecorder::deliverNow()
{
    QMetaObject::invokeMethod(m_writer, &FleetWriter::attempt, Qt::QueuedConnection);
}

void FleetRecorder::sync()
{
    // The writer works through its queue in order: an empty call returns after everything before it.
    QMetaObject::invokeMethod(
        m_writer, [] {}, Qt::BlockingQueuedConnection);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void FleetRecorder::onHoldingBackChanged(bool holding, const QString &reason)
{
    m_holding = holding;
    emit holdingBackChanged(holding, reason);
}
