#pragma once

#include <QString>
#include <QtGlobal>

// One instrument's settings. Passive: filled by the link's answer decoder, written back by the
// write sequence, read and changed by the windows. Values that a write can send belong to a group
// with a change flag (Change_...), raised by the setter so the write sequence sends only changed
// groups.
//
// Naming: each property has a getter of its own name and a setter "set" + name; change flags are
// Change_<group>() / setChange_<group>(bool). Indexed properties take the index first.
class clsInstrument
{
public:
    clsInstrument();

    // Alarm function: 1 on, 0 off ("AF").
    qint16 AlarmOnOff() const { return m_AlarmOnOff; }
    void setAlarmOnOff(qint16 v)
    {
        m_AlarmOnOff = v;
        m_Change_AlarmOnOff = true;
    }
    bool Change_AlarmOnOff() const { return m_Change_AlarmOnOff; }
    void setChange_AlarmOnOff(bool v) { m_Change_AlarmOnOff = v; }

    // Progress text of the running read; the link relays and empties it while it waits.
    QString MessageString() const { return m_MessageString; }
    void setMessageString(const QString &v) { m_MessageString = v; }

    // The command text that made the last read fail ("" when none).
    QString FailLine() const { return m_FailLine; }
    void setFailLine(const QString &v) { m_FailLine = v; }

private:
    qint16 m_AlarmOnOff = 1;
    bool m_Change_AlarmOnOff = false;
    QString m_MessageString;
    QString m_FailLine;
};
