/*
 * Implements the TCP transport. setEndpoint() splits "host:port" into host and port, open() starts
 * an asynchronous connect plus a single-shot timer, and the socket's signals are turned into
 * CommEvents. A connect still pending when the timer fires is aborted and reported as SocketError
 * with the time-out number. Any other socket error goes through onError() to fail(), which stores
 * the number and text before emitting, so receivers can read lastError() and errorText(). m_open
 * is the transport's own flag, set before the connection exists, so errors that follow close() are
 * dropped.
 */
#include "link/SocketTransport.h"

#include "app/TimeSource.h"

namespace {

// Shared by the connect timer and winsockNumber(), so a hung connect and a socket time-out report
// the same number.
constexpr int WsaTimedOut = 10060;

} // namespace

SocketTransport::SocketTransport(QObject *parent) : Transport(parent)
{
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        // A connection that came up just as the timer expired is kept rather than aborted.
        if (m_socket.state() == QAbstractSocket::ConnectedState)
            return;
        m_socket.abort();
        fail(WsaTimedOut, QStringLiteral("Connection to %1 timed out.").arg(m_endpoint));
    });
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_connectTimer.stop();
        m_lastError = 0;
        emit commEvent(CommEvent::LinkEstablished);
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] { emit commEvent(CommEvent::Data); });
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &SocketTransport::onError);
}

void SocketTransport::setEndpoint(const QString &hostPort)
{
    m_endpoint = hostPort.trimmed();
    m_host.clear();
    m_port = 0;
    // Splitting at the last colon keeps IPv6 hosts intact: "localhost:5000" gives host "localhost"
    // and port 5000. No colon, or a colon first, leaves port 0, so available() is false.
    const qsizetype colon = m_endpoint.lastIndexOf(u':');
    if (colon <= 0)
        return;
    bool ok = false;
    const uint port = m_endpoint.mid(colon + 1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return;
    m_host = m_endpoint.left(colon);
    if (m_host.startsWith(u'[') && m_host.endsWith(u']')) // "[::1]:5000"
        m_host = m_host.mid(1, m_host.size() - 2);
    m_port = static_cast<quint16>(port);
}

bool SocketTransport::open()
{
    if (!available()) {
        m_errorText = QStringLiteral("No socket endpoint (host:port) is configured.");
        return false;
    }
    if (m_open)
        return true;
    // Set before the connection exists, so isOpen() is true while connecting, but cts() stays
    // false until connected.
    m_open = true;
    m_lastError = 0;
    m_errorText.clear();
    m_socket.connectToHost(m_host, m_port);
    m_connectTimer.start(TimeSource::interval(ConnectTimeoutMs));
    return true;
}

void SocketTransport::close()
{
    m_open = false;
    m_connectTimer.stop();
    m_socket.abort();
}

bool SocketTransport::write(const QByteArray &bytes)
{
    if (!m_open || m_socket.state() != QAbstractSocket::ConnectedState)
        return false;
    // A partial write counts as a failure.
    return m_socket.write(bytes) == bytes.size();
}

QByteArray SocketTransport::readAll()
{
    return m_socket.readAll();
}

int SocketTransport::winsockNumber(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::RemoteHostClosedError: return 10054;
    case QAbstractSocket::SocketTimeoutError: return WsaTimedOut;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::NetworkError: return 10050;
    default: return 10004; // any other failure of the call
    }
}

void SocketTransport::onError(QAbstractSocket::SocketError error)
{
    if (!m_open)
        return; // errors of a socket we closed ourselves
    m_connectTimer.stop();
    fail(winsockNumber(error), m_socket.errorString());
}

void SocketTransport::fail(int number, const QString &text)
{
    m_lastError = number;
    m_errorText = text;
    emit commEvent(CommEvent::SocketError);
}
