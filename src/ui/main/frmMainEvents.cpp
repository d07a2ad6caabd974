// frmMain: the link's events, the message log and the script hooks.
#include "ui/main/frmMain.h"

#include "app/Messages.h"
#include "link/LinkGlobals.h"
#include "link/uclKdif.h"
#include "ui/MessageBoxes.h"
#include "ui/main/MainWindowRules.h"
#include "ui/main/StatusLamp.h"
#include "ui/main/frmUpload.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <memory>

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
    connect(m_link, &uclKdif::LinkLost, this, &frmMain::onLinkLost);
    connect(m_link, &uclKdif::IrDAError, this, &frmMain::onIrDAError);
}

void frmMain::AddInfo(const QString &Info, const QColor &Colors)
{
    QString text = Info;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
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
    AddInfo(LoadMessage(5432, {InstrumentModel}), LogColor::Connection);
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
    AddInfo(LoadMessage(5412, {QString::number(count)}), LogColor::Progress);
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

void frmMain::onDumpMessage(const QString &text)
{
    if (!m_upload)
        return;
    m_upload->lblUpload()->setText(text);
    m_upload->repaint();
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
    AddInfo(LoadMessage(5371), LogColor::Failure);
    m_portFailed = true; // the lamp stays red until the port is opened again
    m_shpStatus[0]->setLook(StatusLamp::Look::Error);
    m_shpStatus[1]->setLook(StatusLamp::Look::Off);
    // Raised inside the link's event handling: the box opens from the event loop afterwards.
    QMetaObject::invokeMethod(
        this, [this] { MessageBoxes::critical(LoadMessage(5371), LoadMessage(5372), this); },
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

// --- Script hooks -----------------------------------------------------------------------------

namespace {

// Peak resident set of this process in kB, from /proc; 0 where there is none.
long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

} // namespace

void frmMain::startScriptHooks()
{
    // A picture of the window as it stands after a while (the small window while it waits, say).
    const QString snapshot = qEnvironmentVariable("TQ_SNAPSHOT");
    if (!snapshot.isEmpty()) {
        const int ms = qEnvironmentVariableIntValue("TQ_SNAPSHOT_MS");
        QTimer::singleShot(ms > 0 ? ms : 3000, this, [this, snapshot] {
            const bool saved = grab().save(snapshot, "PNG");
            std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "could not save",
                         qPrintable(snapshot));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    const QString screenshot = qEnvironmentVariable("TQ_SCREENSHOT");
    const QString benchExit = qEnvironmentVariable("TQ_BENCH_EXIT_AT");
    if (screenshot.isEmpty() && benchExit != QLatin1String("onoff") && benchExit != QLatin1String("read"))
        return;

    // Fires once, when the instrument's alarm state is first shown.
    auto fired = std::make_shared<bool>(false);
    connect(m_txtONOFF, &QLineEdit::textChanged, this,
            [this, screenshot, benchExit, fired](const QString &text) {
                if (*fired || text.isEmpty())
                    return;
                *fired = true;
                // Let the exchange that showed the state finish before going on.
                QTimer::singleShot(0, this, [this, screenshot, benchExit] {
                    if (benchExit == QLatin1String("onoff")) {
                        std::printf("TQ_BENCH onoff-shown ms=%.1f\n", m_sinceCreated.nsecsElapsed() / 1e6);
                        std::fflush(stdout);
                        QCoreApplication::exit(0);
                        return;
                    }
                    if (benchExit == QLatin1String("read")) {
                        const bool ok = ReadInstrument();
                        std::printf("TQ_BENCH read-done ok=%d VmHWM=%ld\n", ok ? 1 : 0, peakResidentKb());
                        std::fflush(stdout);
                        QCoreApplication::exit(ok ? 0 : 1);
                        return;
                    }
                    // Screenshot: show every panel with the settings read.
                    ReadInstrument();
                    resize(fullLayoutSize());
                    QTimer::singleShot(300, this, [this, screenshot] {
                        const bool saved = grab().save(screenshot, "PNG");
                        std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "could not save",
                                     qPrintable(screenshot));
                        QCoreApplication::exit(saved ? 0 : 1);
                    });
                });
            });
}
