// The exchange engine: presence polls, one command sent while nothing else runs, whose answer
// tells whether (and which) instrument is on the line without touching the settings model.

#include "link/LinkEngine.h"

#include "link/Transport.h"
#include "protocol/Frame.h"

#include <QCoreApplication>

bool LinkEngine::canPoll() const
{
    if (m_linkStatus != LinkState::Connected || m_wait || m_pauses > 0 || m_poll.inFlight || m_ahead.sent ||
        !activeTransport()->isOpen())
        return false;
    switch (m_status) {
    case ExchangeState::Reset:
    case ExchangeState::Idle:
    case ExchangeState::Done:
    case ExchangeState::Failed:
    case ExchangeState::Canceled: return true;
    default: return false;
    }
}

bool LinkEngine::startPoll(const QString &text, int waitTicks, PollDone done)
{
    if (!canPoll())
        return false;
    const QString frame = Frame::build(text);
    m_poll = Poll{true, qMax(1, waitTicks), std::move(done)};
    // Polls are not logged: two lines every half second would bury the operations; the watch
    // logs what it finds instead.
    const bool written = transmit(frame);
    if (!written)
        endPoll(nullptr);
    return true;
}

// Runs on the tick: an unanswered poll ends after its wait.
void LinkEngine::pollTick()
{
    if (m_poll.inFlight && --m_poll.ticksLeft <= 0)
        endPoll(nullptr);
}

void LinkEngine::endPoll(const LinkAnswer *answer)
{
    if (!m_poll.inFlight)
        return;
    PollDone done = std::move(m_poll.done);
    m_poll = Poll{};
    if (done)
        done(answer);
}

// A command is about to go out while a poll is in flight: its answer (or its time-out) comes
// first, so the instrument has one command at a time and the operation gets its own answer.
void LinkEngine::finishPollFirst()
{
    while (m_poll.inFlight) {
        if (m_cutPending)
            cutFrames();
        else
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void LinkEngine::instrumentGone()
{
    if (m_linkStatus == LinkState::Down)
        return;
    AddLog(QStringLiteral("<<< Instrument gone >>> no answer to the presence poll"));
    setLinkStatus(LinkState::Down);
    m_lineLost = true;
    m_retryCount = 0;
    m_restTicks = 1; // probe again at the next tick: the next instrument may already be there
    if (m_status != ExchangeState::Failed)
        setStatus(ExchangeState::Done);
    emit LinkLost();
}
