#include "fleet/FleetRecorder.h"

#include "fleet/FleetWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QUuid>

namespace {

QString newSpoolPath(const QString &folder)
{
    QDir().mkpath(folder);
    return QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                 QStringLiteral(".jsonl"));
}

} // namespace

FleetRecorder::FleetRecorder(const FleetLocation &location, const QString &spoolFolder, QObject *parent,
                             int retryMs)
    : QObject(parent)
    , m_location(location)
    , m_folder(spoolFolder)
    , m_spool(std::make_shared<FleetSpool>(newSpoolPath(spoolFolder)))
    , m_claim(std::make_unique<QLockFile>(m_spool->path() + QStringLiteral(".lock")))
    , m_writer(new FleetWriter(location, spoolFolder, m_spool, retryMs))
{
    m_claim->setStaleLockTime(0); // held as long as this program runs
    m_claim->tryLock(0);
    m_writer->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
    connect(m_writer, &FleetWriter::holdingBackChanged, this, &FleetRecorder::onHoldingBackChanged);
    m_thread.setObjectName(QStringLiteral("fleet record"));
    m_thread.start();
    // Whatever earlier programs left behind goes first.
    QMetaObject::invokeMethod(m_writer, &FleetWriter::poke, Qt::QueuedConnection);
}

FleetRecorder::~FleetRecorder()
{
    QMetaObject::invokeMethod(m_writer, &FleetWriter::attempt, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString FleetRecorder::defaultSpoolFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(folder).filePath(QStringLiteral("TQ5000AlarmOnOff/fleet-spool"));
}

int FleetRecorder::heldBackIn(const QString &folder)
{
    int n = 0;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.jsonl")}, QDir::Files))
        n += FleetSpool(QDir(folder).filePath(name)).pending();
    return n;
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
    if (!m_spool->append(event)) {
        m_error = m_spool->error();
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
