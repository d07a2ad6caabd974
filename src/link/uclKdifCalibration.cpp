// Calibration operations of uclKdif: zero and span calibration, the concentration setting, the
// hydrocarbon mode, and the live-reading poll that feeds the calibration window.

#include "link/uclKdif.h"

#include "app/Messages.h"
#include "app/TimeSource.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"
#include "protocol/Frame.h"

namespace {

// A five-character status text (one character per channel) says "0" for a channel that succeeded.
bool channelOk(const QString &status, int index)
{
    return status.size() == 5 && index >= 0 && index < 5 && status.at(index) == u'0';
}

} // namespace

bool uclKdif::ZeroCal(const QString &GasFlag)
{
    m_result = true;
    setCancel(false);
    if (!exchange(QStringLiteral("SZ,W,") + GasFlag, XchgWaitWrite)) {
        AddLog(LoadMessage(Msg::CalibrationUploadFailedDate, {generalDate()}));
        return false;
    }
    // The instrument answers SUB (an empty status) while it calibrates, then the five results.
    for (;;) {
        if (!pause(1000, true)) {
            AddLog(QStringLiteral("<<< Canceled >>>"));
            return false;
        }
        if (!exchange(QStringLiteral("SZ,C,"), XchgWaitWrite))
            return false;
        if (m_zeroStatus.size() == 5)
            return true;
    }
}

bool uclKdif::ZeroStatus(int Index) const
{
    return channelOk(m_zeroStatus, Index);
}

bool uclKdif::SpanCal(const QString &GasFlag)
{
    m_result = true;
    if (exchange(QStringLiteral("S2,W,") + GasFlag, XchgWaitWrite))
        return true;
    AddLog(LoadMessage(Msg::CalibrationUploadFailedDate, {generalDate()}));
    return false;
}

bool uclKdif::SpanStatus(int Index) const
{
    return channelOk(m_spanStatus, Index);
}

bool uclKdif::zCal(const QString &O2denst)
{
    m_result = true;
    m_zResult.clear();
    if (exchange(QStringLiteral("SN,W,") + O2denst, XchgWaitWrite))
        return !m_zResult.isEmpty();
    AddLog(LoadMessage(Msg::CalibrationUploadFailedDate, {generalDate()}));
    return false;
}

bool uclKdif::Dw()
{
    m_result = true;
    return exchange(QStringLiteral("DW,W,"), XchgWaitWrite);
}

// The echo is judged against `iObj`, so it is the link's model for this one exchange.
bool uclKdif::Lp(clsInstrument *iObj)
{
    if (!iObj)
        return false;
    m_result = true;
    clsInstrument *const own = m_instrument;
    m_instrument = iObj;
    const bool ok = exchange(QStringLiteral("LP,W,") + FieldCodec::writeDec(iObj->HcMode()), XchgWaitWrite);
    m_instrument = own;
    return ok;
}

bool uclKdif::LpR(clsInstrument *iObj)
{
    if (!iObj)
        return false;
    m_result = true;
    setInstrument(iObj);
    return exchange(QStringLiteral("LP,R,"), XchgWaitRead);
}

bool uclKdif::GetAutoCalDensty(clsInstrument *iObj)
{
    if (!iObj)
        return false;
    clsInstrument *const own = m_instrument;
    m_instrument = iObj;
    iObj->setFailLine(QString());
    m_result = true;
    setCancel(false);
    setStatus(XchgWaitRead);
    DataSend(Frame::build(QStringLiteral("SA,R,")), true);
    waitWhile(XchgWaitRead);
    if (!iObj->MessageString().isEmpty()) {
        emit InstMessage(iObj->MessageString());
        iObj->setMessageString(QString());
    }
    m_instrument = own;

    if (m_status == XchgDone && m_result)
        return true;
    setStatus(XchgIdle);
    for (int i = 0; i < clsInstrument::Channels; ++i)
        iObj->setAutoCalib(i, FieldCodec::NoValue);
    return false;
}

// --- Live readings ------------------------------------------------------------------------------

void uclKdif::setRunDensty(bool on)
{
    if (on == m_densTimer.isActive())
        return;
    if (on) {
        m_tickCount = 0;
        m_densTimer.start(TimeSource::interval(1000));
        return;
    }
    // The reading in flight is waited for (or given up by the next tick), so the line is free
    // when the caller goes on.
    waitWhile(XchgWaitRead);
    m_densTimer.stop();
}

// A failed or cancelled exchange before the poll (a calibration that got no answer) has ended, so
// the line is free for the next reading as after a finished one.
void uclKdif::densityTick()
{
    switch (m_status) {
    case XchgIdle:
    case XchgDone:
    case XchgFailed:
    case XchgCanceled:
        setStatus(XchgWaitRead);
        DataSend(Frame::build(QStringLiteral("DN,R,")), true);
        break;
    case XchgWaitRead:
        AddLog(LoadMessage(Msg::CurrentReadingTimeOut, {generalDate()}));
        setStatus(XchgIdle);
        readingMissing(QStringLiteral("no answer to the reading request within 1 s"));
        break;
    default: break;
    }
}

void uclKdif::readingMissing(const QString &reason)
{
    for (int i = 0; i < clsInstrument::Channels; ++i)
        m_instrument->setLimitValue(i, FieldCodec::NoValue);
    emit DenstyMissing(reason);
    emit Densty(FieldCodec::NoValue, FieldCodec::NoValue, FieldCodec::NoValue, FieldCodec::NoValue,
                FieldCodec::NoValue);
}
