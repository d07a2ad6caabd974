// frmMain: load steps, initialisation, port, first activation, clock tick and closing.
#include "ui/main/frmMain.h"

#include "SimInstrument.h"
#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "app/TimeSource.h"
#include "app/UsbSerialFinder.h"
#include "config/ConfigFile.h"
#include "config/DefaultSettings.h"
#include "link/SerialLog.h"
#include "link/uclKdif.h"
#include "ui/FontPropagation.h"
#include "ui/FormUtils.h"
#include "ui/MessageBoxes.h"
#include "ui/dialogs/frmChoosePort.h"
#include "ui/grid/TqGrid.h"
#include "ui/main/MainWindowRules.h"
#include "ui/main/StatusLamp.h"
#include "ui/main/UsbConverterFinder.h"
#include "ui/main/frmUpload.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

namespace {

constexpr qint32 rgb(int r, int g, int b)
{
    return r | (g << 8) | (b << 16);
}

constexpr float NotUsed = -101.0f;

// Default gas of a channel of DefaultSettings.
struct DefaultGas
{
    const char *name;
    const char *unit;
    qint16 point;
    float warning, alarm, stel, twa, resolution, fullScale, autoCalib;
};

constexpr DefaultGas DefaultGases[5] = {
    {"CH4", "%LEL", 0, 10.0f, 50.0f, -1.0f, -1.0f, 1.0f, 100.0f, 50.0f},
    {"O2", "VOL%", 1, 19.5f, 23.5f, -1.0f, -1.0f, 0.1f, 40.0f, 12.0f},
    {"H2S", "ppm", 1, 10.0f, 30.0f, 15.0f, 10.0f, 0.5f, 100.0f, 10.0f},
    {"CO", "ppm", 0, 25.0f, 50.0f, 200.0f, 25.0f, 1.0f, 500.0f, 100.0f},
    {"CH4", "vol%", 0, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 100.0f, 50.0f},
};

CombustibleGas combustible(const char *name, const char *unit, qint16 points, float fullScale, float digit,
                           float warning, float alarm, float stel, float twa, float autoCalib)
{
    CombustibleGas g;
    g.enabled = true;
    g.name = QString::fromLatin1(name);
    g.locked = false;
    g.unit = QString::fromLatin1(unit);
    g.points = points;
    g.fullScale = fullScale;
    g.digit = digit;
    g.warning = warning;
    g.alarm = alarm;
    g.stel = stel;
    g.twa = twa;
    g.autoCalib = autoCalib;
    return g;
}

} // namespace

void frmMain::loadSteps()
{
    PropagateAppFont(this);
    // One tab stop past the widest A/D label lines up the values of the A/D list.
    int labelWidth = 0;
    for (const AdLimit &limit : AdLimitTable())
        labelWidth =
            qMax(labelWidth, m_rtbLog->fontMetrics().horizontalAdvance(QString::fromLatin1(limit.label)));
    m_rtbLog->setTabStopDistance(labelWidth + 8);
    emphasiseAlarmPanel();
    placePanels();
    setWindowTitle(AppTitle());
    m_firstActivation = true;

    for (int i = 0; i < 4; ++i)
        Config.FactAutoCal[i] = NotUsed;
    fillCombustibleDefaults();
    initialise();

    Config.Retry = 3;
    Config.Timeout = 3;
    Config.TrendSearch = {-30, 45};
    // The file read at start wins over the defaults just set (as after "Power Off"), so a font or
    // other entry edited by hand is the one in force and is written back at exit.
    ConfigFile::read();
    restoreWindowPlacement();
    configureLink();
    OpenPort();

    m_clockTag = GeneralDateText(QDateTime::currentDateTime());
    m_fraStatus->setVisible(true);
    prepareSerialLog();
    if (m_sim)
        announceDemo();
    m_txtSuffix->setText(Config.FactoryRecordSuffix);
    m_modelDataPath = StartDirectoryFile(QStringLiteral("TQ5500_5600_5700.DAT"));
    applyModeVisibility();
    connectLinkEvents();
    startPresenceWatch();
    connectOptionGridEdits();
    connectOptionCommands();
    connectFileCommands();
    connectFactorySetting();
    connect(m_tmrInter, &QTimer::timeout, this, &frmMain::onClockTick);
    updateLinkState();
}

// The combustible-gas table's defaults: eight flammable gases for the two combustible kinds, one
// gas each for oxygen, H2S and CO.
void frmMain::fillCombustibleDefaults()
{
    CombustibleGasTable &table = Config.CombustibleGases;
    for (auto &kind : table) {
        for (int e = 0; e < 8; ++e) {
            kind[e].enabled = false;
            kind[e].name.clear();
        }
    }
    static const char *const flammable[8] = {"CH4",   "i-C4H10", "H2",   "n-C6H14",
                                             "CH3OH", "C2H2",    "C7H8", "MEK"};
    for (int e = 0; e < 8; ++e) {
        table[0][e] = combustible(flammable[e], "%LEL", 0, 100, 1.0f, 10, 50, NotUsed, NotUsed, 50);
        table[4][e] = combustible(flammable[e], "VOL%", 0, 100, 1.0f, NotUsed, NotUsed, NotUsed, NotUsed, 50);
    }
    table[1][0] = combustible("O2", "VOL%", 1, 40.0f, 0.1f, 19.5f, 18.0f, NotUsed, NotUsed, 12.0f);
    table[2][0] = combustible("H2S", "ppm", 1, 100, 0.5f, 10, 30, 15, 10, 10);
    table[3][0] = combustible("CO", "ppm", 0, 500, 1.0f, 25, 50, 200, 25, 100);
}

// Also run again after the instrument was switched off.
void frmMain::initialise()
{
    Config.GraphColor[0] = rgb(255, 255, 0);
    Config.GraphColor[1] = rgb(0, 128, 255);
    Config.GraphColor[2] = rgb(128, 64, 64);
    Config.GraphColor[3] = rgb(255, 0, 0);
    AppFont().setPointSize(9);

    m_tmrInter->setInterval(TimeSource::interval(100));
    m_tmrInter->start();

    if (Config.ConvParam == 0.0f) {
        Config.ConvParam = 0.05f;
        Config.ConvSwitch = false;
        Config.ConvUnit = {QStringLiteral("%LEL"), QStringLiteral("VOL%")};
    }
    m_shpStatus[0]->setLook(StatusLamp::Look::Ok);
    for (int i = 1; i < 4; ++i)
        m_shpStatus[i]->setLook(StatusLamp::Look::Off);

    m_rtbLog->clear();
    applyPanelEnableRule();
    for (int i = 2; i < 4; ++i) {
        m_shpStatus[i]->setVisible(false);
        m_lblStatus[i]->setVisible(false);
    }

    static const float calibRanges[4] = {50, 12, 25, 50};
    for (int i = 0; i < 4; ++i) {
        if (Config.CalibRange[i] == 0.0f)
            Config.CalibRange[i] = calibRanges[i];
    }
    applyDefaultSettings();

    if (AppPassword.isEmpty()) {
        const bool english = HasMessage(101) && LoadMessageNumber(101) == QLatin1String("EN");
        AppPassword = english ? QStringLiteral("qel") : QStringLiteral("Dorsa");
    }

    for (float &width : Config.PrtWidth) {
        if (width < 1.0f || width > 100.0f)
            width = 1.0f;
    }
    if (Config.CalUnitOnWait == 0)
        Config.CalUnitOnWait = 45;
    if (Config.CalSpanOnWait == 0)
        Config.CalSpanOnWait = 90;
    if (Config.CalSpanOffWait == 0)
        Config.CalSpanOffWait = 45;
    Config.CompletelyView = true;
}

// Default gas settings for every channel of DefaultSettings that has none yet. A fresh model
// carries the "no value" full scale (-101) rather than 0, so both count as "none".
void frmMain::applyDefaultSettings()
{
    for (int n = 0; n < 5; ++n) {
        if (DefaultSettings.GasFullScale(n) > 0.0f)
            continue;
        const DefaultGas &g = DefaultGases[n];
        DefaultSettings.setGasName(n, QString::fromLatin1(g.name));
        DefaultSettings.setGasUnit(n, QString::fromLatin1(g.unit));
        DefaultSettings.setGasPoint(n, g.point);
        DefaultSettings.setWarning(n, g.warning);
        DefaultSettings.setAlarm(n, g.alarm);
        DefaultSettings.setStel(n, g.stel);
        DefaultSettings.setTwa(n, g.twa);
        DefaultSettings.setGasDesit(n, g.resolution);
        DefaultSettings.setGasFullScale(n, g.fullScale);
        DefaultSettings.setAutoCalib(n, g.autoCalib);
        DefaultSettings.setGasEnabled(n, true);
        Config.FactAutoCal[n] = g.autoCalib;
        Config.GasLocked[n] = false;
    }
}

void frmMain::configureLink()
{
    m_link->setEnabled(true);
    m_link->setRetry(3);
    m_link->setTimeout(3);
    m_link->setSerialComm(false);
    m_link->setLogDirectory(StartDirectory);
    connect(m_link, &uclKdif::StatusChanged, this, [this] { updateAlarmButtons(); });
}

bool frmMain::OpenPort()
{
    const StartOptions &options = AppStartOptions;
    bool converter = false;
    if (options.simulate) {
        if (!m_sim)
            useSimulator();
    } else if (!options.socketHost.isEmpty()) {
        m_link->setSerialComm(false);
        m_link->setSocketEndpoint(QStringLiteral("%1:%2").arg(options.socketHost).arg(options.socketPort));
    } else if (const QString remembered = rememberedPort();
               frmChoosePort::kindOf(remembered) == frmChoosePort::Kind::Socket) {
        m_link->setSerialComm(false);
        m_link->setSocketEndpoint(remembered);
        m_reopen = Reopen::Never; // the socket connects again by itself
    } else {
        QString device = options.port.isEmpty() ? remembered : options.port;
        if (device.isEmpty()) {
            FindUsbSerialPortWithMessage(this);
            converter = IrCommNum != 0;
            device = IrCommDevice;
            m_reopen = Reopen::Converter;
        }
        if (!device.isEmpty()) {
            useSerialDevice(device);
        } else {
            // No converter and no port named: there is no IrDA adapter to fall back on here, and
            // opening some other serial port would talk to whatever hangs on it. The clock tick
            // looks for the converter again.
            m_link->setSerialComm(false);
            m_shpStatus[0]->setLook(StatusLamp::Look::Error);
            AddInfo(QStringLiteral("No USB IrDA converter found. Plug it in (it is looked for every 2 s), "
                                   "press \"Choose port ...\" or \"Start the demo\"."),
                    LogColor::Failure);
            m_portWasOpen = false;
            return false;
        }
    }
    m_link->setPortOpen(true);
    // A port that could not be opened (held by another program, not there yet) or that vanishes
    // later is tried again by the clock tick.
    if (m_reopen != Reopen::Converter)
        m_reopen = Reopen::Same;
    m_portWasOpen = m_link->PortOpen();
    if (!m_link->PortOpen()) {
        m_shpStatus[0]->setLook(StatusLamp::Look::Error);
        AddInfo(m_link->PortError().isEmpty() ? LoadMessage(Msg::PortsErrorRestart) : m_link->PortError(),
                LogColor::Failure);
    }
    return converter;
}

// The port chosen in the window at an earlier run, when the start names none. A serial device that
// is not there now is passed over for the converter search, so a converter that came back under
// another name is still found.
QString frmMain::rememberedPort()
{
    const StartOptions &options = AppStartOptions;
    QString port = Config.LinkPort;
    if (!options.port.isEmpty() || !options.socketHost.isEmpty() || port.isEmpty())
        return {};
    const frmChoosePort::Kind kind = frmChoosePort::kindOf(port);
    if (kind == frmChoosePort::Kind::Socket)
        return port;
    const QList<UsbSerialFinder::Port> ports = UsbSerialFinder::availablePorts();
    const bool listed = std::any_of(ports.begin(), ports.end(),
                                    [&](const UsbSerialFinder::Port &p) { return p.systemLocation == port; });
    if (kind == frmChoosePort::Kind::Serial && (listed || QFileInfo::exists(port)))
        return port;
    AddInfo(QStringLiteral("Port %1, chosen last time, is not there: the USB IrDA converter is looked for.")
                .arg(port),
            LogColor::Connection);
    return {};
}

// A port that vanished (USB cable pulled) is opened again once it is back, so the link can find
// the instrument again. The converter may come back under another device name.
void frmMain::reopenVanishedPort()
{
    if (m_reopen == Reopen::Never || m_unloaded || m_link->PortOpen())
        return;
    if (++m_reopenTicks < ReopenTicks)
        return;
    m_reopenTicks = 0;
    if (m_reopen == Reopen::Converter) {
        const UsbSerialFinder::Choice found = FindUsbSerialPort();
        if (found.commNum == 0)
            return;
        useSerialDevice(found.device);
    }
    m_link->setPortOpen(true);
}

// The USB IrDA converter's set-up: lines on, hardware handshaking, the program's serial settings.
void frmMain::useSerialDevice(const QString &device)
{
    m_link->setSerialComm(true);
    m_link->setCommDevice(device);
    m_link->setRTSEnable(true);
    m_link->setDTREnable(true);
    m_link->setHandshaking(2);
    m_link->setSettings(CommSettings);
}

void frmMain::prepareSerialLog()
{
    if (Config.SerialLogFile)
        SerialLog::rotate(StartDirectory);
    SerialLog::clear(StartDirectory);
    // The file may linger a moment on some file systems: look again between event-loop turns.
    const QString path = SerialLog::filePath(StartDirectory);
    for (int i = 0; i < 50 && QFileInfo::exists(path); ++i) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void frmMain::applyModeVisibility()
{
    if (!DebugMode) {
        m_cmdDown[2]->setVisible(false);
        m_cmdFRAMDump->setVisible(false);
        for (int i = 3; i <= 6; ++i)
            m_cmdOption[i]->setVisible(false);
    }
    m_cmdOption[8]->setVisible(FactoryMode);

    // The write buttons that show, two to a row without gaps.
    delete m_fraInCommand[1]->layout();
    auto *grid = new QGridLayout(m_fraInCommand[1]);
    int shown = 0;
    for (QPushButton *b : m_cmdOption) {
        if (!b->isHidden()) {
            grid->addWidget(b, shown / 2, shown % 2);
            ++shown;
        }
    }
    m_fraInCommand[1]->updateGeometry();
    m_fraCommand[1]->layout()->invalidate();
    placePanels();
}

bool frmMain::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && m_firstActivation)
        runFirstActivation();
    if (e->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, [this] { focusAlarmButtons(); });
    return QMainWindow::event(e);
}

void frmMain::showEvent(QShowEvent *e)
{
    // The window itself holds the focus until ON and OFF can take it: on activation Qt would
    // otherwise put it into the first field of the Tab order, which the small window hides.
    if (!shownInWindow(focusWidget()))
        setFocus(Qt::OtherFocusReason);
    QMainWindow::showEvent(e);
    // Without a window manager (Xvfb, offscreen) a shown window may never be activated.
    QTimer::singleShot(0, this, [this] {
        if (m_firstActivation)
            runFirstActivation();
    });
}

void frmMain::runFirstActivation()
{
    if (!m_firstActivation)
        return;
    m_firstActivation = false;
    m_link->AddLog(LoadMessage(Msg::SerialPortStandbyDate, {GeneralDateText(QDateTime::currentDateTime())}));
    m_instrument.SetChangeFlags(true, false);
    m_instrument.setChange_pressOffset(false); // written only when a settings file changes it
    m_instrument.setImportFlag(-1);
    m_link->setInstrument(&m_instrument);
    m_link->setStatus(uclKdif::XchgDone);
    RefreshDisplay();
}

void frmMain::onClockTick()
{
    reopenVanishedPort();
    lookForConverterInDemo();
    watchPort();
    updateLinkState();
    probeUntilPoweredOn();
    const QDateTime now = QDateTime::currentDateTime();
    // (State 1 of the older numbering is never used.)
    if (m_link->Status() != uclKdif::XchgReset && m_instrument.CommFlags() != 0) {
        const QString text = GeneralDateText(now);
        if (text != m_clockTag) {
            m_clockTag = text;
            m_lblOption[5]->setText(text);
        }
        if (const auto clock = InstrumentClock(now, m_instrument.SysDateOffset())) {
            m_lblOption[6]->setText(GeneralDateText(*clock));
        } else {
            m_lblOption[6]->setText(GeneralDateText(now));
            m_instrument.setSysDateOffset(OleDate(0));
        }
    } else {
        m_lblOption[5]->setText(GeneralDateText(now));
        m_lblOption[6]->clear();
    }
}

bool frmMain::hasData() const
{
    return m_instrument.ImportFlag() != 0 || m_instrument.CommFlags() != 0;
}

void frmMain::applyPanelEnableRule()
{
    const PanelEnable e = PanelEnableRule(m_link->Connected(), hasData());
    for (QLineEdit *t : m_txtOption)
        EnableLook(t, e.dataInputs);
    EnableLook(m_cmbInterval, e.dataInputs);
    for (int i : {1, 2, 4, 5})
        m_cmdDown[i]->setEnabled(e.readCommands);
    m_cmdFRAMDump->setEnabled(e.readCommands);
    m_cmdFactorySetting->setEnabled(true);
    m_cmdImportSetting->setEnabled(true);
    m_cmdExportSetting->setEnabled(true);
    for (int i : {1, 3, 4, 5, 6, 8})
        m_cmdOption[i]->setEnabled(e.linkCommands);
    for (int i : {0, 2, 7})
        m_cmdOption[i]->setEnabled(e.writeCommands);
    EnableLook(m_txtSuffix, e.suffix);
    m_vfgOption->setEnabled(e.grid);
    // The pump box acts on the instrument at once, so it needs one.
    m_Frame1->setEnabled(m_link->Connected());
}

void frmMain::closeEvent(QCloseEvent *e)
{
    if (m_unloaded) {
        e->accept();
        return;
    }
    if (!m_cmdExit->isEnabled()) {
        // A command runs: the close box offers to stop it (the window stays until it has).
        e->ignore();
        if (m_upload && m_upload->cancellable())
            m_upload->close();
        return;
    }
    // With unwritten edits the one question names them; else the plain "End ?".
    const bool agreed = hasUnwrittenEdits() ? discardUnwritten(Msg::DiscardCloses)
                                            : MessageBoxes::askYesNo(LoadMessage(Msg::EndAsk),
                                                                     QStringLiteral("TQ-5000 "), this);
    if (!agreed) {
        e->ignore();
        return;
    }
    unload();
    e->accept();
}

void frmMain::unload()
{
    m_unloaded = true;
    m_link->setTimerEnabled(false);
    m_tmrInter->stop();

    // The window's state, the full window's size and place go into the file with the rest.
    storeWindowPlacement();
    QString error;
    if (!ConfigFile::write(&error))
        MessageBoxes::critical(QStringLiteral("The configuration file could not be written: %1").arg(error),
                               AppTitle(), this);

    if (m_link->PortOpen())
        m_link->setPortOpen(false);
}
