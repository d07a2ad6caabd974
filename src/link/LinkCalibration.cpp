// Calibration operations: zero and span calibration, the concentration setting, the hydrocarbon
// mode, and the live-reading poll that feeds the calibration window.

#include "link/LinkCalibration.h"

#include "app/TqError.h"
#include "link/LinkEngine.h"

#include "app/Messages.h"
#include "app/TimeSource.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"
#include "protocol/Frame.h"

namespace {

// A five-character status text (one character per channel) says "0" for a channel that succeeded.
const QString ResponseError = QStringLiteral("<<< Response error >>>");

bool channelOk(const QString &status, int index)
{
    return status.size() == 5 && index >= 0 && index < 5 && status.at(index) == u'0';
}

} // namespace

LinkCalibration::LinkCalibration(LinkEngine &link, QObject *parent) : QObject(parent), m_link(link)
{
    addRules();
    connect(&m_densTimer, &QTimer::timeout, this, &LinkCalibration::densityTick);
}

LinkCalibration::~LinkCalibration()
{
    m_densTimer.stop();
}

clsInstrument &LinkCalibration::model() const
{
    return *m_link.Instrument();
}

qint32 LinkCalibration::FactCal(qint16 index) const
{
    if (index < 0 || index >= static_cast<qint16>(m_factCal.size()))
        throw TqError(TqError::SubscriptOutOfRange, QStringLiteral("FactCal index %1").arg(index));
    return m_factCal[static_cast<size_t>(index)];
}

void LinkCalibration::setFactCal(qint16 index, qint32 value)
{
    if (index < 0 || index >= static_cast<qint16>(m_factCal.size()))
        throw TqError(TqError::SubscriptOutOfRange, QStringLiteral("FactCal index %1").arg(index));
    m_factCal[static_cast<size_t>(index)] = value;
}

bool LinkCalibration::ZeroCal(const QString &GasFlag)
{
    m_link.setCancel(false);
    m_zeroStatus.clear();
    m_failure = {};
    bool started = true;
    if (!m_link.exchange(QStringLiteral("SZ,W,") + GasFlag, ExchangeState::WaitWrite)) {
        m_link.AddLog(LoadMessage(Msg::CalibrationUploadFailedDate, {LinkEngine::generalDate()}));
        noteFailure(QStringLiteral("SZ,W"));
        // A lost or garbled acknowledgement does not say the instrument did not start: its status
        // answer tells. A refusal, a lost line or Cancel end it here.
        const bool inDoubt = m_failure.failure == LinkEngine::Failure::NoAnswer ||
                             m_failure.failure == LinkEngine::Failure::BrokenAnswer ||
                             m_failure.failure == LinkEngine::Failure::Unconfirmed;
        if (!inDoubt || m_failure.cancelled)
            return false;
        started = false;
    }
    // The instrument answers SUB (an empty status) while it calibrates, then the five results.
    for (;;) {
        if (!m_link.pause(1000, true)) {
            m_link.AddLog(QStringLiteral("<<< Canceled >>>"));
            m_failure.cancelled = true;
            return false;
        }
        if (!m_link.exchange(QStringLiteral("SZ,C,"), ExchangeState::WaitWrite)) {
            if (started)
                noteFailure(QStringLiteral("SZ,C"));
            else
                m_failure.statusFailure = m_link.LastFailure();
            m_failure.cancelled = m_failure.cancelled || m_link.Cancel();
            return false;
        }
        if (m_zeroStatus.size() == 5)
            return started;
    }
}

void LinkCalibration::noteFailure(const QString &command)
{
    m_failure.command = command;
    m_failure.failure = m_link.LastFailure();
    m_failure.cancelled = m_link.Cancel();
    // A refused write is not repeated, so its wait runs out as if unanswered: the refusal is the
    // last frame heard (STX, four address digits, the code, a comma, the status character).
    const QString answer = m_link.CurrentFrame();
    if (answer.size() > 10 && answer.mid(5, 4) == command && answer.at(10) == QChar(Frame::NAK))
        m_failure.failure = LinkEngine::Failure::Refused;
}

bool LinkCalibration::ZeroStatus(int Index) const
{
    return channelOk(m_zeroStatus, Index);
}

bool LinkCalibration::SpanCal(const QString &GasFlag)
{
    m_link.setCancel(false);
    m_spanStatus.clear();
    m_failure = {};
    if (m_link.exchange(QStringLiteral("S2,W,") + GasFlag, ExchangeState::WaitWrite))
        return true;
    noteFailure(QStringLiteral("S2,W"));
    m_link.AddLog(LoadMessage(Msg::CalibrationUploadFailedDate, {LinkEngine::generalDate()}));
    return false;
}

bool LinkCalibration::SpanStatus(int Index) const
{
    return channelOk(m_spanStatus, Index);
}

bool LinkCalibration::zCal(const QString &O2denst)
{
    m_zResult.clear();
    if (m_link.exchange(QStringLiteral("SN,W,") + O2denst, ExchangeState::WaitWrite))
        return !m_zResult.isEmpty();
    m_link.AddLog(LoadMessage(Msg::CalibrationUploadFailedDate, {LinkEngine::generalDate()}));
    return false;
}

bool LinkCalibration::Dw()
{
    return m_link.exchange(QStringLiteral("DW,W,"), ExchangeState::WaitWrite);
}

// The echo is judged against `iObj`, so it is the link's model for this one exchange.
bool LinkCalibration::Lp(clsInstrument *iObj)
{
    if (!iObj)
        return false;
    clsInstrument *const own = m_link.Instrument();
    m_link.setInstrument(iObj);
    const bool ok = m_link.exchange(QStringLiteral("LP,W,") + FieldCodec::writeDec(iObj->HcMode()),
                                    ExchangeState::WaitWrite);
    m_link.setInstrument(own);
    return ok;
}

bool LinkCalibration::LpR(clsInstrument *iObj)
{
    if (!iObj)
        return false;
    m_link.setInstrument(iObj);
    return m_link.exchange(QStringLiteral("LP,R,"), ExchangeState::WaitRead);
}

bool LinkCalibration::GetAutoCalDensty(clsInstrument *iObj)
{
    if (!iObj)
        return false;
    clsInstrument *const own = m_link.Instrument();
    m_link.setInstrument(iObj);
    iObj->setFailLine(QString());
    m_link.setCancel(false);
    m_link.setStatus(ExchangeState::WaitRead);
    m_link.DataSend(Frame::build(QStringLiteral("SA,R,")), true);
    m_link.waitWhile(ExchangeState::WaitRead);
    if (!iObj->MessageString().isEmpty()) {
        emit InstMessage(iObj->MessageString());
        iObj->setMessageString(QString());
    }
    m_link.setInstrument(own);

    if (m_link.Status() == ExchangeState::Done)
        return true;
    m_link.setStatus(ExchangeState::Idle);
    for (int i = 0; i < clsInstrument::Channels; ++i)
        iObj->setAutoCalib(i, FieldCodec::NoValue);
    return false;
}

// --- Live readings ------------------------------------------------------------------------------

void LinkCalibration::setRunDensty(bool on)
{
    if (on == m_densTimer.isActive())
        return;
    if (on) {
        m_link.resetTickCount();
        m_densTimer.start(TimeSource::interval(1000));
        return;
    }
    // The reading in flight is waited for (or given up by the next tick), so the line is free
    // when the caller goes on.
    m_link.waitWhile(ExchangeState::WaitRead);
    m_densTimer.stop();
}

// A failed or cancelled exchange before the poll (a calibration that got no answer) has ended, so
// the line is free for the next reading as after a finished one.
void LinkCalibration::densityTick()
{
    switch (m_link.Status()) {
    case ExchangeState::Idle:
    case ExchangeState::Done:
    case ExchangeState::Failed:
    case ExchangeState::Canceled:
        m_link.setStatus(ExchangeState::WaitRead);
        m_link.DataSend(Frame::build(QStringLiteral("DN,R,")), true);
        break;
    case ExchangeState::WaitRead:
        m_link.AddLog(LoadMessage(Msg::CurrentReadingTimeOut, {LinkEngine::generalDate()}));
        m_link.setStatus(ExchangeState::Idle);
        readingMissing(QStringLiteral("no answer to the reading request within 1 s"));
        break;
    default: break;
    }
}

void LinkCalibration::readingMissing(const QString &reason)
{
    for (int i = 0; i < clsInstrument::Channels; ++i)
        model().setLimitValue(i, FieldCodec::NoValue);
    emit DenstyMissing(reason);
    emit Densty(FieldCodec::NoValue, FieldCodec::NoValue, FieldCodec::NoValue, FieldCodec::NoValue,
                FieldCodec::NoValue);
}

// --- Answer rules -------------------------------------------------------------------------------

void LinkCalibration::addRules()
{
    using C = LinkCalibration;
    m_link.addRules<C>(this, {
                                 {"SZ,C", &C::answerSZ_C},
                                 {"SZ,R", &C::answerFourFields_R},
                                 {"S1,R", &C::answerFourFields_R},
                                 {"S1,W", &C::answerSpan_W},
                                 {"S2,W", &C::answerSpan_W},
                                 {"SN,W", &C::answerSN_W},
                                 {"SA,R", &C::answerSA_R},
                             });
    // A refused reading is a missing reading, not a failed exchange.
    m_link.addRule(
        QStringLiteral("DN,R"), [this](const LinkAnswer &a) { return answerDN_R(a); },
        LinkEngine::Refusal::ForRule);
    m_link.addAckRules({"SZ,W"});
}

bool LinkCalibration::formatError()
{
    m_link.AddLog(QStringLiteral("<<< Format error >>>"));
    return false;
}

// "SZ,R" and "S1,R": four fields, nothing stored.
bool LinkCalibration::answerFourFields_R(const LinkAnswer &a)
{
    return a.tokens.size() == 4 || formatError();
}

// Zero calibration query: five status characters when finished, SUB while still calibrating.
bool LinkCalibration::answerSZ_C(const LinkAnswer &a)
{
    const QString result = a.field(0).trimmed();
    if (result.size() == 5) {
        m_zeroStatus = result;
        return true;
    }
    if (a.status == QChar(Frame::SUB)) {
        m_zeroStatus.clear();
        return true;
    }
    m_link.AddLog(ResponseError);
    return false;
}

// Span calibration: the five status characters come with the answer. A refusal calibrated
// nothing.
bool LinkCalibration::answerSpan_W(const LinkAnswer &a)
{
    if (a.status == QChar(Frame::NAK))
        return m_link.refused(a);
    const QString result = a.field(0).trimmed();
    m_spanStatus = result.size() == 5 ? result : QString();
    return true;
}

// Concentration setting: NAK refuses the value.
bool LinkCalibration::answerSN_W(const LinkAnswer &a)
{
    if (a.status == QChar(Frame::NAK)) {
        m_zResult.clear();
        return false;
    }
    m_zResult = a.field(0);
    return true;
}

// Auto-calibration (span gas) concentrations: five num5 fields, "*****" for none.
bool LinkCalibration::answerSA_R(const LinkAnswer &a)
{
    if (a.tokens.size() != clsInstrument::Channels)
        return false;
    std::array<float, clsInstrument::Channels> values{};
    for (int i = 0; i < clsInstrument::Channels; ++i) {
        const auto v = FieldCodec::readNum5(a.tokens.at(i));
        if (!v)
            return false;
        values[static_cast<size_t>(i)] = *v;
    }
    for (int i = 0; i < clsInstrument::Channels; ++i) {
        model().setAutoCalib(i, values[static_cast<size_t>(i)]);
        model().setChange_AutoCal(i, false);
    }
    return true;
}

// Live readings. A channel whose value did not come is missing (-101), never the value before; a
// refused reading is missing on every channel.
bool LinkCalibration::answerDN_R(const LinkAnswer &a)
{
    if (a.status == QChar(Frame::NAK)) {
        readingMissing(QStringLiteral("the instrument refused the reading request (NAK)"));
        return true;
    }
    for (int i = 0; i < clsInstrument::Channels; ++i) {
        const auto v = FieldCodec::readReal(a.field(i));
        model().setLimitValue(i, v ? *v : FieldCodec::NoValue);
    }
    emit Densty(model().LimitValue(0), model().LimitValue(1), model().LimitValue(2), model().LimitValue(3),
                model().LimitValue(4));
    return true;
}
