#pragma once

#include <QByteArray>
#include <QObject>

// Every happening on the line, as a transport reports it through Transport::commEvent(). The
// numbers are fixed: the link logs an event it does not know by its number.
enum class CommEvent : int {
    // Data arrived: read them with readAll().
    Data = 2,
    // A modem line changed: read both with cts()/dsr().
    Cts = 3,
    Dsr = 4,
    // Line errors: break, framing, overrun, receive buffer overflow, parity, transmit buffer full,
    // device control block error.
    Break = 1001,
    Framing = 1004,
    Overrun = 1006,
    RxOverflow = 1008,
    Parity = 1009,
    TxFull = 1010,
    DeviceControl = 1011,
    // Socket transport: connected; or failed, lastError() holding the Winsock-style number
    // (10060 time-out, 10061 refused, 10048 address in use, 10054 reset by the peer).
    LinkEstablished = 1020,
    SocketError = 1021,
};

// One byte pipe to the instrument, as the link engine sees it. Implementations: SerialTransport
// (QSerialPort), SocketTransport (QTcpSocket in the place of an IrDA adapter) and SimTransport (the
// in-process simulated instrument). Bytes are the wire bytes; the engine maps them to Latin-1 text.
//
// Every happening on the line is reported through commEvent() as a CommEvent. Events are emitted
// from the Qt event loop of the owning thread, never from inside write(), and every receiver is
// connected directly.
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
    void commEvent(CommEvent code);
};
