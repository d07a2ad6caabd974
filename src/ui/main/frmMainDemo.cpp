// frmMain: the demo mode (the built-in simulated instrument) and the ways out of a start without a
// converter: choosing a port, starting the demo, and leaving the demo for a converter plugged in.
//
// The demo must never pass for a detector: the alarm function is a safety function, and a switch
// seen in the demo changes nothing on any instrument. So the title, the state line (in a colour of
// its own), every log line and the serial log say it as long as it runs.
#include "ui/main/frmMain.h"

#include "SimInstrument.h"
#include "SimTransport.h"
#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "app/TimeSource.h"
#include "app/UsbSerialFinder.h"
#include "link/uclKdif.h"
#include "ui/dialogs/frmChoosePort.h"
#include "ui/main/MainWindowRules.h"

#include <QLabel>
#include <QPushButton>

const QString frmMain::DemoMark = QStringLiteral("DEMO \u2013 simulated instrument");
const QString frmMain::DemoLogTag = QStringLiteral("[DEMO] ");
const QColor frmMain::DemoColor{128, 0, 160};

// The in-process simulated instrument takes the place of any port.
void frmMain::useSimulator()
{
    auto transport = std::make_unique<SimTransport>();
    m_sim = transport->instrument();
    m_sim->setPowerOffSilence(TimeSource::interval(5000));
    m_link->setTransport(std::move(transport));
    m_link->setDemo(true);
}

// Said once the serial log of this run exists, and again whenever the demo starts later.
void frmMain::announceDemo()
{
    updateTitle();
    AddInfo(QStringLiteral("Nothing shown or switched here reaches a real detector."), LogColor::Connection);
    m_link->AddLog(QStringLiteral("DEMO - simulated instrument: no line below comes from a detector."));
}

void frmMain::updateTitle()
{
    setWindowTitle(m_sim ? QStringLiteral("%1 \u2013 %2").arg(AppTitle(), DemoMark) : AppTitle());
}

// "Start the demo": from a start without converter, with no restart.
void frmMain::startDemo()
{
    if (m_sim || m_operations > 0)
        return;
    m_link->setPortOpen(false);
    useSimulator();
    // Kept where OpenPort looks, so opening the line again after "Power Off" keeps the choice.
    AppStartOptions.simulate = true;
    AppStartOptions.port.clear();
    m_reopen = Reopen::Same;
    m_portLost = false;
    m_link->setPortOpen(true);
    m_portWasOpen = m_link->PortOpen();
    announceDemo();
    updateLinkState();
}

// "Choose port ..." (Ctrl+Shift+P): the dialog offers the ports of this machine; the one chosen is
// opened at once, opened again whenever it vanishes and comes back, and remembered for the next start.
void frmMain::choosePort()
{
    if (m_operations > 0 || m_portChooser)
        return;
    const QString current = m_link->SerialComm() ? m_link->CommDevice() : m_link->SocketEndpoint();
    m_portChooser = new frmChoosePort(UsbSerialFinder::availablePorts(), m_sim ? QString() : current, this);
    m_portChooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_portChooser, &QDialog::accepted, this,
            [this, chooser = m_portChooser] { applyPortChoice(chooser->chosen()); });
    m_portChooser->open();
}

frmChoosePort *frmMain::portChooser() const
{
    return m_portChooser;
}

void frmMain::applyPortChoice(const QString &port)
{
    const frmChoosePort::Kind kind = frmChoosePort::kindOf(port);
    if (kind == frmChoosePort::Kind::None || m_operations > 0)
        return;
    Config.LinkPort = port;
    if (kind == frmChoosePort::Kind::Socket)
        switchToSocket(port);
    else
        switchToPort(port, Reopen::Same);
}

// Leaves the demo or the serial port for a converter reached over the network, with no restart;
// the link connects again by itself whenever the other end closes.
void frmMain::switchToSocket(const QString &endpoint)
{
    if (m_operations > 0)
        return;
    if (frmChoosePort::kindOf(endpoint) != frmChoosePort::Kind::Socket) {
        AddInfo(QStringLiteral("\"%1\" is not HOST:PORT.").arg(endpoint), LogColor::Failure);
        return;
    }
    const qsizetype colon = endpoint.lastIndexOf(u':');
    const uint port = endpoint.mid(colon + 1).toUInt();
    m_link->setPortOpen(false);
    m_link->setTransport(nullptr);
    m_sim = nullptr;
    if (m_link->LinkStatus() != uclKdif::LinkDown)
        m_link->setLinkStatus(uclKdif::LinkDown);
    m_converterOffer.clear();
    AppStartOptions.simulate = false;
    AppStartOptions.port.clear();
    AppStartOptions.socketHost = endpoint.left(colon);
    AppStartOptions.socketPort = static_cast<quint16>(port);
    m_link->setSerialComm(false);
    m_link->setSocketEndpoint(endpoint);
    m_reopen = Reopen::Never;
    m_link->setPortOpen(true);
    m_portWasOpen = m_link->PortOpen();
    updateTitle();
    const QString line = QStringLiteral("The instrument is looked for at %1.").arg(endpoint);
    AddInfo(line, LogColor::Connection);
    m_link->AddLog(line);
    onLinkLost();
}

// Leaves the demo (or the search for a converter) for a serial device, with no restart.
void frmMain::switchToPort(const QString &device, Reopen reopen)
{
    if (m_operations > 0)
        return;
    const bool wasDemo = m_sim != nullptr;
    m_link->setPortOpen(false);
    m_link->setTransport(nullptr);
    m_sim = nullptr;
    if (m_link->LinkStatus() != uclKdif::LinkDown)
        m_link->setLinkStatus(uclKdif::LinkDown);
    m_converterOffer.clear();
    AppStartOptions.simulate = false;
    AppStartOptions.port = reopen == Reopen::Same ? device : QString();
    useSerialDevice(device);
    m_reopen = reopen;
    m_reopenTicks = 0;
    m_link->setPortOpen(true);
    m_portWasOpen = m_link->PortOpen();
    updateTitle();
    // Whether the port opened, and why not, is the state line's to say.
    const QString line =
        wasDemo ? QStringLiteral("Demo ended: the instrument is looked for on port %1.").arg(device)
                : QStringLiteral("The instrument is looked for on port %1.").arg(device);
    AddInfo(line, LogColor::Connection);
    m_link->AddLog(line);
    onLinkLost();
}

// While the demo runs, a converter plugged in is looked for every few seconds; the window says so
// once and offers to switch to it.
void frmMain::lookForConverterInDemo()
{
    if (!m_sim || !m_converterOffer.isEmpty() || ++m_converterTicks < ConverterTicks)
        return;
    m_converterTicks = 0;
    const UsbSerialFinder::Choice found = FindUsbSerialPort(UsbSerialFinder::availablePorts());
    if (found.commNum != 0)
        offerConverter(found.device);
}

void frmMain::offerConverter(const QString &device)
{
    m_converterOffer = device;
    AddInfo(QStringLiteral("USB IrDA converter found on %1. Press \"Use the converter\" to leave the demo.")
                .arg(device),
            LogColor::Connection);
    updateLinkState();
}

void frmMain::useConverter()
{
    const QString device = m_converterOffer; // switchToPort clears the offer
    if (!device.isEmpty())
        switchToPort(device, Reopen::Converter);
}

// The buttons under the state line: "Choose port ..." and "Start the demo" while no converter is
// found and no port was named, "Use the converter" once one appeared during the demo.
void frmMain::updateLinkChoice()
{
    const bool searching = !m_sim && m_reopen == Reopen::Converter && !m_link->PortOpen();
    const bool idle = m_operations == 0;
    m_cmdChoosePort->setVisible(searching);
    m_cmdStartDemo->setVisible(searching);
    m_cmdUseConverter->setVisible(m_sim && !m_converterOffer.isEmpty());
    m_cmdUseConverter->setEnabled(idle);
}
