/*
 * Implements the scripted transport. Writes are recorded and handed to the responder at once.
 * Replies and events are queued onto the event loop, so they arrive after the current call
 * returns. Queued data is added to a pending buffer that readAll drains.
 */
#include "support/FakeTransport.h"

#include <QMetaObject>

bool FakeTransport::open()
{
    m_open = true;
    if (m_lines)
        event(CommEvent::Cts);
    return true;
}

bool FakeTransport::write(const QByteArray &bytes)
{
    if (!m_open)
        return false;
    m_written.append(QString::fromLatin1(bytes));
    if (m_responder)
        m_responder(*this, m_written.last());
    return true;
}

QByteArray FakeTransport::readAll()
{
    QByteArray out;
    // Swapping empties the pending buffer, so each byte is returned by only one readAll.
    out.swap(m_pending);
    return out;
}

void FakeTransport::reply(const QByteArray &bytes, int pieces)
{
    // For example, 10 bytes in 3 pieces gives step 4 and pieces of 4, 4 and 2. A count of -1 gives
    // step 1, and 0 is treated as 1.
    const qsizetype count = pieces < 0 ? bytes.size() : qMax(1, pieces);
    const qsizetype step = qMax<qsizetype>(1, (bytes.size() + count - 1) / count);
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        const QByteArray piece = bytes.mid(at, step);
        QMetaObject::invokeMethod(
            this,
            [this, piece] {
                // A transport closed before delivery drops the piece.
                if (!m_open)
                    return;
                m_pending += piece;
                emit commEvent(CommEvent::Data);
            },
            Qt::QueuedConnection);
    }
}

void FakeTransport::event(CommEvent code)
{
    QMetaObject::invokeMethod(
        this, [this, code] { emit commEvent(code); }, Qt::QueuedConnection);
}

void FakeTransport::setLines(bool on)
{
    m_lines = on;
    event(CommEvent::Cts);
}
