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
    // "HC,W,YYMMDDhhnnss"; the echo must equal the sent frame.
    bool SetDateTime(const QDateTime &vData);
    // "XH,E,".
    bool SetCheckData();
    // "XC,W," / "XY,W," / "UX,W,", then the matching "C" query every 5 s until the instrument
    // reports the action finished. No count limit: a failed exchange or Cancel ends the polling
    // with false.
    bool BodyDataClear();
    bool PowerDataClear();
    bool DefaultInstrument();
    // "RO,W,", then closes the ports, pauses 5 s (the instrument is deaf meanwhile), sets LinkDown
    // and Reset, and reopens the socket transport unless SerialComm is set. Always true.
    bool BodyPowerOff();
    // Sends one complete command text (a read when it holds ",R,", else a write).
    bool sendCompensation(const QString &cmd);
    // The last "XC,C", "XY,C" or "UX,C" answer said the action is complete (status character ACK).
    bool ActionComplete() const { return m_actionComplete; }

Q_SIGNALS:
    void InterMessage(const QString &MessageString);

private:
    clsInstrument &model() const;
    void addRules();
    bool clearWithPolling(const QString &code, ExchangeState checkWaitState);
    bool answerAF_R(const LinkAnswer &a);
    bool answerAF_W(const LinkAnswer &a);
    void reportAlarmFunction();
    bool answerStatus_C(const LinkAnswer &a);
    bool answerHC_W(const LinkAnswer &a);

    LinkEngine &m_link;
    bool m_actionComplete = false;
};
