// Single-purpose instrument operations of uclKdif.

#include "link/uclKdif.h"

#include "app/Messages.h"
#include "app/TimeSource.h"
#include "link/LinkGlobals.h"
#include "link/SerialTransport.h"
#include "link/SocketTransport.h"
#include "link/Transport.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"
#include "protocol/Frame.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

bool uclKdif::AlarmFunctionOnOff(const QString &dat)
{
    // Only a plain number may reach the instrument: any other text would store 0 (alarm OFF) in
    // the model and send garbage.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,5}$"));
    bool ok = number.match(dat).hasMatch();
    const int value = ok ? dat.toInt(&ok) : 0;
    if (!ok || value < -32768 || value > 32767) {
        AddLog(QStringLiteral("<<< Invalid alarm function value >>> ") + dat);
        return false;
    }

    m_result = true;
    setStatus(XchgWaitRead);
    DataSend(Frame::build(QStringLiteral("RC,R,")), true);
    waitWhile(XchgWaitRead);

    // The model decides, not the outcome: without an answer the model of the connect sequence
    // stands. A wrong model goes back to probing.
    if (InstrumentModel != SupportedModel) {
        setLinkStatus(LinkUp);
        return false;
    }

    // The decoder compares the echo with the model's value, so it is stored before the write.
    // Success is the instrument's echo; without it the model keeps what the instrument last
    // confirmed, with the change still marked as unsent.
    const qint16 before = m_instrument->AlarmOnOff();
    setStatus(XchgWaitWrite);
    m_instrument->setAlarmOnOff(static_cast<qint16>(value));
    DataSend(Frame::build(QStringLiteral("AF,W,") + dat), true);
    waitWhile(XchgWaitWrite);
    // Lines lost during the wait also end it as Done, with nothing confirmed.
    const bool done = Status() == XchgDone && !m_lineLost;
    if (!done)
        m_instrument->setAlarmOnOff(before);
    return done;
}

// --- Shared helpers of the operations -----------------------------------------------------------

bool uclKdif::exchange(const QString &text, ExchangeState waitState)
{
    setStatus(waitState);
    DataSend(Frame::build(text), true);
    waitWhile(waitState);
    return m_status == XchgDone;
}

bool uclKdif::pause(int ms, bool cancellable) const
{
    if (cancellable && m_cancel)
        return false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer); // "at least": a coarse timer may fire a little early
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (cancellable)
        connect(this, &uclKdif::CancelRequested, &loop, &QEventLoop::quit);
    timer.start(TimeSource::interval(ms));
    loop.exec();
    return !(cancellable && m_cancel);
}

void uclKdif::waitWhileNotCanceled(ExchangeState state)
{
    waitFor(state, true);
}

// --- Simple commands ----------------------------------------------------------------------------

bool uclKdif::SetPump(const QString &Values)
{
    return exchange(QStringLiteral("BP,W,") + Values, XchgWaitWrite);
}

bool uclKdif::SetPump(bool on)
{
    return SetPump(on ? QStringLiteral("1") : QStringLiteral("0"));
}

bool uclKdif::SetDateTime(const QDateTime &vData)
{
    if (!vData.isValid()) {
        AddLog(QStringLiteral("<<< Invalid date for HC >>>"));
        return false;
    }
    m_tickCount = 0;
    return exchange(QStringLiteral("HC,W,") + FieldCodec::writeDate12(vData), XchgWaitWrite);
}

bool uclKdif::SetCheckData()
{
    m_tickCount = 0;
    return exchange(QStringLiteral("XH,E,"), XchgWaitWrite);
}

bool uclKdif::sendCompensation(const QString &cmd)
{
    return exchange(cmd, cmd.contains(QLatin1String(",R,")) ? XchgWaitRead : XchgWaitWrite);
}

// --- Actions with completion polling ------------------------------------------------------------

bool uclKdif::BodyDataClear()
{
    AddLog(LoadMessage(Msg::DataRemoveStartSequence));
    const bool ok = clearWithPolling(QStringLiteral("XC"), XchgWaitWrite);
    AddLog(LoadMessage(ok ? Msg::DataRemoveFinished : Msg::DataRemoveFailed));
    return ok;
}

bool uclKdif::PowerDataClear()
{
    AddLog(LoadMessage(Msg::DataRemoveStartSequence));
    const bool ok = clearWithPolling(QStringLiteral("XY"), XchgWaitWrite);
    AddLog(LoadMessage(ok ? Msg::DataRemoveFinished : Msg::DataRemoveFailed));
    return ok;
}

bool uclKdif::DefaultInstrument()
{
    const bool ok = clearWithPolling(QStringLiteral("UX"), XchgWaitRead);
    AddLog(LoadMessage(ok ? Msg::DEFAULTFinished : Msg::DEFAULTFailed));
    return ok;
}

// "XX,W," then "XX,C," every 5 s until the instrument answers ACK (finished). The instrument
// answers SUB while busy. Only a failed exchange or Cancel ends the polling early.
bool uclKdif::clearWithPolling(const QString &code, ExchangeState checkWaitState)
{
    m_result = true;
    setCancel(false);
    m_result = exchange(code + QStringLiteral(",W,"), XchgWaitWrite);
    if (!m_result)
        return false;
    m_actionComplete = false;
    for (;;) {
        if (!pause(5000, true)) {
            AddLog(QStringLiteral("<<< Canceled >>>"));
            m_result = false;
            break;
        }
        if (!exchange(code + QStringLiteral(",C,"), checkWaitState)) {
            m_result = false;
            break;
        }
        if (m_actionComplete) {
            m_result = true;
            break;
        }
    }
    return m_result;
}

// --- Power off ----------------------------------------------------------------------------------

bool uclKdif::BodyPowerOff()
{
    m_result = true;
    AddLog(LoadMessage(Msg::AutoPowerOFFStartSequence));
    exchange(QStringLiteral("RO,W,"), XchgWaitWrite);

    // The instrument is deaf for a while after switching off: close the line, wait, start over.
    if (m_injected)
        m_injected->close();
    m_serial->close();
    m_socket->close();
    m_tickCount = 0;
    pause(5000, false);
    setLinkStatus(LinkDown);
    setStatus(XchgReset);
    if (!m_serialComm) {
        if (m_injected && m_injected->kind() == Transport::Socket)
            m_injected->open();
        else if (!m_injected && m_socket->available())
            m_socket->open();
    }
    m_retryCount = 0;
    AddLog(LoadMessage(Msg::AutoPowerOFFFinished));
    return true;
}
