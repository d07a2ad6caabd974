// frmMain: the connection state line of the alarm panel, lamps that follow the line, the watch on
// the port, and the feedback of the alarm switch.
#include "ui/main/frmMain.h"

#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "link/LinkGlobals.h"
#include "link/PortDiagnosis.h"
#include "link/PresenceWatch.h"
#include "link/uclKdif.h"
#include "model/clsInstrument.h"
#include "ui/main/MainWindowRules.h"
#include "ui/main/StatusLamp.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace {

namespace StateColor {
const QColor Waiting{90, 90, 90};
const QColor Trouble{176, 96, 0};
const QColor Good{0, 128, 0};
const QColor Error{200, 0, 0};
} // namespace StateColor

} // namespace

// The lamps and the state line follow the line as it is now; run on every clock tick and after
// every link event that changes it.
void frmMain::updateLinkState()
{
    const bool open = m_link->PortOpen() && !m_portFailed;
    m_shpStatus[0]->setLook(open || m_switchingOff ? StatusLamp::Look::Ok : StatusLamp::Look::Error);
    m_shpStatus[1]->setLook(m_link->Connected() ? StatusLamp::Look::Ok : StatusLamp::Look::Off);
    QColor color;
    QString text = linkStateText(&color);
    if (m_sim) {
        // The demo's own colour wins over the state's: it must never look like a detector's state.
        text = m_converterOffer.isEmpty()
                   ? QStringLiteral("%1\n%2").arg(DemoMark, text)
                   : QStringLiteral("%1\nUSB IrDA converter found on %2.").arg(DemoMark, m_converterOffer);
        color = DemoColor;
    }
    setLinkStateLine(text, color);
    updateLinkChoice();
}

void frmMain::setLinkStateLine(const QString &text, const QColor &color)
{
    if (m_lblLinkState->text() != text)
        m_lblLinkState->setText(text);
    QPalette p = m_lblLinkState->palette();
    if (p.color(QPalette::WindowText) != color) {
        p.setColor(QPalette::WindowText, color);
        m_lblLinkState->setPalette(p);
    }
}

QString frmMain::linkStateText(QColor *color) const
{
    if (m_switchingOff && !m_link->Connected()) {
        *color = StateColor::Waiting;
        return LoadMessage(Msg::SwitchingOff) +
               QStringLiteral(": switch the instrument on again to reconnect.");
    }
    if (!m_link->PortOpen() || m_portFailed) {
        *color = StateColor::Error;
        return portProblemText();
    }
    if (!m_switchNote.isEmpty()) {
        *color = m_operations > 0 ? StateColor::Waiting : StateColor::Error;
        return m_switchNote;
    }
    if (m_link->Connected()) {
        *color = StateColor::Good;
        const QString serial = m_watch && m_watch->present() ? m_watch->serial() : QString();
        return serial.isEmpty()
                   ? QStringLiteral("Connected: %1").arg(InstrumentModel)
                   : QStringLiteral("Connected: %1, serial number %2").arg(InstrumentModel, serial);
    }
    if (m_unsupported) {
        *color = StateColor::Error;
        return QStringLiteral("Unsupported model %1: still looking for a supported one ...")
            .arg(InstrumentModel);
    }
    if (m_noResponse) {
        *color = StateColor::Trouble;
        return QStringLiteral("No response. Check port, cable and power; still looking ...");
    }
    *color = StateColor::Waiting;
    return QStringLiteral("Waiting for the instrument ...");
}

QString frmMain::portProblemText() const
{
    const QString device = m_link->SerialComm() ? m_link->CommDevice() : QString();
    if (m_portFailed)
        return LoadMessage(Msg::PortsErrorRestart);
    if (m_portLost)
        return QStringLiteral("Port %1 lost: waiting for it to come back ...")
            .arg(device.isEmpty() ? m_link->SocketEndpoint() : device);
    if (m_reopen == Reopen::Converter && device.isEmpty())
        return QStringLiteral("No USB IrDA converter found: plug it in, choose a port or start the demo.");
    return PortDiagnosis::advice(device, m_link->PortError());
}

// The port closing by itself (cable or converter pulled) and coming back are logged once each. An
// operation of this window may close and reopen the port itself (power off), so the watch holds
// still while one runs.
void frmMain::watchPort()
{
    if (m_operations > 0 || m_unloaded)
        return;
    const bool open = m_link->PortOpen();
    if (open == m_portWasOpen)
        return;
    m_portWasOpen = open;
    const QString device = m_link->SerialComm() ? m_link->CommDevice() : m_link->SocketEndpoint();
    if (!open && m_switchingOff)
        return; // closed on purpose by Power Off
    if (!open) {
        m_portLost = true;
        const QString line = QStringLiteral("Port %1 lost (cable or converter pulled?).").arg(device);
        AddInfo(line, LogColor::Failure);
        m_link->AddLog(line);
        onLinkLost();
        return;
    }
    const QString line = QStringLiteral("Port %1 open: looking for the instrument.").arg(device);
    AddInfo(line, LogColor::Connection);
    m_link->AddLog(line);
    m_portLost = false;
    m_portFailed = false;
    m_noResponse = false;
    m_unsupported = false;
}

void frmMain::onNoResponse(const QString &text)
{
    AddInfo(text, LogColor::Instrument);
    m_noResponse = true;
    updateLinkState();
}

// AlarmFunctionOnOff with the panel saying what runs and, when the instrument did not confirm the
// switch, what went wrong; the state is then read back so the box shows what the instrument holds
// (or nothing when that cannot be read either).
bool frmMain::runAlarmSwitch(const QString &value)
{
    const QString target = value == QLatin1String("1") ? QStringLiteral("ON") : QStringLiteral("OFF");
    m_switchNote = QStringLiteral("Switching the alarm function %1 ...").arg(target);
    updateLinkState();
    const bool done = m_link->AlarmFunctionOnOff(value);
    m_switchNote.clear();
    if (done)
        return true;
    if (InstrumentModel != SupportedModel) {
        reportSwitchFailure(target, QStringLiteral("the instrument is not a supported model"));
        return false;
    }
    const QString why = m_link->LastFailureText();
    if (instrumentTakenAway()) {
        reportSwitchFailure(target, LoadMessage(Msg::InstrumentTakenAway));
        m_txtONOFF->clear();
        return false;
    }
    reportSwitchFailure(target, why);
    const bool known = m_link->PortOpen() && m_link->ReadAlarmFunction();
    if (!known)
        m_txtONOFF->clear();
    return false;
}

// An operation that failed because nothing answers any more: the line to the instrument went, or
// it stays silent to one more question (asked once, without repeats, so the window is not held for
// another round). The link is then told, so the window shows nothing of that instrument.
bool frmMain::instrumentTakenAway()
{
    const uclKdif::Failure failure = m_link->LastFailure();
    if (failure == uclKdif::Failure::LineLost)
        return m_link->PortOpen() || !m_link->SerialComm(); // a port that closed is "port lost"
    if (failure != uclKdif::Failure::NoAnswer || !m_link->PortOpen())
        return false;
    if (!m_link->Connected())
        return true; // the link gave it up already
    clsInstrument scratch;
    clsInstrument *host = m_link->Instrument();
    const qint16 retry = m_link->Retry();
    m_link->setRetry(0);
    const bool answered = m_link->ReadCommands(&scratch, {QStringLiteral("IN,R,")});
    m_link->setRetry(retry);
    m_link->setInstrument(host);
    if (answered)
        return false;
    m_link->instrumentGone();
    return true;
}

// The cause of a failed command when the instrument was taken away during it (asked once through
// instrumentTakenAway): "<command> failed: the instrument was taken away ..."; empty while it still
// answers. Every command of the window names that cause through here.
QString frmMain::takenAwayCause(const QString &command)
{
    if (!instrumentTakenAway())
        return {};
    return LoadMessage(Msg::CommandFailedBecause, {command, LoadMessage(Msg::InstrumentTakenAway)});
}

// The same cause in the message log and the serial log; false when the instrument still answers.
bool frmMain::reportTakenAway(const QString &command)
{
    const QString why = takenAwayCause(command);
    if (why.isEmpty())
        return false;
    AddInfo(why, LogColor::Failure);
    m_link->AddLog(why);
    return true;
}

void frmMain::reportSwitchFailure(const QString &target, const QString &reason)
{
    m_switchNote = QStringLiteral("Alarm function not switched %1: %2.").arg(target, reason);
    AddInfo(m_switchNote, LogColor::Failure);
    m_link->AddLog(m_switchNote);
}

// Once ON and OFF can be used, they take the focus unless the user is already at work in a field
// that shows.
void frmMain::focusAlarmButtons()
{
    if (!m_cmdON->isEnabled() || !isActiveWindow())
        return;
    const QWidget *focus = QApplication::focusWidget();
    if (focus && focus != m_txtONOFF && shownInWindow(focus))
        return;
    m_cmdON->setFocus(Qt::OtherFocusReason);
}

// True for a control of this window that the window's current size shows whole.
bool frmMain::shownInWindow(const QWidget *widget) const
{
    if (!widget || !m_canvas->isAncestorOf(widget) || !widget->isVisible())
        return false;
    const QWidget *view = m_scroll ? m_scroll->viewport() : m_canvas;
    const QRect area(widget->mapTo(view, QPoint(0, 0)), widget->size());
    return view->rect().contains(area);
}
