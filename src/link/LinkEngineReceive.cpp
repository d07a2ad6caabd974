// The exchange engine: transport events, frame cutting, the 100 ms tick.

#include "link/LinkEngine.h"

#include "app/Messages.h"
#include "link/LinkGlobals.h"
#include "link/SocketTransport.h"
#include "link/Transport.h"
#include "protocol/Frame.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QLocale>

#include <utility>

QString LinkEngine::generalDate()
{
    // Formatting the local date and time (which also looks up the time zone) costs more than the
    // log line it goes into, and a dump writes one per block: it is formatted once a second.
    thread_local qint64 second = -1;
    thread_local QString text;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (now != second) {
        second = now;
        const QDateTime local = QDateTime::currentDateTime();
        text = QLocale().toString(local.date(), QLocale::ShortFormat) + u' ' +
               local.time().toString(QStringLiteral("HH:mm:ss"));
    }
    return text;
}

namespace {

// Ticks between two attempts to connect a socket that broke.
constexpr qint32 SocketRetryTicks = 30;

} // namespace

// --- Transport events ---------------------------------------------------------------------------

void LinkEngine::attachTransport(Transport *transport)
{
    connect(transport, &Transport::commEvent, this,
            [this, transport](CommEvent code) { onTransportEvent(transport, code); });
}

void LinkEngine::onTransportEvent(Transport *transport, CommEvent code)
{
    // Each transport's events are handled by the rules of its kind, whether or not it is the
    // active one.
    if (transport->kind() == Transport::Socket)
        onSocketEvent(transport, code);
    else
        onLineEvent(transport, code);
}

void LinkEngine::onLineEvent(Transport *transport, CommEvent code)
{
    if (!transport->isOpen())
        return;
    switch (code) {
    case CommEvent::Data: receiveData(transport); break;
    case CommEvent::Cts:
    case CommEvent::Dsr:
        m_retryCount = 0;
        if (transport->cts() || transport->dsr()) {
            setLinkStatus(LinkState::Up);
        } else {
            setLinkStatus(LinkState::Down);
            m_restTicks = 0; // lines off: nobody is there until they come back on
            m_lineLost = true;
            // An exchange in flight did not happen: its wait ends as failed, never as done. The
            // second line of the pair reports the same loss and must not turn that into done.
            if (exchangeInFlight()) {
                setStatus(ExchangeState::Failed);
            } else if (m_status != ExchangeState::Failed) {
                setStatus(ExchangeState::Done);
            }
            emit LinkLost();
        }
        break;
    case CommEvent::Break: lineError(Msg::BreakSignalFoundDate, m_status); break;
    case CommEvent::Framing: lineError(Msg::FlameErrorDate, ExchangeState::Failed); break;
    case CommEvent::Overrun: lineError(Msg::PortOverRunDate, ExchangeState::Failed); break;
    case CommEvent::RxOverflow: lineError(Msg::ReceiveBufferOverFlowDate, ExchangeState::Failed); break;
    case CommEvent::Parity: lineError(Msg::ParityErrorDate, ExchangeState::Failed); break;
    case CommEvent::TxFull:
        // Probing fills the buffer of a line with nobody listening; that is not an error.
        if (m_linkStatus != LinkState::Up)
            lineError(Msg::SendBufferOverFlowDate, ExchangeState::Done);
        break;
    case CommEvent::DeviceControl: lineError(Msg::DeviceControlMemoryErrorDate, ExchangeState::Done); break;
    default: break;
    }
}

void LinkEngine::onSocketEvent(Transport *transport, CommEvent code)
{
    switch (code) {
    case CommEvent::Data:
        receiveData(transport);
        emit StsIdle();
        break;
    case CommEvent::LinkEstablished:
        if (m_linkStatus != LinkState::Down)
            break;
        AddLog(LoadMessage(Msg::ConnectedDate, {generalDate()}));
        m_retryCount = 0;
        m_reader.clear();
        m_tickCount = 0;
        setLinkStatus(LinkState::Up);
        break;
    case CommEvent::SocketError: {
        const int number = transport->lastError();
        setStatus(ExchangeState::Failed);
        ++m_lineErrors;
        AddLog(QStringLiteral("Soket Error[%1](%2)").arg(generalDate()).arg(number));
        emit IrDAError(static_cast<qint16>(number));
        // A socket that broke carries nothing any more: the link is down until it connects again
        // (the rest between probe rounds tries that).
        if (m_linkStatus != LinkState::Down && transport == activeTransport()) {
            endPoll(nullptr);
            setLinkStatus(LinkState::Down);
            m_lineLost = true;
            emit LinkLost();
        }
        if (m_linkStatus == LinkState::Down && transport == activeTransport() && m_restTicks == 0)
            m_restTicks = qMax(SocketRetryTicks, m_probeRest);
        break;
    }
    default:
        setStatus(ExchangeState::Failed);
        ++m_lineErrors;
        AddLog(QStringLiteral("IrDA Error[%1][%2] (%3)")
                   .arg(generalDate())
                   .arg(static_cast<int>(code))
                   .arg(transport->lastError()));
        break;
    }
}

bool LinkEngine::exchangeInFlight() const
{
    return m_status == ExchangeState::WaitRead || m_status == ExchangeState::WaitWrite ||
           m_status == ExchangeState::Listing || m_status == ExchangeState::Binary;
}

void LinkEngine::lineError(Msg message, ExchangeState newStatus)
{
    ++m_lineErrors;
    AddLog(LoadMessage(message, {generalDate()}));
    setStatus(newStatus);
}

void LinkEngine::receiveData(Transport *transport)
{
    // From here to the next command the log is held: its lines are written after that command
    // left (or when the thread is about to wait), so no file write delays the instrument.
    m_log.hold();
    emit StsTransmit();
    AnswerSeen = true;
    m_lineErrors = 0;
    const QByteArray bytes = transport->readAll();
    if (m_binary.intercepts && m_binary.intercepts(bytes))
        return; // a dump's bytes that are no answer
    if (m_status != ExchangeState::Binary) {
        m_reader.feed(QLatin1String(bytes.constData(), bytes.size()));
        // An answer that came in whole lets the next read go out from here, before it is cut: the
        // cut that follows logs it and the command behind it.
        if (!m_ahead.frame.isEmpty())
            m_ahead.beforeCut = sendAhead(m_reader.wholeAnswer(), false);
    }
    if (m_cancel) {
        setStatus(ExchangeState::Canceled);
        m_reader.clear();
        return;
    }
    if (m_status == ExchangeState::Binary) {
        if (m_binary.store)
            m_binary.store(bytes);
        return;
    }

    // A waiting operation cuts the answer as soon as the receive signal has returned; without one,
    // the event loop does it (see also watchNestedLoops()).
    m_cutPending = true;
    if (!m_wait)
        queueCutting();
}

// --- Frame cutting ------------------------------------------------------------------------------

// An event loop that starts above a wait (a modal dialog opened by a slot meanwhile) would keep
// received text waiting until it ends, and the exchange would time out under it. Whenever the
// thread is about to block with text still uncut, the cut is handed to whichever loop runs. The
// wait itself never blocks with text uncut, so this costs nothing there. Held log lines are
// written at the same moment.
void LinkEngine::watchNestedLoops()
{
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            m_log.flush(); // nothing follows at once: held log lines go out now
            if (m_cutPending)
                queueCutting();
        });
}

void LinkEngine::queueCutting()
{
    // Cutting runs from the event loop or a wait, never inside the transport's receive signal: the
    // decoder may start a nested exchange and wait, and a receive signal must not re-enter itself.
    if (m_cutQueued)
        return;
    m_cutQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_cutQueued = false;
            if (m_cutPending)
                cutFrames();
        },
        Qt::QueuedConnection);
}

void LinkEngine::cutFrames()
{
    m_cutPending = false;
    // The reader and the state are read afresh on every pass: decoding may send (which empties the
    // reader) and may wait for a nested exchange that cuts frames of its own.
    while (!answerOfCommandAheadEarly()) {
        const std::optional<FrameReader::Item> item = m_reader.next();
        if (!item)
            break;
        if (item->kind == FrameReader::Kind::Overflow)
            AddLog(
                QStringLiteral("<<< Answer too long >>> %1 characters dropped").arg(item->received.size()));
        if (item->kind != FrameReader::Kind::Answer && m_poll.inFlight) {
            continue; // a broken answer to a poll: it ends unanswered after its wait
        }
        if (item->kind != FrameReader::Kind::Answer) {
            brokenAnswer();
            return;
        }

        const QString &frame = item->frame;
        if (m_poll.inFlight) {
            LinkAnswer answer;
            const bool sound = parseAnswer(frame, &answer);
            endPoll(sound ? &answer : nullptr);
            continue;
        }
        const bool ahead = std::exchange(m_ahead.beforeCut, false) || sendAhead(frame, true);
        logFrame(Msg::ReceivedFrame, item->received);
        if (ahead) {
            logFrame(Msg::SentFrame, m_ahead.frame);
            m_ahead.logged = true;
        }
        m_currentFrame = frame;

        if (m_ahead.owed) {
            // The answer to the command sent ahead of a rejected one: the line is free again, and
            // the rejected command goes out once more (or the read gives up).
            m_ahead.owed = false;
            m_ahead.sent = false;
            answerRejected();
            continue;
        }
        if (!decode(frame)) {
            if (ahead)
                m_ahead.owed = true; // repeated once the command sent ahead is answered
            else
                answerRejected();
            continue;
        }
        if (frame.endsWith(QChar(Frame::ETB)))
            DataSend(Frame::ack(m_lastSent), true);
        else
            setStatus(ExchangeState::Done);
    }
}

// The answer to a command sent ahead came before its read took the command over (a nested loop
// ran meanwhile): it stays in the reader until then, so that read finds it (see DataSend).
bool LinkEngine::answerOfCommandAheadEarly() const
{
    return m_ahead.sent && !m_ahead.owed && m_status != ExchangeState::WaitRead;
}

// Sends the armed next read at once when `answer` is the whole, sound answer of the read in
// progress (final, not refused, its own code, checksum right): the instrument then works on the
// next command while this answer is decoded and stored. True when the frame went out.
// `clearReader`: the answer was cut already, and what follows it in the reader is noise.
bool LinkEngine::sendAhead(const QString &answer, bool clearReader)
{
    if (m_ahead.frame.isEmpty() || m_ahead.sent || m_status != ExchangeState::WaitRead || m_cancel)
        return false;
    if (answer.size() < 15 || answer.back() != QChar(Frame::EOT) || answer.at(10) == QChar(Frame::NAK) ||
        QStringView(answer).mid(5, 4) != QStringView(m_lastSent).mid(5, 4) || !Frame::checksumValid(answer))
        return false;
    m_ahead.written = transmitBytes(m_ahead.bytes, clearReader);
    m_ahead.sent = true;
    return true;
}

void LinkEngine::brokenAnswer()
{
    m_answerFault = Failure::BrokenAnswer;
    if (m_retryCount < m_retryLimit) {
        ++m_retryCount;
        if (m_retryCount > 1)
            emit ConnectRetry(m_retryCount);
        DataSend(m_lastSent, false);
        return;
    }
    setStatus(ExchangeState::Failed);
    m_reader.clear();
}

bool LinkEngine::isUnrepeatedWrite(const QString &frame)
{
    // Long-running writes: the instrument is still busy when it rejects, so telling it again would
    // start the action twice (a span told twice calibrates twice). The time-out decides instead.
    static const char *const codes[] = {"UX,W", "XC,W", "SZ,W", "S1,W", "S2,W"};
    for (const char *code : codes)
        if (frame.contains(QLatin1String(code)))
            return true;
    return false;
}

void LinkEngine::answerRejected()
{
    if (m_retryCount >= m_retryLimit) {
        setStatus(ExchangeState::Failed);
        return;
    }
    ++m_retryCount;
    if (m_status == ExchangeState::WaitRead || m_status == ExchangeState::WaitWrite) {
        if (!isUnrepeatedWrite(m_lastSent))
            DataSend(m_lastSent, false);
    } else {
        DataSend(Frame::nak(m_lastSent), false);
    }
}

// --- The tick -----------------------------------------------------------------------------------

void LinkEngine::onTick()
{
    ++m_tickCount;
    if (m_linkStatus == LinkState::Up) {
        probeTick();
    } else if (m_linkStatus == LinkState::Connected) {
        m_noResponseReported = false; // a later spell without answers is reported again
        pollTick();
        timeoutTick();
    } else {
        if (m_restTicks > 0)
            restTick();
        // An operation started on a link that is down still times out instead of waiting forever.
        if (m_status == ExchangeState::WaitRead || m_status == ExchangeState::WaitWrite ||
            m_status == ExchangeState::Listing || m_status == ExchangeState::Binary)
            timeoutTick();
    }
    pollTransport();
    emit ticked();
}

void LinkEngine::probeTick()
{
    if (m_status == ExchangeState::WaitRead) {
        if (m_tickCount > m_probeWait) {
            setStatus(ExchangeState::Reset); // unanswered: the next tick sends the next probe
            m_lineErrors = 0;
            m_tickCount = 0;
        }
        return;
    }
    AddLog(LoadMessage(Msg::StartUpConnectSequenceStarted));
    m_tickCount = 0;
    if (m_retryCount < m_retryLimit) {
        ++m_retryCount;
        if (m_retryCount % 5 == 0 && m_retryCount > 1)
            emit ConnectRetry(static_cast<qint16>(m_retryCount / 5));
        setStatus(ExchangeState::WaitRead);
        DataSend(Frame::build(QStringLiteral("RC,R,")), false);
        return;
    }
    setStatus(ExchangeState::Reset);
    setLinkStatus(LinkState::Down);
    m_lineErrors = 0;
    m_restTicks = m_probeRest;
    if (!m_noResponseReported) {
        m_noResponseReported = true;
        emit AlarmMessage(LoadMessage(Msg::NoResponseLinkLost));
    }
}

// Between two rounds of probes: an instrument switched on or laid on the converter later must
// still be found, so after the rest a new round starts on an open, idle line.
void LinkEngine::restTick()
{
    if (--m_restTicks > 0)
        return;
    Transport *t = activeTransport();
    if (!t->isOpen())
        return; // a reopened port reports its lines and brings the link up itself
    if (t == m_socket && m_socket->broken()) {
        // A socket that broke: connect again; LinkEstablished brings the link up.
        m_socket->close();
        m_socket->open();
        m_restTicks = qMax(SocketRetryTicks, m_probeRest);
        return;
    }
    if (m_status != ExchangeState::Reset && m_status != ExchangeState::Idle &&
        m_status != ExchangeState::Done && m_status != ExchangeState::Failed &&
        m_status != ExchangeState::Canceled) {
        m_restTicks = 1; // an operation waits on the line: probe once it is over
        return;
    }
    m_retryCount = 0;
    m_tickCount = 0;
    m_lineErrors = 0;
    setLinkStatus(LinkState::Up);
}

void LinkEngine::timeoutTick()
{
    if (m_timeoutCountdown > 0) {
        --m_timeoutCountdown;
        return;
    }
    if (m_retryCount < m_retryLimit) {
        ++m_retryCount;
        switch (m_status) {
        case ExchangeState::Listing:
            DataSend(m_lastSent.endsWith(QChar(Frame::EOT)) ? m_lastSent : Frame::nak(m_lastSent), false);
            break;
        case ExchangeState::WaitRead:
        case ExchangeState::WaitWrite:
            if (!isUnrepeatedWrite(m_lastSent))
                DataSend(m_lastSent, false);
            break;
        case ExchangeState::Binary:
            // The block is over; the dump decides whether to ask for it again.
            AddLog(QStringLiteral("= timeout ="));
            m_binaryRetry = true;
            setStatus(ExchangeState::Failed);
            break;
        default: break;
        }
        return;
    }
    switch (m_status) {
    case ExchangeState::Idle:
    case ExchangeState::Done: break;
    case ExchangeState::Canceled: setStatus(ExchangeState::Idle); break;
    default:
        setStatus(ExchangeState::Failed);
        AnswerSeen = false;
        break;
    }
}

void LinkEngine::pollTransport()
{
    Transport *t = activeTransport();
    if (t->kind() != Transport::Socket) {
        t->poll(); // modem lines and a stuck read notifier need every tick
        return;
    }
    if (m_irdaPoll < 1) {
        t->poll();
        m_irdaPoll = 5;
    } else {
        --m_irdaPoll;
    }
}
