#pragma once

#include <QByteArray>
#include <QObject>

// One byte pipe to the instrument, as the link engine sees it. Implementations: SerialTransport
// (QSerialPort), SocketTransport (QTcpSocket in the place of an IrDA adapter) and SimTransport (the
// in-process simulated instrument). Bytes are the wire bytes; the engine maps them to Latin-1 text.
//
// Every happening on the line is reported through commEvent() with the engine's event codes:
//   2           data arrived (read them with readAll())
//   3, 4        CTS / DSR changed (read the lines with cts()/dsr())
//   1001-1011   line errors (1001 break, 1004 framing, 1006 overrun, 1008 receive overflow,
//               1009 parity, 1010 transmit buffer full, 1011 device control block error)
//   1020        link established (socket transport)
//   1021        socket error; lastError() holds the Winsock-style number (10060, 10061, 10048, 10054)
// Events are emitted from the Qt event loop of the owning thread, never from inside write().
class Transport : public QObject
{
    Q_OBJECT

public:
    enum Kind { Serial, Socket, Simulated };

    using QObject::QObject;
    ~Transport() override = default;

    virtual Kind kind() const = 0;

    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Hands the bytes to the line; false when the transport is not open.
    virtual bool write(const QByteArray &bytes) = 0;
    // Everything received and not yet read.
    virtual QByteArray readAll() = 0;

    // Modem lines. Transports without them report both on while open.
    virtual bool cts() const { return isOpen(); }
    virtual bool dsr() const { return isOpen(); }
    virtual void setRts(bool on) { Q_UNUSED(on); }
    virtual void setDtr(bool on) { Q_UNUSED(on); }

    // The last error number (socket transport: Winsock-style number), 0 when none.
    virtual int lastError() const { return 0; }

    // One line saying why the last open() failed or the link broke ("" when nothing failed).
    virtual QString errorText() const { return {}; }

    // Called on the engine's 100 ms tick: poll modem lines, drain a stuck port.
    virtual void poll() { }

Q_SIGNALS:
    void commEvent(int code);
};
