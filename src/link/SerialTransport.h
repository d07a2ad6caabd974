#pragma once

#include "link/Transport.h"

#include <QSerialPort>
#include <QString>

// The serial line to the instrument (the USB IrDA converter shows up as a serial port).
//
// Port: a device name ("/dev/ttyUSB0", "/dev/pts/3", "COM7") or, when none is given, the port
// number (4 → "COM4" on Windows, "ttyS3" elsewhere). Settings text "baud,parity,data,stop", for
// example "921600,n,8,1". Handshaking: 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both (hardware).
//
// Modem lines: QSerialPort has no change signal, so poll() (the engine's tick) reads them and
// raises 3 (CTS) / 4 (DSR) on a change. Where they cannot be read (pseudo-terminals, some
// adapters) they read as on while the port is open. Right after opening, a 3 is raised when
// either line reads on, so the engine starts probing.
//
// A port that goes away (unplugged adapter, closed pseudo-terminal master) shows as ResourceError,
// or as read/write errors that repeat or whose device file is gone: the port is then closed once
// through a queued call, after a 3 with both lines off has been raised, and further errors are
// ignored.
class SerialTransport : public Transport
{
    Q_OBJECT

public:
    explicit SerialTransport(QObject *parent = nullptr);
    ~SerialTransport() override;

    Kind kind() const override { return Serial; }

    int portNumber() const { return m_portNumber; }
    void setPortNumber(int number);
    // An explicit device name wins over the port number; empty to use the number again.
    QString deviceName() const { return m_deviceName; }
    void setDeviceName(const QString &name);
    // The name handed to QSerialPort.
    QString portName() const;

    QString settings() const { return m_settings; }
    // Throws TqError(InvalidCall) for a text that is not "baud,parity,data,stop".
    void setSettings(const QString &text);
    int handshaking() const { return m_handshaking; }
    void setHandshaking(int mode);

    bool open() override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray &bytes) override;
    QByteArray readAll() override;

    bool cts() const override;
    bool dsr() const override;
    bool rts() const { return m_rts; }
    bool dtr() const { return m_dtr; }
    void setRts(bool on) override;
    void setDtr(bool on) override;

    void poll() override;

    // One line saying why the last open() failed ("" after a good open).
    QString errorText() const override { return m_errorText; }

private:
    struct LineSettings
    {
        qint32 baud = 9600;
        QSerialPort::Parity parity = QSerialPort::NoParity;
        QSerialPort::DataBits dataBits = QSerialPort::Data8;
        QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    };
    static bool parseSettings(const QString &text, LineSettings *out);
    void applyLineSettings();
    void onError(QSerialPort::SerialPortError error);
    void portVanished();
    bool deviceFileGone() const;
    // The device file of the port ("/dev/ttyUSB0"); empty where ports have none (Windows).
    QString devicePath() const;
    bool readLines(bool *cts, bool *dsr);
    qsizetype writeDirect(const QByteArray &bytes);

    QSerialPort m_port;
    int m_portNumber = 4;
    QString m_deviceName;
    QString m_settings = QStringLiteral("9600,n,8,1");
    LineSettings m_line;
    int m_handshaking = 0;
    bool m_rts = false;
    bool m_dtr = false;
    bool m_linesReadable = true;
    bool m_cts = false;
    bool m_dsr = false;
    bool m_vanished = false;
    bool m_ioErrorSeen = false;
    QString m_errorText;
};
