#pragma once

#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;
class SimInstrument;

// A TCP listener on 127.0.0.1 in front of a simulated instrument, standing where an IrDA adapter
// stands. One host at a time: a second connection is refused while one is up. Unplugging the
// instrument aborts the connection (the host sees a reset); the listener stays, so the host can
// connect again after the instrument is plugged back in.
class SimTcpEndpoint : public QObject
{
    Q_OBJECT

public:
    explicit SimTcpEndpoint(SimInstrument *instrument, QObject *parent = nullptr);

    // Listens on 127.0.0.1:`port` (0 picks a free port); false with `error` when it cannot.
    bool listen(quint16 port, QString *error = nullptr);
    quint16 port() const { return m_server.serverPort(); }
    bool hasClient() const { return !m_client.isNull(); }

private:
    void accept();
    void dropClient();

    SimInstrument *m_instrument;
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
};
