/*
 * Carries bytes between the host side and an in-process simulated instrument. write hands bytes
 * over through a queued call, fromInstrument gathers the answers in m_rx and announces Data, and
 * readAll takes the whole buffer in one swap. Line changes on open and unplug are posted to the
 * event loop rather than emitted inside the caller's call.
 */
#include "SimTransport.h"

#include "SimInstrument.h"

SimTransport::SimTransport(SimInstrument *instrument, QObject *parent)
    : Transport(parent), m_instrument(instrument ? instrument : new SimInstrument(this))
{
    connect(m_instrument, &SimInstrument::bytesToHost, this, &SimTransport::fromInstrument);
    connect(m_instrument, &SimInstrument::unplugged, this, &SimTransport::onUnplugged);
}

bool SimTransport::open()
{
    if (m_open)
        return true;
    if (!m_instrument || !m_instrument->isPlugged())
        return false;
    m_open = true;
    m_rx.clear();
    postEvent(CommEvent::Cts); // the lines came on
    return true;
}

void SimTransport::close()
{
    m_open = false;
    m_rx.clear();
}

bool SimTransport::write(const QByteArray &bytes)
{
    if (!m_open || !m_instrument)
        return false;
    // Because the call is queued, the instrument sees the bytes only after write has returned. The
    // QPointer copy is checked in case the instrument is destroyed in the meantime.
    QMetaObject::invokeMethod(
        m_instrument,
        [instrument = m_instrument, bytes] {
            if (instrument)
                instrument->receive(bytes);
        },
        Qt::QueuedConnection);
    return true;
}

QByteArray SimTransport::readAll()
{
    QByteArray bytes;
    // The swap hands over every buffered byte and leaves m_rx empty for the next answers.
    bytes.swap(m_rx);
    return bytes;
}

void SimTransport::fromInstrument(const QByteArray &bytes)
{
    // Answers that arrive while the transport is closed are dropped.
    if (!m_open)
        return;
    m_rx += bytes;
    emit commEvent(CommEvent::Data);
}

void SimTransport::onUnplugged()
{
    if (!m_open)
        return;
    // Like a serial port that vanishes: the lines drop while the port still counts as open, so
    // the host sees the change; then the port closes.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // close may already have run before this queued call, and then there is no line change
            // left to report.
            if (!m_open)
                return;
            emit commEvent(CommEvent::Cts);
            emit commEvent(CommEvent::Dsr);
            close();
        },
        Qt::QueuedConnection);
}

bool SimTransport::linesOn() const
{
    return m_open && m_instrument && m_instrument->isPlugged();
}

void SimTransport::postEvent(CommEvent code)
{
    QMetaObject::invokeMethod(
        this, [this, code] { emit commEvent(code); }, Qt::QueuedConnection);
}
