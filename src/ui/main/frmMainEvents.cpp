// frmMain: the link's events and the message log.
#include "ui/main/frmMain.h"

#include "app/Messages.h"
#include "link/LinkGlobals.h"
#include "link/uclKdif.h"
#include "ui/MessageBoxes.h"
#include "ui/main/MainWindowRules.h"
#include "ui/main/StatusLamp.h"
#include "ui/main/frmUpload.h"

#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

void frmMain::connectLinkEvents()
{
    connect(m_link, &uclKdif::OnConnect, this, &frmMain::onConnect);
    connect(m_link, &uclKdif::Densty, this, &frmMain::onDensty);
    connect(m_link, &uclKdif::ConnectRetry, this, &frmMain::onConnectRetry);
    connect(m_link, &uclKdif::InstMessage, this,
            [this](const QString &t) { AddInfo(t, LogColor::Instrument); });
    connect(m_link, &uclKdif::InterMessage, this, &frmMain::onInterMessage);
    connect(m_link, &uclKdif::AlarmMessage, this, &frmMain::onNoResponse);
    connect(m_link, &uclKdif::DumpMessage, this, &frmMain::onDumpMessage);
    connect(m_link, &uclKdif::ActionPolled, this, &frmMain::onActionPolled);
    connect(m_link, &uclKdif::WriteProgress, this, &frmMain::onWriteProgress);
    connect(m_link, &uclKdif::LinkLost, this, &frmMain::onLinkLost);
    connect(m_link, &uclKdif::IrDAError, this, &frmMain::onIrDAError);
}

void frmMain::AddInfo(const QString &Info, const QColor &Colors)
{
    QString text = Info;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // The demo says itself on every line, so no line of it passes for a detector's.
    if (m_sim) {
        const bool lineBreakAtEnd = text.endsWith(u'\n');
        if (lineBreakAtEnd)
            text.chop(1);
        text = DemoLogTag + text.replace(u'\n', u'\n' + DemoLogTag);
        if (lineBreakAtEnd)
            text += u'\n';
    }
    QTextCursor cursor(m_rtbLog->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(Colors);
    cursor.insertText(text, format);
    cursor.insertBlock();
    m_rtbLog->setTextCursor(cursor);
    m_rtbLog->ensureCursorVisible();
}

void frmMain::onConnect(const QString &text)
{
    if (!m_link->Connected())
        return;
    AddInfo(LoadMessage(Msg::ConnectionSuccessful, {InstrumentModel}), LogColor::Connection);
    // A new connection is a new session of the fleet record, maybe with another instrument.
    m_fleetSession.clear();
    m_fleetHeldKnown = false;
    m_fleetIdentity.setSerialNo(QString());
    m_shpStatus[0]->setLook(StatusLamp::Look::Ok);
    m_shpStatus[1]->setLook(StatusLamp::Look::Ok);
    setAlarmButtons(true);
    m_lblMessage->setText(text);
    applyPanelEnableRule();
    m_noResponse = false;
    m_unsupported = false;
    m_switchNote.clear();
    updateLinkState();
    focusAlarmButtons();
}

void frmMain::onConnectRetry(qint16 count)
{
    AddInfo(LoadMessage(Msg::ConnectSequence, {QString::number(count)}), LogColor::Progress);
}

void frmMain::onInterMessage(const QString &text)
{
    // The link keeps probing an unsupported instrument: its model goes into the log once, not once
    // per probe.
    if (!(m_unsupported && text == m_lblMessage->text()))
        AddInfo(text, LogColor::Instrument);
    if (text == QLatin1String("ON") || text == QLatin1String("OFF")) {
        showAlarmState(text);
        return;
    }
    m_lblMessage->setText(text);
    if (text.contains(QLatin1String("Unsupported"))) {
        setAlarmButtons(false);
        m_txtONOFF->clear();
        m_unsupported = true;
        updateLinkState();
    }
}

// A flash block arrived ("Get FLASH Image 01A3"): the window counts the blocks; other steps of a
// dump show as they come.
void frmMain::onDumpMessage(const QString &text)
{
    if (!m_upload)
        return;
    static const QString blockTag = QStringLiteral("Get FLASH Image ");
    bool isBlock = false;
    const int block = text.startsWith(blockTag) ? text.mid(blockTag.size()).toInt(&isBlock, 16) : -1;
    if (isBlock)
        m_upload->showActivity(QStringLiteral("Reading the memory"),
                               QStringLiteral("block %1 of %2").arg(block + 1).arg(FlashBlocks));
    else
        m_upload->showActivity(text);
}

// A settings write sends its next group: the progress window names it and counts.
void frmMain::onWriteProgress(const QString &group, int n, int total)
{
    if (m_upload)
        m_upload->showActivity(LoadMessage(Msg::WritingGroup, {group}),
                               LoadMessage(Msg::GroupOfTotal, {QString::number(n), QString::number(total)}));
}

void frmMain::onLinkLost()
{
    m_shpStatus[0]->setLook(StatusLamp::Look::Ok);
    m_shpStatus[1]->setLook(StatusLamp::Look::Off);
    setAlarmButtons(false);
    m_txtONOFF->clear();
    m_lblMessage->clear();
    for (int i = 2; i < 4; ++i) {
        m_shpStatus[i]->setVisible(false);
        m_lblStatus[i]->setVisible(false);
    }
    applyPanelEnableRule();
    m_switchNote.clear();
    updateLinkState();
}

void frmMain::onIrDAError(qint16 number)
{
    if (number != 10060 && number != 10048)
        return;
    AddInfo(LoadMessage(Msg::PortsErrorRestart), LogColor::Failure);
    m_portFailed = true; // the lamp stays red until the port is opened again
    m_shpStatus[0]->setLook(StatusLamp::Look::Error);
    m_shpStatus[1]->setLook(StatusLamp::Look::Off);
    // Raised inside the link's event handling: the box opens from the event loop afterwards.
    QMetaObject::invokeMethod(
        this,
        [this] {
            MessageBoxes::critical(LoadMessage(Msg::PortsErrorRestart), LoadMessage(Msg::PortError), this);
        },
        Qt::QueuedConnection);
}

void frmMain::onDensty(float v1, float v2, float v3, float v4, float v5)
{
    m_readings = {v1, v2, v3, v4, v5};
    m_readingsArrived = true;
}

void frmMain::setAlarmButtons(bool on)
{
    m_alarmButtonsOn = on;
    updateAlarmButtons();
}

// The alarm buttons follow the connection, but stay off while another exchange of this window
// runs: the line carries one exchange at a time.
void frmMain::updateAlarmButtons()
{
    const bool on = m_alarmButtonsOn && m_operations == 0;
    m_cmdON->setEnabled(on);
    m_cmdOFF->setEnabled(on);
}
