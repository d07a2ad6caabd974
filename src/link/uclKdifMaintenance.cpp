// Single-purpose instrument operations of uclKdif.

#include "link/uclKdif.h"

#include "link/Frame.h"
#include "link/LinkGlobals.h"
#include "model/clsInstrument.h"

#include <QRegularExpression>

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
    const bool done = Status() == XchgDone;
    if (!done)
        m_instrument->setAlarmOnOff(before);
    return done;
}
