/*
 * Links a simulated instrument to a single TCP client on the loopback address. Bytes from the
 * client go to receive, and the instrument's bytesToHost answers are written to whichever client
 * is current. Unplugging the instrument aborts that client.
 */
#include "SimTcpEndpoint.h"

#include "SimInstrument.h"

#include <QTcpSocket>

SimTcpEndpoint::SimTcpEndpoint(SimInstrument *instrument, QObject *parent)
    : QObject(parent), m_instrument(instrument)
{
    connect(&m_server, &QTcpServer::newConnection, this, &SimTcpEndpoint::accept);
    // While no client is connected, the instrument's answers are dropped.
    connect(m_instrument, &SimInstrument::bytesToHost, this, [this](const QByteArray &bytes) {
        if (m_client)
            m_client->write(bytes);
    });
    connect(m_instrument, &SimInstrument::unplugged, this, &SimTcpEndpoint::dropClient);
}

bool SimTcpEndpoint::listen(quint16 port, QString *error)
{
    if (m_server.listen(QHostAddress::LocalHost, port))
        return true;
    if (error)
        *error = m_server.errorString();
    return false;
}

void SimTcpEndpoint::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // A connection is reset at once while another client is held or the instrument is
        // unplugged.
        if (m_client || !m_instrument->isPlugged()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_client = socket;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket] { m_instrument->receive(socket->readAll()); });
        // Once the socket is deleted, the QPointer in m_client turns null, so the next connection
        // is accepted.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void SimTcpEndpoint::dropClient()
{
    if (!m_client)
        return;
    m_client->abort();
    m_client->deleteLater();
    m_client.clear();
}
