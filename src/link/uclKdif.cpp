/*
 * Gives clients one object for the instrument link. It owns a LinkEngine and five helpers, for
 * reading, writing, dumps, calibration and maintenance. Each helper is built with a reference to
 * the engine, and the constructor relays their signals to this object's own signals of the same
 * names.
 */
#include "link/uclKdif.h"

#include "link/Transport.h"

// The engine is handed to each helper, so it must be declared before them to be constructed first.
uclKdif::uclKdif(QObject *parent)
    : QObject(parent)
    , m_engine(this)
    , m_reading(m_engine, this)
    , m_writing(m_engine, this)
    , m_dumps(m_engine, this)
    , m_calibration(m_engine, this)
    , m_maintenance(m_engine, this)
{
    // Signal-to-signal connections: arguments pass through unchanged. InterMessage arrives from
    // the engine, reading and maintenance alike, and InstMessage from reading and calibration.
    connect(&m_engine, &LinkEngine::OnConnect, this, &uclKdif::OnConnect);
    connect(&m_engine, &LinkEngine::ConnectRetry, this, &uclKdif::ConnectRetry);
    connect(&m_engine, &LinkEngine::InterMessage, this, &uclKdif::InterMessage);
    connect(&m_engine, &LinkEngine::AlarmMessage, this, &uclKdif::AlarmMessage);
    connect(&m_engine, &LinkEngine::LinkLost, this, &uclKdif::LinkLost);
    connect(&m_engine, &LinkEngine::IrDAError, this, &uclKdif::IrDAError);
    connect(&m_engine, &LinkEngine::StsTransmit, this, &uclKdif::StsTransmit);
    connect(&m_engine, &LinkEngine::StsIdle, this, &uclKdif::StsIdle);
    connect(&m_engine, &LinkEngine::StatusChanged, this, &uclKdif::StatusChanged);
    connect(&m_engine, &LinkEngine::CancelRequested, this, &uclKdif::CancelRequested);
    connect(&m_reading, &LinkReading::InstMessage, this, &uclKdif::InstMessage);
    connect(&m_reading, &LinkReading::InterMessage, this, &uclKdif::InterMessage);
    connect(&m_writing, &LinkWriting::WriteProgress, this, &uclKdif::WriteProgress);
    connect(&m_dumps, &LinkDumps::DumpMessage, this, &uclKdif::DumpMessage);
    connect(&m_dumps, &LinkDumps::Beep, this, &uclKdif::Beep);
    connect(&m_calibration, &LinkCalibration::Densty, this, &uclKdif::Densty);
    connect(&m_calibration, &LinkCalibration::DenstyMissing, this, &uclKdif::DenstyMissing);
    connect(&m_calibration, &LinkCalibration::InstMessage, this, &uclKdif::InstMessage);
    connect(&m_maintenance, &LinkMaintenance::InterMessage, this, &uclKdif::InterMessage);
    connect(&m_maintenance, &LinkMaintenance::ActionPolled, this, &uclKdif::ActionPolled);
}

uclKdif::~uclKdif() = default;

// Ownership moves to the engine; this object keeps no pointer to the transport.
void uclKdif::setTransport(std::unique_ptr<Transport> transport)
{
    m_engine.setTransport(std::move(transport));
}
