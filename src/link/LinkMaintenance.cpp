// Single-purpose instrument operations, and the rules of their answers.

#include "link/LinkMaintenance.h"

#include "link/LinkEngine.h"

#include "app/Messages.h"
#include "link/LinkGlobals.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"
#include "protocol/Frame.h"

#include <QRegularExpression>

LinkMaintenance::LinkMaintenance(LinkEngine &link, QObject *parent) : QObject(parent), m_link(link)
{
    addRules();
}

clsInstrument &LinkMaintenance::model() const
{
    return *m_link.Instrument();
}

bool LinkMaintenance::AlarmFunctionOnOff(const QString &dat)
{
    // Only a plain number may reach the instrument: any other text would store 0 (alarm OFF) in
    // the model and send garbage.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,5}$"));
    bool ok = number.match(dat).hasMatch();
    const int value = ok ? dat.toInt(&ok) : 0;
    if (!ok || value < -32768 || value > 32767) {
        m_link.AddLog(QStringLiteral("<<< Invalid alarm function value >>> ") + dat);
        return false;
    }

    m_link.setStatus(ExchangeState::WaitRead);
    m_link.DataSend(Frame::build(QStringLiteral("RC,R,")), true);
    m_link.waitWhile(ExchangeState::WaitRead);

    // The model decides, not the outcome: without an answer the model of the connect sequence
    // stands. A wrong model goes back to probing.
    if (InstrumentModel != SupportedModel) {
        m_link.setLinkStatus(LinkState::Up);
        return false;
    }

    // The decoder compares the echo with the model's value, so it is stored before the write.
    // Success is the instrument's echo; without it the model keeps what the instrument last
    // confirmed, with the change still marked as unsent.
    const qint16 before = model().AlarmOnOff();
    m_link.setStatus(ExchangeState::WaitWrite);
    model().setAlarmOnOff(static_cast<qint16>(value));
    m_link.DataSend(Frame::build(QStringLiteral("AF,W,") + dat), true);
    m_link.waitWhile(ExchangeState::WaitWrite);
    // Lines lost during the wait also end it as Done, with nothing confirmed.
    const bool done = m_link.Status() == ExchangeState::Done && !m_link.LineLost();
    if (!done)
        model().setAlarmOnOff(before);
    return done;
}

// --- Simple commands ----------------------------------------------------------------------------

bool LinkMaintenance::SetPump(const QString &Values)
{
    return m_link.exchange(QStringLiteral("BP,W,") + Values, ExchangeState::WaitWrite);
}

bool LinkMaintenance::SetPump(bool on)
{
    return SetPump(on ? QStringLiteral("1") : QStringLiteral("0"));
}

bool LinkMaintenance::SetDateTime(const QDateTime &vData)
{
    if (!vData.isValid()) {
        m_link.AddLog(QStringLiteral("<<< Invalid date for HC >>>"));
        m_outcome = Outcome::Failed;
        m_failureText = QStringLiteral("the date is not valid");
        m_actionStarted = false;
        return false;
    }
    m_link.resetTickCount();
    return singleCommand(QStringLiteral("HC,W,") + FieldCodec::writeDate12(vData));
}

bool LinkMaintenance::SetCheckData()
{
    m_link.resetTickCount();
    return singleCommand(QStringLiteral("XH,E,"));
}

// One write the technician may cancel while it waits for its answer.
bool LinkMaintenance::singleCommand(const QString &text)
{
    m_link.setCancel(false);
    m_actionStarted = true;
    const bool done = m_link.cancellableExchange(text, ExchangeState::WaitWrite);
    setOutcome(done);
    return done;
}

void LinkMaintenance::setOutcome(bool done)
{
    m_failureText.clear();
    if (done) {
        m_outcome = Outcome::Done;
    } else if (m_link.Cancel()) {
        m_outcome = Outcome::Canceled;
        m_failureText = QStringLiteral("cancelled");
    } else {
        m_outcome = Outcome::Failed;
        m_failureText = m_link.LastFailureText();
    }
}

QString LinkMaintenance::OutcomeText() const
{
    return m_failureText;
}

bool LinkMaintenance::sendCompensation(const QString &cmd)
{
    // An unanswered command waits through every repeat: Cancel ends that wait at once.
    m_link.setCancel(false);
    return m_link.cancellableExchange(cmd, cmd.contains(QLatin1String(",R,")) ? ExchangeState::WaitRead
                                                                              : ExchangeState::WaitWrite);
}

// --- Actions with completion polling ------------------------------------------------------------

bool LinkMaintenance::BodyDataClear()
{
    m_link.AddLog(LoadMessage(Msg::DataRemoveStartSequence));
    const bool ok = clearWithPolling(QStringLiteral("XC"), ExchangeState::WaitWrite);
    m_link.AddLog(LoadMessage(ok ? Msg::DataRemoveFinished : Msg::DataRemoveFailed));
    return ok;
}

bool LinkMaintenance::PowerDataClear()
{
    m_link.AddLog(LoadMessage(Msg::DataRemoveStartSequence));
    const bool ok = clearWithPolling(QStringLiteral("XY"), ExchangeState::WaitWrite);
    m_link.AddLog(LoadMessage(ok ? Msg::DataRemoveFinished : Msg::DataRemoveFailed));
    return ok;
}

bool LinkMaintenance::DefaultInstrument()
{
    const bool ok = clearWithPolling(QStringLiteral("UX"), ExchangeState::WaitRead);
    m_link.AddLog(LoadMessage(ok ? Msg::DEFAULTFinished : Msg::DEFAULTFailed));
    return ok;
}

// "XX,W," then "XX,C," every PollSeconds until the instrument answers ACK (finished). The
// instrument answers SUB while busy; one that stays busy past PollLimitSeconds is given up.
bool LinkMaintenance::clearWithPolling(const QString &code, ExchangeState checkWaitState)
{
    m_link.setCancel(false);
    m_actionStarted = false;
    if (!m_link.cancellableExchange(code + QStringLiteral(",W,"), ExchangeState::WaitWrite)) {
        // A refusal started nothing; an unanswered or cancelled write may have.
        m_actionStarted = m_link.LastFailure() != LinkEngine::Failure::Refused &&
                          m_link.LastFailure() != LinkEngine::Failure::PortClosed;
        setOutcome(false);
        return false;
    }
    m_actionStarted = true;
    m_actionComplete = false;
    for (int waited = PollSeconds;; waited += PollSeconds) {
        if (!m_link.pause(PollSeconds * 1000, true)) {
            m_link.AddLog(QStringLiteral("<<< Canceled >>>"));
            setOutcome(false);
            return false;
        }
        if (!m_link.cancellableExchange(code + QStringLiteral(",C,"), checkWaitState)) {
            if (m_link.Cancel())
                m_link.AddLog(QStringLiteral("<<< Canceled >>>"));
            setOutcome(false);
            return false;
        }
        if (m_actionComplete) {
            setOutcome(true);
            return true;
        }
        emit ActionPolled(waited, PollLimitSeconds);
        if (waited >= PollLimitSeconds) {
            m_link.AddLog(QStringLiteral("<<< Still busy after %1 s: given up >>>").arg(PollLimitSeconds));
            m_outcome = Outcome::TimedOut;
            m_failureText = QStringLiteral("the instrument was still busy after %1 s").arg(PollLimitSeconds);
            return false;
        }
    }
}

QString LinkMaintenance::CompensationFailureText() const
{
    if (m_link.Cancel())
        return QStringLiteral("cancelled");
    QString why = m_link.LastFailureText();
    if (m_link.LastFailure() == LinkEngine::Failure::Unconfirmed &&
        m_link.LastCommand().endsWith(QLatin1String(",W")))
        return QStringLiteral("the value was not taken: %1").arg(why);
    return why;
}

// --- Power off ----------------------------------------------------------------------------------

bool LinkMaintenance::BodyPowerOff()
{
    m_link.AddLog(LoadMessage(Msg::AutoPowerOFFStartSequence));
    m_actionStarted = true;
    const bool done = m_link.exchange(QStringLiteral("RO,W,"), ExchangeState::WaitWrite);
    setOutcome(done);
    if (!done && m_link.LastFailure() == LinkEngine::Failure::Refused) {
        // Still on and listening: the link stays as it is.
        m_actionStarted = false;
        m_link.AddLog(QStringLiteral("<<< Power off refused >>>"));
        return false;
    }
    m_link.restartLine(5000);
    m_link.AddLog(LoadMessage(Msg::AutoPowerOFFFinished));
    return done;
}

// --- Reading the alarm function back ---------------------------------------------------------

bool LinkMaintenance::ReadAlarmFunction()
{
    return m_link.exchange(QStringLiteral("AF,R,"), ExchangeState::WaitRead) && !m_link.LineLost();
}

// --- Answer rules -------------------------------------------------------------------------------

void LinkMaintenance::addRules()
{
    using M = LinkMaintenance;
    m_link.addRules<M>(this, {
                                 {"AF,R", &M::answerAF_R},
                                 {"AF,W", &M::answerAF_W},
                                 {"XC,C", &M::answerStatus_C},
                                 {"XY,C", &M::answerStatus_C},
                                 {"UX,C", &M::answerStatus_C},
                                 {"HC,W", &M::answerHC_W},
                             });
    m_link.addAckRules({"XC,W", "XY,W", "UX,W", "RO,W", "XH,E", "UD,W", "UP,W"});
    // The pump and the compensation reads of the factory dialog.
    m_link.addAcceptRules({"BP,W", "BP,R", "YA,R", "YB,R", "YC,R", "YD,R", "YE,R", "YF,R",
                           "YG,R", "YH,R", "YI,R", "YJ,R", "YK,R", "YL,R", "YM,R", "YN,R",
                           "YO,R", "YP,R", "YQ,R", "YR,R", "YS,R", "YT,R", "YU,R", "YV,R"});
}

bool LinkMaintenance::answerAF_R(const LinkAnswer &a)
{
    const auto value = FieldCodec::readDec(a.field(0));
    if (!value)
        return false;
    model().setAlarmOnOff(*value);
    model().setChange_AlarmOnOff(false);
    reportAlarmFunction();
    return true;
}

// The echo of the value written must equal the model's value.
bool LinkMaintenance::answerAF_W(const LinkAnswer &a)
{
    const auto value = FieldCodec::readDec(a.field(0));
    if (!value)
        return m_link.malformed(a, QStringLiteral("no number"));
    if (*value != model().AlarmOnOff())
        return false;
    reportAlarmFunction();
    return true;
}

void LinkMaintenance::reportAlarmFunction()
{
    emit InterMessage(model().AlarmOnOff() != 0 ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

// Completion polls of long actions: always accepted; ACK says the action has finished.
bool LinkMaintenance::answerStatus_C(const LinkAnswer &a)
{
    m_actionComplete = a.status == QChar(Frame::ACK);
    return true;
}

// The clock echo must be the frame sent, character for character (checksum included).
bool LinkMaintenance::answerHC_W(const LinkAnswer &a)
{
    if (a.frame == m_link.LastSentFrame())
        return true;
    m_link.AddLog(QStringLiteral("<<< Response error >>>"));
    return false;
}
