#include "link/uclKdif.h"

#include "app/Messages.h"
#include "app/TimeSource.h"
#include "app/TqError.h"
#include "link/LinkGlobals.h"
#include "link/SerialTransport.h"
#include "link/SocketTransport.h"
#include "model/clsInstrument.h"
#include "protocol/Frame.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>

uclKdif::uclKdif(QObject *parent)
    : QObject(parent)
    , m_serial(new SerialTransport(this))
    , m_socket(new SocketTransport(this))
    , m_ownModel(std::make_unique<clsInstrument>())
    , m_instrument(m_ownModel.get())
{
    attachTransport(m_serial);
    attachTransport(m_socket);
    m_serial->setPortNumber(4);
    m_serial->setSettings(QStringLiteral("9600,n,8,1"));
    m_serial->setHandshaking(0);
    m_serial->setRts(false);
    m_serial->setDtr(false);

    connect(&m_tick, &QTimer::timeout, this, &uclKdif::onTick);
    setTimerEnabled(true);
    connect(&m_densTimer, &QTimer::timeout, this, &uclKdif::densityTick);
    watchNestedLoops();
}

uclKdif::~uclKdif()
{
    m_tick.stop();
    m_densTimer.stop();
    if (m_injected)
        m_injected->close();
    m_socket->close();
    m_serial->close();
}

// --- Properties ---------------------------------------------------------------------------------

qint16 uclKdif::Timeout() const
{
    return static_cast<qint16>(m_timeoutTicks / 10);
}

void uclKdif::setTimeout(qint16 seconds)
{
    const int ticks = seconds * 10;
    if (ticks > 32767 || ticks < -32768)
        throw TqError(TqError::Overflow, QStringLiteral("Timeout %1 s is too long").arg(seconds));
    m_timeoutTicks = static_cast<qint16>(ticks);
}

qint16 uclKdif::CommPort() const
{
    const Transport *t = activeTransport();
    if (t == m_serial)
        return static_cast<qint16>(m_serial->portNumber());
    if (t == m_socket)
        return static_cast<qint16>(m_socket->port());
    return 0;
}

void uclKdif::setCommPort(qint16 number)
{
    m_serial->setPortNumber(number);
    m_serial->setDeviceName(QString());
}

QString uclKdif::CommDevice() const
{
    return m_serial->portName();
}

void uclKdif::setCommDevice(const QString &name)
{
    m_serial->setDeviceName(name);
}

QString uclKdif::SocketEndpoint() const
{
    return m_socket->endpoint();
}

void uclKdif::setSocketEndpoint(const QString &hostPort)
{
    m_socket->setEndpoint(hostPort);
}

bool uclKdif::PortOpen() const
{
    return activeTransport()->isOpen();
}

void uclKdif::setPortOpen(bool open)
{
    Transport *t = activeTransport();
    if (!open) {
        m_restTicks = 0;
        t->close();
        return;
    }
    if (t->isOpen())
        return;
    if (t->open()) {
        m_portError.clear();
        return;
    }
    // Reported, never thrown: the caller reads PortOpen back. A port tried again and again for the
    // same reason is logged once.
    if (t->errorText() != m_portError)
        AddLog(t->errorText());
    m_portError = t->errorText();
}

bool uclKdif::DTREnable() const
{
    return activeTransport() == m_serial ? m_serial->dtr() : m_otherDtr;
}

void uclKdif::setDTREnable(bool on)
{
    Transport *t = activeTransport();
    if (t != m_serial)
        m_otherDtr = on;
    t->setDtr(on);
}

bool uclKdif::RTSEnable() const
{
    return activeTransport() == m_serial ? m_serial->rts() : m_otherRts;
}

void uclKdif::setRTSEnable(bool on)
{
    Transport *t = activeTransport();
    if (t != m_serial)
        m_otherRts = on;
    t->setRts(on);
}

qint16 uclKdif::Handshaking() const
{
    return activeTransport() == m_serial ? static_cast<qint16>(m_serial->handshaking()) : m_otherHandshaking;
}

void uclKdif::setHandshaking(qint16 mode)
{
    if (activeTransport() == m_serial)
        m_serial->setHandshaking(mode);
    else
        m_otherHandshaking = mode;
}

QString uclKdif::Settings() const
{
    return activeTransport() == m_serial ? m_serial->settings() : m_otherSettings;
}

void uclKdif::setSettings(const QString &text)
{
    if (activeTransport() == m_serial)
        m_serial->setSettings(text);
    else
        m_otherSettings = text;
}

qint32 uclKdif::FactCal(qint16 index) const
{
    if (index < 0 || index >= static_cast<qint16>(m_factCal.size()))
        throw TqError(TqError::SubscriptOutOfRange, QStringLiteral("FactCal index %1").arg(index));
    return m_factCal[static_cast<size_t>(index)];
}

void uclKdif::setFactCal(qint16 index, qint32 value)
{
    if (index < 0 || index >= static_cast<qint16>(m_factCal.size()))
        throw TqError(TqError::SubscriptOutOfRange, QStringLiteral("FactCal index %1").arg(index));
    m_factCal[static_cast<size_t>(index)] = value;
}

void uclKdif::setCancel(bool on)
{
    m_cancel = on;
    if (on) {
        endWaits(true);
        emit CancelRequested();
    }
}

void uclKdif::setInstrument(clsInstrument *model)
{
    if (model)
        m_instrument = model;
}

void uclKdif::setTimerEnabled(bool on)
{
    if (on)
        m_tick.start(TimeSource::interval(100));
    else
        m_tick.stop();
}

void uclKdif::setStatus(ExchangeState status)
{
    if (m_status == status)
        return;
    m_status = status;
    endWaits(false);
    emit StatusChanged(status);
}

// --- Transports ---------------------------------------------------------------------------------

void uclKdif::setTransport(std::unique_ptr<Transport> transport)
{
    if (m_injected)
        m_injected->close();
    m_injected = std::move(transport);
    if (m_injected)
        attachTransport(m_injected.get());
}

Transport *uclKdif::activeTransport() const
{
    if (m_injected)
        return m_injected.get();
    if (!m_serialComm && m_socket->available())
        return m_socket;
    return m_serial;
}

// --- Serial log and operations ------------------------------------------------------------------

void uclKdif::AddLog(const QString &text)
{
    m_log.addLine(text);
}

void uclKdif::logFrame(Msg message, QStringView frame)
{
    // The message's text around its one argument, in Latin-1, split once per message: a frame's
    // line is then a few appends, with no string formatted (it lies between an answer and the next
    // command).
    thread_local QHash<Msg, std::pair<QByteArray, QByteArray>> around;
    auto it = around.constFind(message);
    if (it == around.constEnd()) {
        const QString text = LoadMessage(message, {QStringLiteral("\x01")});
        const qsizetype at = text.indexOf(u'\x01');
        it =
            around.insert(message, at < 0 ? std::pair{text.toLatin1(), QByteArray()}
                                          : std::pair{text.left(at).toLatin1(), text.mid(at + 1).toLatin1()});
    }
    m_logLine.resize(0); // keeps its capacity from line to line
    m_logLine += it->first;
    Frame::appendVisible(m_logLine, frame);
    m_logLine += it->second;
    m_log.addLatin1Line(m_logLine);
}

void uclKdif::DataSend(const QString &Datas, bool InitFlag)
{
    // A frame sent ahead during a read left when the answer before it arrived (sendAhead): it is
    // only taken over here, with its time-out running since then.
    const bool takenOver = m_ahead.sent && !m_ahead.owed && Datas == m_ahead.frame;
    const bool logged = takenOver && m_ahead.logged;
    const bool written = takenOver ? m_ahead.written : transmit(Datas);
    m_ahead.sent = false;
    m_ahead.logged = false;
    m_ahead.beforeCut = false;
    m_ahead.owed = false;
    m_sendFailed = !written;
    m_lastSent = Datas;
    if (InitFlag)
        m_retryCount = 0;
    if (takenOver)
        m_cutPending = true; // its answer may be in already
    if (!logged)
        logFrame(Msg::SentFrame, Datas);
    if (!written) {
        // Nobody can answer a frame that never left: end the exchange now rather than let the
        // caller wait through every time-out of a closed or vanished port.
        AddLog(QStringLiteral("<<< Frame not sent: port closed >>>"));
        setStatus(XchgFailed);
    }
    m_log.flush(); // the command is out: the lines held since the answer follow it to the file
}

// Puts a frame on the line; the exchange's time-out starts now. Whatever the reader still holds
// belongs to the exchange before.
bool uclKdif::transmit(const QString &frame)
{
    return transmitBytes(frame.toLatin1());
}

bool uclKdif::transmitBytes(const QByteArray &bytes, bool clearReader)
{
    if (clearReader)
        m_reader.clear();
    const bool written = activeTransport()->write(bytes);
    emit StsTransmit();
    AnswerSeen = false;
    m_lineLost = false;
    m_timeoutCountdown = m_timeoutTicks;
    return written;
}

qint16 uclKdif::DisConnect()
{
    m_tickCount = 0;
    setStatus(XchgIdle);
    return 0;
}

void uclKdif::waitWhile(ExchangeState state)
{
    waitFor(state, false);
}

// Blocks in the event loop until Status leaves `state` (or, when cancellable, Cancel is set). Each
// pass handles what the event loop has: a pass ends after at least one event, so the waiting
// itself uses no CPU. Answers that arrived are cut here, after the receive signal has returned,
// rather than through a queued call: that saves a turn of the loop per answer, and no quit has to
// wake a loop that is about to return anyway. Waits nest (the decoder may wait for an exchange of
// its own); each ends on its own state.
void uclKdif::waitFor(ExchangeState state, bool cancellable)
{
    if (m_status != state || (cancellable && m_cancel))
        return;
    Wait wait{state, cancellable, false, m_wait};
    m_wait = &wait;
    while (!wait.over) {
        if (m_cutPending) {
            cutFrames();
        } else {
            m_log.flush(); // about to block: held lines must not wait for the answer
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    m_wait = wait.outer;
    // Text still waiting to be cut belongs to the wait around this one, or to the event loop.
    if (m_cutPending && !m_wait)
        queueCutting();
}

void uclKdif::endWaits(bool canceled)
{
    for (Wait *w = m_wait; w; w = w->outer)
        if (m_status != w->state || (canceled && w->cancellable))
            w->over = true;
}
