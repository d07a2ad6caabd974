#include "link/SerialTransport.h"

#include "app/TqError.h"
#include "link/PortPermission.h"

#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

SerialTransport::SerialTransport(QObject *parent) : Transport(parent)
{
    parseSettings(m_settings, &m_line);
    connect(&m_port, &QSerialPort::readyRead, this, [this] {
        m_ioErrorSeen = false; // the line works again after a passing read error
        emit commEvent(CommEvent::Data);
    });
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialTransport::onError);
}

SerialTransport::~SerialTransport()
{
    m_port.disconnect(this);
    if (m_port.isOpen())
        m_port.close();
}

void SerialTransport::setPortNumber(int number)
{
    m_portNumber = number;
}

void SerialTransport::setDeviceName(const QString &name)
{
    m_deviceName = name.trimmed();
}

QString SerialTransport::portName() const
{
    if (!m_deviceName.isEmpty())
        return m_deviceName;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(m_portNumber);
#else
    return QStringLiteral("ttyS%1").arg(m_portNumber > 0 ? m_portNumber - 1 : 0);
#endif
}

bool SerialTransport::parseSettings(const QString &text, LineSettings *out)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return false;
    bool ok = false;
    LineSettings s;
    s.baud = parts.at(0).trimmed().toInt(&ok);
    if (!ok || s.baud <= 0)
        return false;

    const QString parity = parts.at(1).trimmed().toLower();
    if (parity == u"n")
        s.parity = QSerialPort::NoParity;
    else if (parity == u"e")
        s.parity = QSerialPort::EvenParity;
    else if (parity == u"o")
        s.parity = QSerialPort::OddParity;
    else if (parity == u"m")
        s.parity = QSerialPort::MarkParity;
    else if (parity == u"s")
        s.parity = QSerialPort::SpaceParity;
    else
        return false;

    const int bits = parts.at(2).trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return false;
    s.dataBits = static_cast<QSerialPort::DataBits>(bits);

    const QString stop = parts.at(3).trimmed();
    if (stop == u"1")
        s.stopBits = QSerialPort::OneStop;
    else if (stop == u"1.5")
        s.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == u"2")
        s.stopBits = QSerialPort::TwoStop;
    else
        return false;
    *out = s;
    return true;
}

void SerialTransport::setSettings(const QString &text)
{
    LineSettings s;
    if (!parseSettings(text, &s))
        throw TqError(TqError::InvalidCall, QStringLiteral("Invalid port settings \"%1\"").arg(text));
    m_settings = text.trimmed();
    m_line = s;
    if (m_port.isOpen())
        applyLineSettings();
}

void SerialTransport::setHandshaking(int mode)
{
    m_handshaking = mode;
    if (m_port.isOpen())
        applyLineSettings();
}

void SerialTransport::applyLineSettings()
{
    // Failures here (a pseudo-terminal refusing a baud rate or flow control) are not fatal: the
    // line either works as it is or the instrument does not answer, which the engine handles.
    m_port.setBaudRate(m_line.baud);
    m_port.setParity(m_line.parity);
    m_port.setDataBits(m_line.dataBits);
    m_port.setStopBits(m_line.stopBits);
    QSerialPort::FlowControl flow = QSerialPort::NoFlowControl;
    if (m_handshaking == 1)
        flow = QSerialPort::SoftwareControl;
    else if (m_handshaking >= 2)
        flow = QSerialPort::HardwareControl;
    m_port.setFlowControl(flow);
    m_port.clearError();
}

bool SerialTransport::open()
{
    if (m_port.isOpen())
        return true;
    m_port.setPortName(portName());
    m_vanished = false;
    m_ioErrorSeen = false;
    if (!m_port.open(QIODevice::ReadWrite)) {
        const QString name = portName();
        switch (m_port.error()) {
        case QSerialPort::PermissionError: m_errorText = PortPermissionText(name, devicePath()); break;
        case QSerialPort::DeviceNotFoundError:
            m_errorText = QStringLiteral("Port %1 does not exist.").arg(name);
            break;
        default:
            m_errorText = QStringLiteral("Port %1 could not be opened: %2.").arg(name, m_port.errorString());
            break;
        }
        m_port.clearError();
        return false;
    }
    m_errorText.clear();
    applyLineSettings();
    setRts(m_rts);
    setDtr(m_dtr);
    m_port.clear();

    bool cts = false;
    bool dsr = false;
    m_linesReadable = readLines(&cts, &dsr);
    m_cts = cts;
    m_dsr = dsr;
    m_port.clearError();
    // Report lines that are already on (or cannot be read) so that probing starts.
    if (this->cts() || this->dsr())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_port.isOpen())
                    emit commEvent(CommEvent::Cts);
            },
            Qt::QueuedConnection);
    return true;
}

void SerialTransport::close()
{
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
    m_cts = m_dsr = false;
}

bool SerialTransport::isOpen() const
{
    return m_port.isOpen();
}

bool SerialTransport::write(const QByteArray &bytes)
{
    if (!m_port.isOpen() || m_vanished)
        return false;
    const QByteArray rest = bytes.mid(writeDirect(bytes));
    if (rest.isEmpty())
        return true;
    if (m_port.write(rest) != rest.size())
        return false;
    // Handed to the line now rather than on the next event-loop turn: the instrument is waiting.
    m_port.flush();
    return true;
}

// A command is a few bytes and the line is idle when it goes out: written straight to the device
// it leaves at once, without arming the port's write notifier (which costs two wake-ups of the
// event loop per command). Whatever does not go out this way (the driver's buffer is full, an
// error) is left to the port, which queues it and reports errors its usual way. Returns the number
// of bytes written.
qsizetype SerialTransport::writeDirect(const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    if (m_port.bytesToWrite() > 0)
        return 0; // earlier bytes still queued: keep the order
    const auto fd = static_cast<int>(m_port.handle());
    if (fd < 0)
        return 0;
    ssize_t n = -1;
    do {
        n = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    } while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<qsizetype>(n) : 0;
#else
    Q_UNUSED(bytes);
    return 0;
#endif
}

// What the port has buffered. QIODevice::readAll() would grow a chunk-sized array and ask the
// device once more for nothing; the port's buffer holds everything it read already.
QByteArray SerialTransport::readAll()
{
    if (!m_port.isOpen())
        return {};
    const qint64 buffered = m_port.bytesAvailable();
    return buffered > 0 ? m_port.read(buffered) : m_port.readAll();
}

bool SerialTransport::cts() const
{
    if (!m_port.isOpen() || m_vanished)
        return false;
    return m_linesReadable ? m_cts : true;
}

bool SerialTransport::dsr() const
{
    if (!m_port.isOpen() || m_vanished)
        return false;
    return m_linesReadable ? m_dsr : true;
}

void SerialTransport::setRts(bool on)
{
    m_rts = on;
    // Refused on pseudo-terminals and under hardware flow control: not an error for the link.
    if (m_port.isOpen() && !m_vanished && m_handshaking < 2) {
        m_port.setRequestToSend(on);
        m_port.clearError();
    }
}

void SerialTransport::setDtr(bool on)
{
    m_dtr = on;
    if (m_port.isOpen() && !m_vanished) {
        m_port.setDataTerminalReady(on);
        m_port.clearError();
    }
}

bool SerialTransport::readLines(bool *cts, bool *dsr)
{
    const QSerialPort::PinoutSignals pins = m_port.pinoutSignals();
    if (m_port.error() != QSerialPort::NoError) {
        m_port.clearError();
        return false;
    }
    *cts = pins.testFlag(QSerialPort::ClearToSendSignal);
    *dsr = pins.testFlag(QSerialPort::DataSetReadySignal);
    return true;
}

void SerialTransport::poll()
{
    if (!m_port.isOpen() || m_vanished)
        return;
    // Qt 6.4 can leave the read notifier off after a stale errno: fetch waiting bytes here so an
    // answer is never stuck in the driver. Waits 0 ms.
    if (m_port.bytesAvailable() == 0 && !m_port.waitForReadyRead(0) &&
        m_port.error() == QSerialPort::TimeoutError)
        m_port.clearError(); // nothing waiting: not an error
    if (m_vanished || !m_port.isOpen() || !m_linesReadable)
        return;

    bool cts = m_cts;
    bool dsr = m_dsr;
    if (!readLines(&cts, &dsr)) {
        m_linesReadable = false;
        return;
    }
    const bool ctsChanged = cts != m_cts;
    const bool dsrChanged = dsr != m_dsr;
    m_cts = cts;
    m_dsr = dsr;
    if (ctsChanged)
        emit commEvent(CommEvent::Cts);
    if (dsrChanged)
        emit commEvent(CommEvent::Dsr);
}

void SerialTransport::onError(QSerialPort::SerialPortError error)
{
    if (m_vanished)
        return;
    switch (error) {
    case QSerialPort::ResourceError: portVanished(); break;
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        // One read or write error can be a hiccup; a repeat, or a device file that is gone, means
        // the adapter was pulled.
        if (m_ioErrorSeen || deviceFileGone()) {
            portVanished();
        } else {
            m_ioErrorSeen = true;
        }
        break;
    default:
        // NoError after open(), NotOpenError after close(), UnsupportedOperationError for the
        // modem lines of a pseudo-terminal, time-outs: all normal here.
        break;
    }
}

QString SerialTransport::devicePath() const
{
#ifdef Q_OS_WIN
    return {}; // COM ports have no device file to look at
#else
    const QString name = m_port.portName();
    return name.startsWith(u'/') ? name : QStringLiteral("/dev/") + name;
#endif
}

bool SerialTransport::deviceFileGone() const
{
    const QString path = devicePath();
    return !path.isEmpty() && !QFileInfo::exists(path);
}

void SerialTransport::portVanished()
{
    m_vanished = true;
    // Queued: the error may come from inside write() or a read notification. The lines-off event
    // goes out while the port still counts as open, so the engine handles it; then the port is
    // closed once.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_port.isOpen())
                return;
            emit commEvent(CommEvent::Cts);
            close();
        },
        Qt::QueuedConnection);
}
