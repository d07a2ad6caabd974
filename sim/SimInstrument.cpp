/*
 * Plays the instrument's side of the line. receive() buffers host bytes and cuts frames from them.
 * handleFrame() checks each frame, logs it as an exchange and passes it to the listing or command
 * path. In handleCommand(), armed fault rules are used up through takeFault() before and after
 * SimDevice answers. queue() collects every answer in one output buffer, and pump(), run by a
 * single-shot timer, hands it to bytesToHost() paced by baud rate or piece size; the marks let
 * pump() stamp each exchange when its last byte leaves. unplug() drops all pending state.
 */
#include "SimInstrument.h"

#include "SimFrame.h"

#include <QSaveFile>

#include <algorithm>
#include <optional>

namespace {

// A host that sends bytes without ever finishing a frame must not grow the buffer without end.
constexpr qsizetype kMaxReceiveBuffer = 4096;
constexpr int kUnplugDelayMs = 200;

// Makes a command printable inside the quoted CSV field: ACK and NAK become tags, and control
// bytes, bytes above 126 and double quotes become dots.
QByteArray visible(const QByteArray &text)
{
    QByteArray out;
    for (char c : text) {
        if (c == SimFrame::ACK)
            out += "[ACK]";
        else if (c == SimFrame::NAK)
            out += "[NAK]";
        else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126 || c == '"')
            out += '.';
        else
            out += c;
    }
    return out;
}

} // namespace

SimInstrument::SimInstrument(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_pumpTimer.setSingleShot(true);
    m_pumpTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pumpTimer, &QTimer::timeout, this, &SimInstrument::pump);
}

bool SimInstrument::isPoweredOff() const
{
    // m_silentUntilNs stays -1 until a power-off reply, so a fresh instrument is never off.
    return m_silentUntilNs >= 0 && m_clock.nsecsElapsed() < m_silentUntilNs;
}

void SimInstrument::injectFault(SimFault fault, const QByteArray &code, int times)
{
    if (times == 0)
        return;
    // "*" is stored as an empty code, and every text starts with the empty code.
    m_faults.append({fault, code == "*" ? QByteArray() : code, times});
}

void SimInstrument::unplug()
{
    if (!m_plugged)
        return;
    m_plugged = false;
    m_unplugWhenSent = false;
    m_rx.clear();
    m_out.clear();
    m_marks.clear();
    m_listing.clear();
    m_pumpTimer.stop();
    emit unplugged();
}

void SimInstrument::replug()
{
    if (m_plugged)
        return;
    m_plugged = true;
    m_commands = 0;
    emit replugged();
}

void SimInstrument::receive(const QByteArray &bytes)
{
    if (!m_plugged)
        return;
    m_rx += bytes;
    // One piece of input may hold several frames, so cutting repeats until none is complete. A
    // partial frame stays in m_rx for the next call.
    for (QByteArray frame = SimFrame::cut(m_rx); !frame.isEmpty(); frame = SimFrame::cut(m_rx))
        handleFrame(frame);
    // The limit is checked only after cutting, so an unfinished frame longer than 4096 bytes is
    // dropped whole.
    if (m_rx.size() > kMaxReceiveBuffer)
        m_rx.clear();
}

void SimInstrument::handleFrame(const QByteArray &frame)
{
    const qint64 now = m_clock.nsecsElapsed();
    if (isPoweredOff() || m_absent)
        return;
    QByteArray text;
    // Rejected frames are counted but get no exchange entry, so they never appear in the stats.
    if (SimFrame::parse(frame, &text) != SimFrame::Check::Good) {
        ++m_ignoredFrames;
        return;
    }
    // The exchange index is passed down so that queue() adds this answer's byte count and pump()
    // its done time to this entry.
    m_exchanges.append({text.left(40), now, -1, 0});
    const int exchange = static_cast<int>(m_exchanges.size() - 1);
    emit frameReceived(text);
    if (!text.isEmpty() && (text.at(0) == SimFrame::ACK || text.at(0) == SimFrame::NAK))
        handleAcknowledgement(text, exchange);
    else if (frame.endsWith(SimFrame::EOT))
        handleCommand(text, exchange);
    else
        ++m_ignoredFrames; // an ETB frame that is no acknowledgement means nothing here
}

void SimInstrument::handleAcknowledgement(const QByteArray &text, int exchange)
{
    if (m_listing.isEmpty())
        return;
    if (text.at(0) == SimFrame::ACK) {
        // ACK moves to the next frame, while NAK leaves m_listingPos alone and resends the same
        // frame. With three frames at positions 0 to 2, an ACK at position 2 ends the listing.
        if (m_listingPos + 1 >= m_listing.size()) {
            m_listing.clear(); // the last frame went out with EOT; a late acknowledgement is ignored
            return;
        }
        ++m_listingPos;
    }
    sendListingFrame(exchange);
}

void SimInstrument::handleCommand(const QByteArray &text, int exchange)
{
    m_listing.clear();
    emit commandReceived(text);
    // The order is fixed. Silence, LoneCr, Nak and WrongEcho each replace the answer and stop, so
    // only the first matching one is used up.
    if (takeFault(SimFault::Silence, text))
        return;
    if (takeFault(SimFault::LoneCr, text)) {
        queue(QByteArray(1, SimFrame::CR), exchange);
        return;
    }
    if (takeFault(SimFault::Nak, text)) {
        // The NAK frame keeps the command's first four characters ("AF,R" from "AF,R,"). It still
        // goes through spoil(), so checksum and garbage faults can stack on it.
        const QByteArray head = text.size() >= 4 ? text.left(4) : QByteArray("??,?");
        queue(spoil(SimFrame::build(head + ',' + SimFrame::NAK), text), exchange);
        return;
    }
    // A write that is echoed but does not take: the device answers as usual, then forgets it.
    std::optional<SimDevice> before;
    // The whole device is copied before it answers and put back afterwards, so the reply is
    // computed as usual but no change survives.
    if (takeFault(SimFault::NoStore, text))
        before = m_device;
    if (takeFault(SimFault::WrongEcho, text)) {
        // Another value than the one sent: a last digit 0 becomes 1, anything else 0.
        QByteArray echo = text.isEmpty() ? QByteArray("?") : text;
        // For example, "AF,W,10" is echoed as "AF,W,11" and "AF,W,1" as "AF,W,0".
        echo.back() = echo.back() == '0' ? '1' : '0';
        queue(spoil(SimFrame::build(echo), text), exchange);
        return;
    }
    SimReply reply = m_device.handle(text);
    if (before)
        m_device = *before;
    // Only single-frame answers are garbled. From index 5 on, past a head such as "AF,R,", every
    // character but the commas becomes '?', so the field count is kept.
    if (reply.texts.size() == 1 && takeFault(SimFault::Garbled, text)) {
        // The code and its comma stay, so the answer is the command's own but reads as nothing.
        QByteArray &answer = reply.texts.first();
        for (qsizetype i = 5; i < answer.size(); ++i)
            if (answer.at(i) != ',')
                answer[i] = '?';
    }
    if (!reply.raw.isEmpty()) {
        queue(spoil(reply.raw, text), exchange);
    } else if (reply.texts.size() > 1) {
        // Only the first listing frame goes out now, ending with ETB. Each later frame waits for
        // an acknowledgement.
        m_listing = reply.texts;
        m_listingPos = 0;
        queue(spoil(SimFrame::build(m_listing.first(), SimFrame::ETB), text), exchange);
    } else if (!reply.texts.isEmpty()) {
        queue(spoil(SimFrame::build(reply.texts.first()), text), exchange);
    }
    if (reply.powerOff) {
        // The silence is counted from when the reply is queued, so the time spent sending the
        // answer falls inside it.
        m_silentUntilNs = m_clock.nsecsElapsed() + qint64(m_powerOffMs) * 1000000;
        emit poweredOff();
    }
    if (m_unplugAfter > 0 && ++m_commands >= m_unplugAfter)
        m_unplugWhenSent = true;
}

bool SimInstrument::takeFault(SimFault fault, const QByteArray &text)
{
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        FaultRule &rule = m_faults[i];
        // Rules match by prefix, so an "AF" rule also takes "AF,W,…". The earliest armed rule that
        // matches wins.
        if (rule.fault != fault || !text.startsWith(rule.code))
            continue;
        // A negative count never reaches zero, so that rule stays armed. A positive count removes
        // the rule at its last use.
        if (rule.times > 0 && --rule.times == 0)
            m_faults.removeAt(i);
        return true;
    }
    return false;
}

// Applies the faults that spoil an answer the instrument did give.
QByteArray SimInstrument::spoil(QByteArray bytes, const QByteArray &text)
{
    const qsizetype n = bytes.size();
    // takeFault() runs first, so the rule is used up even when the bytes are no frame and stay
    // unchanged. Good digits 3B become 3C, and FF wraps to 00.
    if (takeFault(SimFault::BadChecksum, text) && n >= 4 && bytes.at(n - 4) == SimFrame::ETX) {
        const int good = bytes.mid(n - 3, 2).toInt(nullptr, 16);
        bytes.replace(n - 3, 2, QByteArray::number((good + 1) & 0xFF, 16).toUpper().rightJustified(2, '0'));
    }
    if (takeFault(SimFault::Garbage, text))
        bytes.prepend(m_garbage);
    return bytes;
}

void SimInstrument::sendListingFrame(int exchange)
{
    const bool last = m_listingPos + 1 >= m_listing.size();
    queue(SimFrame::build(m_listing.at(m_listingPos), last ? SimFrame::EOT : SimFrame::ETB), exchange);
}

void SimInstrument::queue(const QByteArray &bytes, int exchange)
{
    if (bytes.isEmpty())
        return;
    // An empty buffer starts a new run. Pacing counts from m_txStartNs, so idle time between
    // answers is not counted as line time.
    if (m_out.isEmpty()) {
        m_txStartNs = m_clock.nsecsElapsed();
        m_handedSinceStart = 0;
    }
    m_out += bytes;
    m_queuedTotal += bytes.size();
    // Each mark records the stream position just past this piece. pump() compares it with
    // m_handedTotal to learn when the exchange's last byte has gone.
    m_marks.append({m_queuedTotal, exchange});
    if (exchange >= 0 && exchange < m_exchanges.size())
        m_exchanges[exchange].answerBytes += static_cast<int>(bytes.size());
    if (!m_pumpTimer.isActive())
        schedulePump(0);
}

void SimInstrument::schedulePump(qint64 delayNs)
{
    // Rounds up to whole milliseconds and clamps to at most a minute; 1,041,666 ns becomes 2 ms.
    const qint64 ms = (delayNs + 999999) / 1000000;
    m_pumpTimer.start(static_cast<int>(std::clamp<qint64>(ms, 0, 60000)));
}

void SimInstrument::pump()
{
    if (m_out.isEmpty())
        return;
    const qint64 now = m_clock.nsecsElapsed();
    qint64 allowed = m_out.size();
    qint64 byteNs = 0;
    if (m_baud > 0) {
        // At 10 bits per byte, 9600 baud gives 1,041,666 ns per byte. For example, 5 ms into a run
        // with 2 bytes already handed, 4 bytes are due, so 2 more are allowed.
        byteNs = qint64(10) * 1000000000 / m_baud;
        allowed = (now - m_txStartNs) / byteNs - m_handedSinceStart;
    }
    if (m_pieceBytes > 0)
        allowed = qMin<qint64>(allowed, m_pieceBytes);
    const qint64 n = qMin<qint64>(allowed, m_out.size());
    if (n > 0) {
        const QByteArray chunk = m_out.left(n);
        m_out.remove(0, n);
        m_handedSinceStart += n;
        m_handedTotal += n;
        while (!m_marks.isEmpty() && m_marks.first().endPos <= m_handedTotal) {
            const int e = m_marks.takeFirst().exchange;
            if (e >= 0 && e < m_exchanges.size())
                m_exchanges[e].answerDoneNs = now;
        }
        emit bytesToHost(chunk);
    }
    if (!m_out.isEmpty()) {
        // The next pump is timed for when one more byte is due. Without a baud rate it runs on the
        // next event-loop turn, which is how split pieces go out one per turn.
        const qint64 nextNs =
            m_baud > 0 ? m_txStartNs + (m_handedSinceStart + 1) * byteNs - m_clock.nsecsElapsed() : 0;
        schedulePump(qMax<qint64>(0, nextNs));
    } else if (m_unplugWhenSent) {
        // Give the endpoint time to deliver the last answer: closing a pseudo-terminal master or
        // aborting a socket throws away what the host has not read yet.
        m_unplugWhenSent = false;
        QTimer::singleShot(kUnplugDelayMs, this, &SimInstrument::unplug);
    }
}

bool SimInstrument::writeStats(const QString &path, QString *error) const
{
    // QSaveFile replaces the target only on commit(), so a failed write leaves any earlier file as
    // it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray out = "# tq5000-sim exchange times, nanoseconds since the simulator started\r\n"
                     "seq,command,command_ns,answer_done_ns,answer_bytes\r\n";
    for (qsizetype i = 0; i < m_exchanges.size(); ++i) {
        const Exchange &e = m_exchanges.at(i);
        out += QByteArray::number(i + 1) + ",\"" + visible(e.command) + "\"," +
               QByteArray::number(e.commandNs) + ',' + QByteArray::number(e.answerDoneNs) + ',' +
               QByteArray::number(e.answerBytes) + "\r\n";
    }
    if (file.write(out) != out.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void SimInstrument::removeFaults(SimFault fault, const QByteArray &code)
{
    // Codes match exactly here, unlike the prefix match in takeFault(). A rule armed with "*" was
    // stored with an empty code, so only an empty code removes it.
    m_faults.removeIf([&](const FaultRule &r) { return r.fault == fault && r.code == code; });
}
