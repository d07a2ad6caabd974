#pragma once

#include "link/Transport.h"

#include <QAbstractSocket>
#include <QTcpSocket>
#include <QTimer>

// A TCP link standing where an IrDA adapter stood: connects to "host:port" when opened.
// Events: LinkEstablished once connected, Data when data arrive, SocketError on any socket error
// with lastError()
// holding the Winsock-style number (10060 time-out, 10061 refused, 10048 address in use,
// 10054 reset by the peer). A connection attempt that hangs is given up after the connect time-out.
class SocketTransport : public Transport
{
    Q_OBJECT

public:
    static constexpr int ConnectTimeoutMs = 5000;

    explicit SocketTransport(QObject *parent = nullptr);

    Kind kind() const override { return Socket; }

    QString endpoint() const { return m_endpoint; }
    // "host:port"; an empty or malformed text makes the transport unavailable.
    void setEndpoint(const QString &hostPort);
    // True when an endpoint is configured: the transport can then be chosen.
    bool available() const { return m_port != 0; }
    quint16 port() const { return m_port; }

    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    // The lines of a socket are on while it is connected: a socket the other end closed carries
    // nothing, although it stays open until closed or connected again.
    bool cts() const override { return m_open && m_socket.state() == QAbstractSocket::ConnectedState; }
    bool dsr() const override { return cts(); }
    // Open but neither connected nor connecting: the other end closed or refused.
    bool broken() const { return m_open && m_socket.state() == QAbstractSocket::UnconnectedState; }
    bool write(const QByteArray &bytes) override;
    QByteArray readAll() override;

    int lastError() const override { return m_lastError; }
    QString errorText() const override { return m_errorText; }

    // Winsock-style number of a socket error.
    static int winsockNumber(QAbstractSocket::SocketError error);

private:
    void onError(QAbstractSocket::SocketError error);
    void fail(int number, const QString &text);

    QTcpSocket m_socket;
    QTimer m_connectTimer;
    QString m_endpoint;
    QString m_host;
    quint16 m_port = 0;
    bool m_open = false;
    int m_lastError = 0;
    QString m_errorText;
};
