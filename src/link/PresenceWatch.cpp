#include "link/PresenceWatch.h"

#include "app/TimeSource.h"
#include "link/LinkAnswer.h"
#include "link/uclKdif.h"
#include "protocol/FieldCodec.h"
#include "protocol/Frame.h"

PresenceWatch::PresenceWatch(uclKdif &link, QObject *parent) : QObject(parent), m_link(link)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PresenceWatch::poll);
}

PresenceWatch::~PresenceWatch()
{
    stop();
}

void PresenceWatch::start()
{
    if (m_state != State::Stopped)
        return;
    m_alive = std::make_shared<bool>(true);
    m_savedProbeRest = m_link.ProbeRest();
    m_savedProbeWait = m_link.ProbeWait();
    m_link.setProbeRest(1);
    m_link.setProbeWait(ProbeWaitTicks);
    m_onConnect = connect(&m_link, &uclKdif::OnConnect, this, &PresenceWatch::onConnected);
    m_onLost = connect(&m_link, &uclKdif::LinkLost, this, &PresenceWatch::onLinkLost);
    setState(State::Absent);
    if (m_link.Connected())
        onConnected();
}

void PresenceWatch::stop()
{
    if (m_state == State::Stopped)
        return;
    if (m_alive)
        *m_alive = false;
    m_timer.stop();
    disconnect(m_onConnect);
    disconnect(m_onLost);
    m_link.setProbeRest(m_savedProbeRest);
    m_link.setProbeWait(m_savedProbeWait);
    m_serial.clear();
    m_present.invalidate();
    setState(State::Stopped);
}

void PresenceWatch::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void PresenceWatch::onConnected()
{
    m_misses = 0;
    if (m_state == State::Absent)
        setState(State::Identifying);
    // The connect sequence still reads the alarm function: the poll goes once the line is free.
    schedule(0);
}

void PresenceWatch::onLinkLost()
{
    m_timer.stop();
    m_misses = 0;
    const QString was = m_serial;
    const bool wasPresent = m_state == State::Present;
    m_serial.clear();
    m_present.invalidate();
    setState(State::Absent);
    if (wasPresent) {
        m_link.AddLog(QStringLiteral("Instrument taken away: %1").arg(was));
        emit left(was);
    }
}

void PresenceWatch::schedule(int ms)
{
    m_timer.start(ms > 0 ? TimeSource::interval(ms) : 0);
}

void PresenceWatch::poll()
{
    if (m_state != State::Identifying && m_state != State::Present)
        return;
    if (!m_link.Connected())
        return; // the next OnConnect starts over
    if (!m_link.canPoll()) {
        schedule(100); // an operation runs: it shows the instrument is there if it gets answers
        return;
    }
    std::shared_ptr<bool> alive = m_alive;
    // An answer takes the instrument's own time, which no scaled clock shortens: the wait is at
    // least PollWaitFloorMs of real time.
    const int tickMs = qMax(1, TimeSource::interval(100));
    const int ticks = qMax(PollWaitTicks, (PollWaitFloorMs + tickMs - 1) / tickMs);
    m_link.startPoll(QStringLiteral("IN,R,"), ticks, [this, alive](const LinkAnswer *a) {
        if (*alive)
            onAnswer(a);
    });
}

void PresenceWatch::onAnswer(const LinkAnswer *answer)
{
    if (!answer) {
        if (++m_misses >= MissesForGone) {
            m_link.instrumentGone(); // LinkLost: onLinkLost() reports it
            return;
        }
        schedule(0); // once more at once: one lost answer is not a removal
        return;
    }
    m_misses = 0;
    // An instrument that refuses the serial number query is still there; it stays unnamed.
    const bool named = answer->code == QLatin1String("IN,R") && answer->status != QChar(Frame::NAK);
    identified(named ? FieldCodec::readText(answer->fields) : m_serial);
    schedule(PollEveryMs);
}

void PresenceWatch::identified(const QString &serial)
{
    if (m_state == State::Present && serial == m_serial)
        return;
    if (m_state == State::Present) {
        const QString was = m_serial; // laid on before the last one's absence was noticed
        emit left(was);
    }
    m_serial = serial;
    m_present.start();
    m_link.AddLog(QStringLiteral("Instrument on the line: %1")
                      .arg(serial.isEmpty() ? QStringLiteral("(no serial number)") : serial));
    setState(State::Present);
    emit arrived(serial);
}
