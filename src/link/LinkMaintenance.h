#pragma once

#include "link/LinkAnswer.h"
#include "link/LinkStates.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class LinkEngine;
class clsInstrument;

// Single-purpose instrument operations: the alarm function, the pump, the clock, check data, the
// clears and defaults with completion polling, power off and the compensation commands. Each blocks
// its caller in event loops until its exchanges are over and returns true on success (Status Done
// after the exchange).
class LinkMaintenance : public QObject
{
    Q_OBJECT

public:
    explicit LinkMaintenance(LinkEngine &link, QObject *parent = nullptr);

    // Checks the model with "RC,R,"; with the supported model stores `dat` ("1" on, "0" off) as
    // AlarmOnOff and sends "AF,W,"+dat. A wrong model sends nothing more and puts the link back to
    // LinkUp so probing starts again. True only when the instrument echoed the write; a write it
    // did not confirm restores the model's previous AlarmOnOff (its change flag stays raised).
    // False also for a wrong model and when `dat` is not a number (nothing is sent then).
    bool AlarmFunctionOnOff(const QString &dat);
    // "AF,R,": reads the alarm function state back into the model and reports it (InterMessage
    // "ON"/"OFF"). True when the instrument answered.
    bool ReadAlarmFunction();

    // "BP,W,"+Values ("10" low, "01" high, "00" off). The Boolean form sends "1" / "0".
    bool SetPump(const QString &Values);
    bool SetPump(bool on);
    // "HC,W,YYMMDDhhnnss"; the echo must equal the sent frame. Cancel ends the wait at once.
    bool SetDateTime(const QDateTime &vData);
    // "XH,E,". Cancel ends the wait at once.
    bool SetCheckData();
    // "XC,W," / "XY,W," / "UX,W,", then the matching "C" query every PollSeconds until the
    // instrument reports the action finished (ActionPolled after each busy answer). An instrument
    // still busy after PollLimitSeconds is given up (Outcome TimedOut); a failed exchange or Cancel
    // ends the polling too. False unless the instrument said it finished.
    bool BodyDataClear();
    bool PowerDataClear();
    bool DefaultInstrument();
    // "RO,W,". Confirmed: closes the ports, pauses 5 s (the instrument is deaf meanwhile), sets
    // LinkDown and Reset, reopens the socket transport unless SerialComm is set, and returns true.
    // Refused (NAK after the repeats): the instrument is still on, the link is left as it is.
    // Unanswered: the instrument may be off, so the line restarts as after a confirmed one.
    // False unless confirmed; Outcome says which.
    bool BodyPowerOff();
    // Sends one complete command text (a read when it holds ",R,", else a write); Cancel ends it
    // at once (false, Cancel stays set).
    bool sendCompensation(const QString &cmd);
    // Why the last sendCompensation failed: cancelled, a value not taken (a write answered with
    // other values), or the link's cause, naming the command.
    QString CompensationFailureText() const;
    // The last "XC,C", "XY,C" or "UX,C" answer said the action is complete (status character ACK).
    bool ActionComplete() const { return m_actionComplete; }

    // How the last clock, check data, clear, default or power-off command ended.
    enum class Outcome { Done, Failed, Canceled, TimedOut };
    Outcome LastOutcome() const { return m_outcome; }
    // Why it did not end Done, in a few words for a message line ("" when it did).
    QString OutcomeText() const;
    // Whether the instrument may have started the action before it failed or was cancelled (the
    // command went out): what the technician is told was done.
    bool ActionStarted() const { return m_actionStarted; }

    static constexpr int PollSeconds = 5;
    // A technician waits two minutes for a clear; a real one ends well within that.
    static constexpr int PollLimitSeconds = 120;

Q_SIGNALS:
    void InterMessage(const QString &MessageString);
    // A completion poll was answered busy: `seconds` waited of at most `limitSeconds`.
    void ActionPolled(int seconds, int limitSeconds);

private:
    clsInstrument &model() const;
    void addRules();
    bool clearWithPolling(const QString &code, ExchangeState checkWaitState);
    bool singleCommand(const QString &text);
    void setOutcome(bool done);
    bool answerAF_R(const LinkAnswer &a);
    bool answerAF_W(const LinkAnswer &a);
    void reportAlarmFunction();
    bool answerStatus_C(const LinkAnswer &a);
    bool answerHC_W(const LinkAnswer &a);

    LinkEngine &m_link;
    bool m_actionComplete = false;
    Outcome m_outcome = Outcome::Done;
    QString m_failureText;
    bool m_actionStarted = false;
};
