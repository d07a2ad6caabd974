// The exchange engine: properties, the transport in use, sending, waits and the serial log.

#include "link/LinkEngine.h"

#include "app/Messages.h"
#include "app/ShownText.h"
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
#include <QTimer>

LinkEngine::LinkEngine(QObject *parent)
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

    addRule(
        QStringLiteral("RC,R"), [this](const LinkAnswer &a) { return answerRC_R(a); }, Refusal::ForRule);
    connect(&m_tick, &QTimer::timeout, this, &LinkEngine::onTick);
    setTimerEnabled(true);
    watchNestedLoops();
}

LinkEngine::~LinkEngine()
{
    m_tick.stop();
    if (m_injected)
        m_injected->close();
    m_socket->close();
    m_serial->close();
}

// --- Properties ---------------------------------------------------------------------------------

qint16 LinkEngine::Timeout() const
{
    return static_cast<qint16>(m_timeoutTicks / 10);
}

void LinkEngine::setTimeout(qint16 seconds)
{
    const int ticks = seconds * 10;
    if (ticks > 32767 || ticks < -32768)
        throw TqError(TqError::Overflow, QStringLiteral("Timeout %1 s is too long").arg(seconds));
    m_timeoutTicks = static_cast<qint16>(ticks);
}

qint16 LinkEngine::CommPort() const
{
    const Transport *t = activeTransport();
    if (t == m_serial)
        return static_cast<qint16>(m_serial->portNumber());
    if (t == m_socket)
        return static_cast<qint16>(m_socket->port());
    return 0;
}

void LinkEngine::setCommPort(qint16 number)
{
    m_serial->setPortNumber(number);
    m_serial->setDeviceName(QString());
}

QString LinkEngine::CommDevice() const
{
    return m_serial->portName();
}

void LinkEngine::setCommDevice(const QString &name)
{
    m_serial->setDeviceName(name);
}

QString LinkEngine::SocketEndpoint() const
{
    return m_socket->endpoint();
}

void LinkEngine::setSocketEndpoint(const QString &hostPort)
{
    m_socket->setEndpoint(hostPort);
}

bool LinkEngine::PortOpen() const
{
    return activeTransport()->isOpen();
}

void LinkEngine::setPortOpen(bool open)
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

bool LinkEngine::DTREnable() const
{
    return activeTransport() == m_serial ? m_serial->dtr() : m_otherDtr;
}

void LinkEngine::setDTREnable(bool on)
{
    Transport *t = activeTransport();
    if (t != m_serial)
        m_otherDtr = on;
    t->setDtr(on);
}

bool LinkEngine::RTSEnable() const
{
    return activeTransport() == m_serial ? m_serial->rts() : m_otherRts;
}

void LinkEngine::setRTSEnable(bool on)
{
    Transport *t = activeTransport();
    if (t != m_serial)
        m_otherRts = on;
    t->setRts(on);
}

qint16 LinkEngine::Handshaking() const
{
    return activeTransport() == m_serial ? static_cast<qint16>(m_serial->handshaking()) : m_otherHandshaking;
}

void LinkEngine::setHandshaking(qint16 mode)
{
    if (activeTransport() == m_serial)
        m_serial->setHandshaking(mode);
    else
        m_otherHandshaking = mode;
}

QString LinkEngine::Settings() const
{
    return activeTransport() == m_serial ? m_serial->settings() : m_otherSettings;
}

void LinkEngine::setSettings(const QString &text)
{
    if (activeTransport() == m_serial)
        m_serial->setSettings(text);
    else
        m_otherSettings = text;
}

void LinkEngine::setCancel(bool on)
{
    m_cancel = on;
    if (on) {
        endWaits(true);
        emit CancelRequested();
    }
}

void LinkEngine::setInstrument(clsInstrument *model)
{
    if (model)
        m_instrument = model;
}

void LinkEngine::setTimerEnabled(bool on)
{
    if (on)
        m_tick.start(TimeSource::interval(100));
    else
        m_tick.stop();
}

void LinkEngine::setStatus(ExchangeState status)
{
    if (m_status == status)
        return;
    m_status = status;
    endWaits(false);
    emit StatusChanged(status);
}

// --- Transports ---------------------------------------------------------------------------------

void LinkEngine::setTransport(std::unique_ptr<Transport> transport)
{
    if (m_injected)
        m_injected->close();
    m_injected = std::move(transport);
    m_log.setDemo(false);
    if (m_injected)
        attachTransport(m_injected.get());
}

Transport *LinkEngine::activeTransport() const
{
    if (m_injected)
        return m_injected.get();
    if (!m_serialComm && m_socket->available())
        return m_socket;
    return m_serial;
}

// --- Serial log and operations ------------------------------------------------------------------

void LinkEngine::AddLog(const QString &text)
{
    m_log.addLine(text);
}

void LinkEngine::logFrame(Msg message, QStringView frame)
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

void LinkEngine::DataSend(const QString &Datas, bool InitFlag)
{
    finishPollFirst();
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
    if (InitFlag) {
        m_retryCount = 0;
        m_answerFault = Failure::None;
    }
    if (takenOver)
        m_cutPending = true; // its answer may be in already
    if (!logged)
        logFrame(Msg::SentFrame, Datas);
    if (!written) {
        // Nobody can answer a frame that never left: end the exchange now rather than let the
        // caller wait through every time-out of a closed or vanished port.
        AddLog(QStringLiteral("<<< Frame not sent: port closed >>>"));
        setStatus(ExchangeState::Failed);
    }
    m_log.flush(); // the command is out: the lines held since the answer follow it to the file
}

// Puts a frame on the line; the exchange's time-out starts now. Whatever the reader still holds
// belongs to the exchange before.
bool LinkEngine::transmit(const QString &frame)
{
    return transmitBytes(frame.toLatin1());
}

bool LinkEngine::transmitBytes(const QByteArray &bytes, bool clearReader)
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

qint16 LinkEngine::DisConnect()
{
    m_tickCount = 0;
    setStatus(ExchangeState::Idle);
    return 0;
}

void LinkEngine::waitWhile(ExchangeState state)
{
    waitFor(state, false);
}

// Blocks in the event loop until Status leaves `state` (or, when cancellable, Cancel is set). Each
// pass handles what the event loop has: a pass ends after at least one event, so the waiting
// itself uses no CPU. Answers that arrived are cut here, after the receive signal has returned,
// rather than through a queued call: that saves a turn of the loop per answer, and no quit has to
// wake a loop that is about to return anyway. Waits nest (the decoder may wait for an exchange of
// its own); each ends on its own state.
void LinkEngine::waitFor(ExchangeState state, bool cancellable)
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

void LinkEngine::endWaits(bool canceled)
{
    for (Wait *w = m_wait; w; w = w->outer)
        if (m_status != w->state || (canceled && w->cancellable))
            w->over = true;
}

void LinkEngine::waitWhileNotCanceled(ExchangeState state)
{
    waitFor(state, true);
}

bool LinkEngine::exchange(const QString &text, ExchangeState waitState)
{
    setStatus(waitState);
    DataSend(Frame::build(text), true);
    waitWhile(waitState);
    return m_status == ExchangeState::Done;
}

bool LinkEngine::cancellableExchange(const QString &text, ExchangeState waitState)
{
    setStatus(waitState);
    DataSend(Frame::build(text), true);
    waitWhileNotCanceled(waitState);
    if (m_cancel && m_status == waitState)
        setStatus(ExchangeState::Canceled); // an answer still on its way finds nobody waiting
    return m_status == ExchangeState::Done;
}

bool LinkEngine::pause(int ms, bool cancellable) const
{
    if (cancellable && m_cancel)
        return false;
    ++m_pauses;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer); // "at least": a coarse timer may fire a little early
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (cancellable)
        connect(this, &LinkEngine::CancelRequested, &loop, &QEventLoop::quit);
    timer.start(TimeSource::interval(ms));
    loop.exec();
    --m_pauses;
    return !(cancellable && m_cancel);
}

// The instrument is deaf for a while after switching off: close the line, wait, start over.
void LinkEngine::restartLine(int ms)
{
    if (m_injected)
        m_injected->close();
    m_serial->close();
    m_socket->close();
    m_tickCount = 0;
    pause(ms, false);
    setLinkStatus(LinkState::Down);
    setStatus(ExchangeState::Reset);
    if (!m_serialComm) {
        if (m_injected && m_injected->kind() == Transport::Socket)
            m_injected->open();
        else if (!m_injected && m_socket->available())
            m_socket->open();
    }
    m_retryCount = 0;
}

// --- Sending ahead ------------------------------------------------------------------------------

void LinkEngine::armAhead(const QString &text)
{
    m_ahead.frame = text.isEmpty() ? QString() : Frame::build(text);
    m_ahead.bytes = m_ahead.frame.toLatin1();
}

void LinkEngine::sendAheadNow()
{
    if (m_ahead.frame.isEmpty() || m_ahead.sent || m_cancel)
        return;
    m_ahead.written = transmitBytes(m_ahead.bytes);
    m_ahead.sent = true;
}

// --- Why an exchange failed ---------------------------------------------------------------------

LinkEngine::Failure LinkEngine::LastFailure() const
{
    if (m_lineLost)
        return Failure::LineLost;
    if (m_status == ExchangeState::Done)
        return Failure::None;
    if (m_sendFailed || !PortOpen())
        return Failure::PortClosed;
    if (m_answerFault != Failure::None)
        return m_answerFault;
    if (!AnswerSeen)
        return Failure::NoAnswer;
    constexpr int StatusPos = 10; // STX, four address digits, code, comma, access letter
    if (m_currentFrame.size() > StatusPos && m_currentFrame.at(StatusPos) == QChar(Frame::NAK))
        return Failure::Refused;
    // Data after the last frame sent that was never cut into an answer.
    return Failure::BrokenAnswer;
}

QString LinkEngine::FailureText(Failure failure)
{
    switch (failure) {
    case Failure::None: return QStringLiteral("done");
    case Failure::PortClosed: return QStringLiteral("the port is not open");
    case Failure::LineLost: return QStringLiteral("the line to the instrument was lost");
    case Failure::NoAnswer: return QStringLiteral("the instrument did not answer");
    case Failure::Refused: return QStringLiteral("the instrument refused it");
    case Failure::BrokenAnswer: return QStringLiteral("the instrument's answer was broken");
    case Failure::Unconfirmed: return QStringLiteral("the instrument did not confirm it");
    }
    return {};
}

QString LinkEngine::FailureText(Failure failure, const QString &command)
{
    if (command.isEmpty())
        return FailureText(failure);
    switch (failure) {
    case Failure::None: break;
    case Failure::PortClosed: return QStringLiteral("the port is not open (at \"%1\")").arg(command);
    case Failure::LineLost:
        return QStringLiteral("the line to the instrument was lost at \"%1\"").arg(command);
    case Failure::NoAnswer: return QStringLiteral("the instrument did not answer \"%1\"").arg(command);
    case Failure::Refused: return QStringLiteral("the instrument refused \"%1\"").arg(command);
    case Failure::BrokenAnswer:
        return QStringLiteral("the instrument's answer to \"%1\" was broken").arg(command);
    case Failure::Unconfirmed:
        return QStringLiteral("the instrument's answer did not confirm \"%1\"").arg(command);
    }
    return FailureText(failure);
}

QString LinkEngine::LastFailureText() const
{
    const Failure failure = LastFailure();
    const QString command = LastCommand();
    QString text = FailureText(failure, command);
    if (failure != Failure::Unconfirmed || command.isEmpty() || m_currentFrame.mid(5, 4) != command)
        return text;
    // The answer between the address and ETX: what the instrument said instead of the echo.
    const qsizetype etx = m_currentFrame.indexOf(QChar(Frame::ETX));
    const QString answer = m_currentFrame.mid(5, etx < 0 ? -1 : etx - 5);
    return QStringLiteral("%1 (it answered \"%2\")").arg(text, ShownText(answer));
}

QString LinkEngine::LastCommand() const
{
    // Frames are STX, four address digits, then the command ("AF,W").
    return m_lastSent.startsWith(QChar(Frame::STX)) ? m_lastSent.mid(5, 4) : QString();
}
