// Reading the alarm function back, and why an exchange failed in words a technician can use.

#include "link/LinkGlobals.h"
#include "link/uclKdif.h"
#include "protocol/Frame.h"

bool uclKdif::ReadAlarmFunction()
{
    return exchange(QStringLiteral("AF,R,"), XchgWaitRead) && !m_lineLost;
}

uclKdif::Failure uclKdif::LastFailure() const
{
    if (m_lineLost)
        return Failure::LineLost;
    if (m_status == XchgDone)
        return Failure::None;
    if (m_sendFailed || !PortOpen())
        return Failure::PortClosed;
    // Data after the last frame sent: the instrument spoke, but not the answer that was asked for.
    if (!AnswerSeen)
        return Failure::NoAnswer;
    constexpr int StatusPos = 10; // STX, four address digits, code, comma, access letter
    if (m_currentFrame.size() > StatusPos && m_currentFrame.at(StatusPos) == QChar(Frame::NAK))
        return Failure::Refused;
    return Failure::Unconfirmed;
}

QString uclKdif::FailureText(Failure failure)
{
    switch (failure) {
    case Failure::None: return QStringLiteral("done");
    case Failure::PortClosed: return QStringLiteral("the port is not open");
    case Failure::LineLost: return QStringLiteral("the line to the instrument was lost");
    case Failure::NoAnswer: return QStringLiteral("the instrument did not answer");
    case Failure::Refused: return QStringLiteral("the instrument refused it");
    case Failure::Unconfirmed: return QStringLiteral("the instrument did not confirm it");
    }
    return {};
}
