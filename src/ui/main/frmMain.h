#pragma once

#include "app/CalibrationCertificate.h"
#include "messages/MessageId.h"
#include "model/SettingsRecord.h"
#include "model/clsInstrument.h"

#include <QColor>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTextEdit;
class QTimer;
class SimInstrument;
class StatusLamp;
class TqGrid;
class frmUpload;
class frmBatch;
class frmChoosePort;
class PresenceWatch;
class uclKdif;
class FleetRecorder;
struct FleetEvent;

// The program's working window. It owns the link to the instrument (uclKD4103) and the shared
// settings model, shows the connection state and the alarm function, and carries the service
// panels.
//
// Layout: the window opens at the size of the alarm panel fraAlarmOnOff (4455 x 3255 twips, plus
// the View menu), which sits at the top left at that fixed size; the service panels (commands,
// status, lamps, message log, Exit) lie beyond it to the right and below, in layouts that share out
// the room, shown in the full window only. A full window smaller than the panels need scrolls.
// The configuration's "Size Values" keep the full window's size, place and whether it showed.
//
// Lifecycle: construction runs the load steps (defaults, initialisation, link set-up, port,
// serial log); the first activation hands the model to the link and lets it probe for the
// instrument; from then on the link's events drive the lamps, the alarm buttons and the log.
// Closing asks "End ?", then writes the configuration file and closes the port.
//
// Control arrays are reached by index (cmdDown(1), lblOption(5) ...); their objectName is the
// name with the index in brackets ("cmdDown(1)").
class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // Appends one line to the message log in `color` and scrolls to it.
    void AddInfo(const QString &Info, const QColor &Colors);
    // Reads every setting of the instrument into the model, with its log lines; true on success.
    bool ReadInstrument();
    // Panel enable rule, station list, identifier fields, ROM number and the options grid.
    void RefreshDisplay();
    // Copies the instrument's whole memory image into ModelDataPath ("Download", and the memory
    // check's download); once more after a time-out. True when the image is complete; a failed one
    // leaves the earlier image as it was.
    bool DownloadMemory();
    // Sets up the link's transport and opens it: --simulate, --socket, --port, else the USB IrDA
    // converter. Returns true when the USB converter was found.
    bool OpenPort();
    // Opens the Serial Log viewer on the link's log (Ctrl+L), or raises the one already open.
    void showSerialLog();

    uclKdif *link() const { return m_link; }
    // What lies on the converter (serial number, present or not), watched on every transport.
    PresenceWatch *presenceWatch() const { return m_watch; }
    // Batch mode (Ctrl+B); nullptr until first opened.
    frmBatch *batchWindow() const;
    // Opens the port chooser (Ctrl+Shift+P, "Choose port ..."); its OK switches to the port chosen.
    void choosePort();
    // The port chooser while it is open (Ctrl+Shift+P), else null.
    frmChoosePort *portChooser() const;
    void openBatch();
    clsInstrument &instrument() { return m_instrument; }
    // The built-in simulated instrument in demo mode (--demo, or "Start the demo"); null otherwise.
    SimInstrument *simulator() const { return m_sim; }
    // What the title and the state line carry while the demo runs, what every log line starts with
    // then, and the state line's colour.
    static const QString DemoMark;
    static const QString DemoLogTag;
    static const QColor DemoColor;
    // During the demo: a USB IrDA converter appeared on `device`; the window says so and offers
    // "Use the converter" (the clock tick calls this when it finds one).
    void offerConverter(const QString &device);
    QString ModelDataPath() const { return m_modelDataPath; }
    bool FirstActivation() const { return m_firstActivation; }
    // Latest live readings (Densty) and whether any arrived.
    const std::array<float, 5> &latestReadings() const { return m_readings; }
    bool readingsArrived() const { return m_readingsArrived; }

    // Control arrays.
    QPushButton *cmdDown(int index) const;
    QPushButton *cmdOption(int index) const;
    QLabel *lblOption(int index) const;
    QLineEdit *txtOption(int index) const;
    QLabel *lblInst(int index) const;
    StatusLamp *shpStatus(int index) const;
    QLabel *lblStatus(int index) const;

    // Settings edited in this window (grid, full settings dialog) and not yet written; a close or a
    // read asks before it drops them.
    bool hasUnwrittenEdits() const { return !unwrittenEdits().isEmpty(); }

    // The size the window needs to show every panel.
    QSize fullLayoutSize() const { return m_fullSize; }
    // The full window (service panels beside the alarm panel) or the alarm panel alone; the View
    // menu (F6) and the button under the alarm panel's controls switch, and enlarging the small
    // window by hand shows the panels too.
    void showServicePanels(bool on);
    bool servicePanelsShown() const { return m_servicePanels; }

    // The fleet record the window writes to (frmMainFleet.cpp); none: nothing is recorded. The
    // recorder must outlive the window.
    void setFleetRecorder(FleetRecorder *recorder);
    FleetRecorder *fleetRecorder() const { return m_fleet; }
    // The Fleet window (Ctrl+Shift+F) over the recorder's database.
    void showFleet();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // frmMainLayout.cpp: controls and their places.
    void buildControls();
    QGroupBox *buildAlarmPanel();
    QGroupBox *buildReadPanel();
    QGroupBox *buildWritePanel();
    QGroupBox *buildSettingPanel();
    QGroupBox *buildStatusPanel();
    QGroupBox *buildTransferPanel();
    void placePanels();
    void emphasiseAlarmPanel();
    void showAlarmState(const QString &text);
    int twipsX(double twips) const;
    int twipsY(double twips) const;

    // frmMainLoad.cpp: load, initialisation, first activation, clock, closing.
    void loadSteps();
    void fillCombustibleDefaults();
    void initialise();
    void applyDefaultSettings();
    void configureLink();
    void prepareSerialLog();
    void applyModeVisibility();
    void runFirstActivation();
    void onClockTick();
    void reopenVanishedPort();
    void useSerialDevice(const QString &device);
    void applyPanelEnableRule();
    bool hasData() const;
    void unload();

    static constexpr int FlashBlocks = 1024; // blocks of a full memory image
    // frmMainEvents.cpp: the link's events.
    void connectLinkEvents();
    void startPresenceWatch();
    void onConnect(const QString &text);
    void onConnectRetry(qint16 count);
    void onInterMessage(const QString &text);
    void onDumpMessage(const QString &text);
    void onWriteProgress(const QString &group, int n, int total);
    void onLinkLost();
    void onIrDAError(qint16 number);
    void onDensty(float v1, float v2, float v3, float v4, float v5);
    void setAlarmButtons(bool on);
    void updateAlarmButtons();

    // frmMainCommands.cpp: alarm panel and quick commands.
    void cmdON_Click();
    void cmdOFF_Click();
    void switchAlarm(const QString &value);
    void Check1_Click();
    void Option1_Click();
    bool sendPump();
    void cmbStation_Click(int index);
    void cmbInterval_Click(int index);
    bool txtOption_KeyPress(int index, QKeyEvent *key);
    void txtOption_Validate(int index);
    void txtSuffix_Validate();
    void cmdExit_Click();
    void beginOperation();
    void endOperation();
    void setCommandPanelsEnabled(bool on);

    // frmMainCalibration.cpp: the calibration window with the pump running around it.
    void cmdCalibration_Click();
    // frmMainFactory.cpp
    void connectFactorySetting();
    void cmdFactorySetting_Click();

    // frmMainRead.cpp: reading and the display.
    void cmdDown_Click(int index);
    void commandInstruments();
    void writeAdList();
    void checkClockOffset();
    void fillStationList();

    // frmMainLinkState.cpp: the connection state line of the alarm panel, lamps that follow the
    // line, the port watch and the alarm switch's feedback.
    void updateLinkState();
    void setLinkStateLine(const QString &text, const QColor &color);
    QString linkStateText(QColor *color) const;
    QString portProblemText() const;
    void watchPort();
    void onNoResponse(const QString &text);
    bool runAlarmSwitch(const QString &value);
    bool instrumentTakenAway();
    QString takenAwayCause(const QString &command);
    bool reportTakenAway(const QString &command);
    void reportSwitchFailure(const QString &target, const QString &reason);
    void focusAlarmButtons();
    bool shownInWindow(const QWidget *widget) const;

    // How a port that vanished is opened again: not at all (never opened), the same device, or
    // the USB converter found again.
    enum class Reopen { Never, Same, Converter };

    // frmMainDemo.cpp: the demo mode and the ways out of a start without converter.
    void useSimulator();
    void announceDemo();
    void updateTitle();
    void startDemo();
    void applyPortChoice(const QString &port);
    QString rememberedPort();
    void switchToSocket(const QString &endpoint);
    void switchToPort(const QString &device, Reopen reopen);
    void lookForConverterInDemo();
    void useConverter();
    void updateLinkChoice();

    // frmMainLayout.cpp: the panels in layouts that follow the window's size, keyboard access.
    void buildBody();
    void buildPanelSwitch();
    void updatePanelSwitch();
    QList<QWidget *> servicePanels() const;
    QSize compactSize() const;
    QSize availableSize() const;
    void restoreWindowPlacement();
    void storeWindowPlacement();
    void fitBody();
    void setKeyboardAccess();
    void styleStateDisplay();
    // frmMainFiles.cpp: settings files, "Get && Save", "Download", "FRAM DUMP", "Power Off".
    void connectFileCommands();
    void cmdExportSetting_Click();
    void cmdImportSetting_Click();
    void applyImportedSettings();
    bool commandGetAndSave();
    void commandDownload();
    bool downloadImage();
    void cmdFRAMDump_Click();
    bool commandPowerOff();
    void reinitialiseAfterPowerOff();
    void probeUntilPoweredOn();

    // frmMainGrid.cpp: the options grid.
    void setupOptionGrid();
    void buildOptionGrid();
    void fillOptionRow(int channel);
    void colourOptionGrid();
    void markUnwrittenFields();
    QList<QWidget *> fieldsOf(const QString &key) const;
    void fieldEdited(const QString &key, bool changed);
    void forgetWrittenFields(bool identity);

    // frmMainEdit.cpp: editing the options grid.
    void connectOptionGridEdits();
    void vfgOption_BeforeEdit(int row, int col, bool &cancel);
    void vfgOption_ValidateEdit(int row, int col, bool &cancel);
    void vfgOption_AfterEdit(int row, int col);
    void refuseGridValue(int channel, int col, const QString &typed, const QString &why);
    QStringList unwrittenEdits() const;
    bool discardUnwritten(Msg consequence);
    void enableBoxChanged(int channel);
    bool chooseGas(int channel);

    // frmMainOptions.cpp: the write panel's commands.
    void connectOptionCommands();
    void cmdOption_Click(int index);
    void showProgress(const QString &caption, const QString &label = {}, bool cancellable = false);
    frmUpload *openProgress(const QString &caption, const QString &label);
    void closeProgress();
    void onActionPolled(int seconds, int limitSeconds);
    QString commandName(int index) const;
    bool readDone();
    void reportActionFailure(const QString &command);
    bool writeAllowed();
    void commandUpdate(bool identity);
    void writeSettingsRecord(SettingsRecord::Kind kind);
    QString writeOutcomeText(bool ok);
    // The outcome box of a write; `why` names what was not written.
    void finishUpload(bool ok, const QString &why = QString());
    void commandSetClock();
    void commandWriteCheckData();
    void runUploadStep(const QString &command, const std::function<bool()> &step);
    void commandDefaultSet();
    void readBackDefaults();
    void commandClearPowerLog();
    void commandClearLogData();
    struct MaintenanceTexts
    {
        Msg start, done, failed;
    };
    void runMaintenance(const QString &command, const QString &activity, const MaintenanceTexts &texts,
                        const std::function<bool()> &operation);

    // frmMainMemoryCheck.cpp: "Compare Data".
    void commandCompareData();
    static constexpr int CheckSteps = 6;
    void showCheckStep(int n, const QString &what);
    bool prepareMemoryImage();
    bool clearLogsForCheck(int step);
    void compareMemoryImage(const QString &referencePath);

    // Controls.
    QWidget *m_canvas = nullptr;
    QGroupBox *m_fraAlarmOnOff = nullptr;
    QLabel *m_Label1 = nullptr;
    QPushButton *m_cmdON = nullptr;
    QPushButton *m_cmdOFF = nullptr;
    QLineEdit *m_txtONOFF = nullptr;
    QLabel *m_lblMessage = nullptr;
    QLabel *m_Picture1 = nullptr;
    std::array<QGroupBox *, 3> m_fraCommand{};
    std::array<QGroupBox *, 3> m_fraInCommand{};
    std::array<QPushButton *, 6> m_cmdDown{};
    QPushButton *m_cmdFRAMDump = nullptr;
    QGroupBox *m_Frame1 = nullptr;
    QCheckBox *m_Check1 = nullptr;
    std::array<QRadioButton *, 2> m_Option1{};
    QLabel *m_lblSuffix = nullptr;
    QLineEdit *m_txtSuffix = nullptr;
    std::array<QPushButton *, 9> m_cmdOption{};
    QPushButton *m_cmdExportSetting = nullptr;
    QPushButton *m_cmdImportSetting = nullptr;
    QPushButton *m_cmdFactorySetting = nullptr;
    QGroupBox *m_fraStatus = nullptr;
    std::array<QLabel *, 8> m_lblOption{};
    std::array<QLineEdit *, 3> m_txtOption{};
    QComboBox *m_cmbStation = nullptr;
    QComboBox *m_cmbInterval = nullptr;
    std::array<QLabel *, 10> m_lblInst{};
    TqGrid *m_vfgOption = nullptr;
    QGroupBox *m_fraTransStatus = nullptr;
    std::array<StatusLamp *, 4> m_shpStatus{};
    std::array<QLabel *, 4> m_lblStatus{};
    QTextEdit *m_rtbLog = nullptr;
    QPushButton *m_cmdExit = nullptr;
    QTimer *m_tmrInter = nullptr;
    QPointer<frmUpload> m_upload;

    // Link and model.
    uclKdif *m_link = nullptr;
    PresenceWatch *m_watch = nullptr;
    QPointer<frmBatch> m_batch;
    QPointer<frmChoosePort> m_portChooser;
    QPointer<QDialog> m_serialLogViewer;
    clsInstrument m_instrument;
    SimInstrument *m_sim = nullptr;

    // Window state.
    bool m_firstActivation = true;
    bool m_unloaded = false;
    QString m_modelDataPath;
    QString m_clockTag;            // lblOption(5).Tag: the last second shown
    bool m_alarmButtonsOn = false; // what the link's events decided
    int m_operations = 0;          // link operations running from this window
    std::array<float, 5> m_readings{};
    bool m_readingsArrived = false;
    QSize m_fullSize;
    static constexpr int ReopenTicks = 20; // clock ticks between two attempts
    Reopen m_reopen = Reopen::Never;
    int m_reopenTicks = 0;
    bool m_gridBusy = false;
    // The settings came from a settings file (Import Setting) rather than from the defaults.
    bool m_fileImported = false;
    QString m_lastRefusal;       // the grid's last refusal, logged once
    bool m_editsPending = false; // the technician changed settings since the last read
    // Grid cells accepted since the last read or confirmed write (unwrittenKey).
    QSet<int> m_unwrittenCells;
    static int unwrittenKey(int channel, int col) { return channel * 8 + col; }
    // Fields edited since the last read and not yet written: their settings' keys ("UserID").
    QSet<QString> m_unwrittenFields;
    // After "Power Off": the port is opened afresh now and then until the instrument answers.
    bool m_awaitPowerOn = false;
    // From a Power Off until the instrument answers again: the port closes on purpose.
    bool m_switchingOff = false;
    int m_powerOnTicks = 0;

    // The fleet record (frmMainFleet.cpp): each event goes in with this connection's session; the
    // first one of a connection is preceded by the connection event.
    void recordFleet(FleetEvent event);
    void recordFullRead();
    void recordAlarmSwitch(const QString &before, const QString &after, bool confirmed);
    void recordMemoryCheck(bool passed, const QString &detail);
    void recordDump(bool complete, const QString &file);
    // The technician's name, asked once and kept in the per-user settings.
    QString fleetTechnician();
    void sayFleetHeldBack(bool holding, const QString &reason);
    // The certificate of `serial`'s latest calibration session, once the recorder delivered.
    std::optional<CalibrationCertificate::Data> fleetCertificate(const QString &serial, QString *error);
    FleetRecorder *m_fleet = nullptr;
    QString m_fleetSession;        // uid of this connection's event; "" until the first event
    clsInstrument m_fleetIdentity; // serial number read for an event before any full read
    // A write of the groups flagged in `flagged` (the model before the write) into the fleet record.
    void recordWrite(const clsInstrument &flagged, bool succeeded);
    // What the instrument holds as far as this connection knows: the last full read and the writes
    // it confirmed since; the "before" of the next write.
    clsInstrument m_fleetHeld;
    bool m_fleetHeldKnown = false;

    // Connection state line and switch feedback (frmMainLinkState.cpp).
    QLabel *m_lblLinkState = nullptr;
    QPushButton *m_cmdChoosePort = nullptr;   // no converter found: pick a serial port
    QPushButton *m_cmdStartDemo = nullptr;    // no converter found: start the demo instead
    QPushButton *m_cmdUseConverter = nullptr; // a converter appeared during the demo
    QString m_converterOffer;                 // its device; empty when none was seen
    static constexpr int ConverterTicks = 20; // clock ticks between two looks during the demo
    int m_converterTicks = 0;
    bool m_portWasOpen = false; // the port's state the last time the watch looked
    bool m_portLost = false;    // it closed by itself (unplugged) and is looked for again
    bool m_noResponse = false;  // a round of probes went unanswered since the last connection
    bool m_unsupported = false; // the instrument named a model that is not supported
    bool m_portFailed = false;  // a socket error that asks for a restart (10060, 10048)
    QString m_switchNote;       // a running switch, or the last one that failed
    QWidget *m_body = nullptr;  // every panel, in layouts, inside m_scroll
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_cmdServicePanels = nullptr;
    QAction *m_actServicePanels = nullptr;
    bool m_servicePanels = false; // the full window is showing
    bool m_applyingSize = false;  // a resize of our own, not the technician's
    QRect m_fullGeometry;         // the full window's last size and place
};
