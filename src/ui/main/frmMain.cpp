/*
 * Builds frmMain's controls and gives index access to its control arrays. The constructor sets the
 * serial settings, builds every panel under one central canvas and only then runs the load steps,
 * which work on those controls and on the link created last in buildControls. Each build*Panel
 * parents a group box to m_canvas, fills the member arrays with controls named "name(index)",
 * connects their clicks to the window's handlers and returns the panel for buildControls to store.
 * The destructor closes the port when unload never ran and stops the presence watch before the
 * window's children are destroyed.
 */
#include "ui/main/frmMain.h"

#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "link/PresenceWatch.h"
#include "link/uclKdif.h"
#include "ui/FontPropagation.h"
#include "ui/grid/TqGrid.h"
#include "ui/main/StatusLamp.h"
#include "ui/main/frmUpload.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Object names of control arrays: indexed("cmdDown", 1) gives "cmdDown(1)".
QString indexed(const char *name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// Every button made here has autoDefault off, so none of them becomes a default button that Enter
// would press.
QPushButton *button(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Out-of-range indexes give nullptr instead of reading past the array, and slots never filled stay
// nullptr from the arrays' {} initialisation. Example: cmdDown(6) is past the six slots and
// cmdDown(0) was never assigned, so both return nullptr; callers must check.
template <typename T, std::size_t N> T at(const std::array<T, N> &controls, int index)
{
    return index >= 0 && index < int(N) ? controls[std::size_t(index)] : nullptr;
}

} // namespace

// CommSettings is set before loadSteps, whose port set-up runs after it; buildControls must also
// come first, because the load steps use the controls and the link it creates.
frmMain::frmMain(QWidget *parent) : QMainWindow(parent)
{
    // Window creation: the serial settings of the USB IrDA converter.
    CommSettings = QStringLiteral("921600,n,8,1");
    setObjectName(QStringLiteral("frmMain"));
    buildControls();
    loadSteps();
}

frmMain::~frmMain()
{
    // Deleted without a close (tests, an ended process): still leave the line closed.
    if (!m_unloaded && m_link) {
        m_link->setTimerEnabled(false);
        m_link->setPortOpen(false);
    }
    // m_upload is a QPointer, so a progress window that is already gone reads as null and this
    // delete does nothing.
    delete m_upload;
    // The watch hands the link back its probe settings when it stops: before the link, a sibling
    // made earlier, is deleted with the other children, and without telling this window.
    if (m_watch) {
        // Cut first, so nothing the watch emits while it stops reaches a slot of this window in
        // mid-destruction.
        m_watch->disconnect(this);
        delete m_watch;
        m_watch = nullptr;
    }
    // A refused value may still wait in the grid's editor; its commit when the focus leaves must
    // not reach this half-destroyed window.
    if (m_vfgOption)
        m_vfgOption->disconnect(this);
}

// Each accessor goes through at(), so an unused or out-of-range index returns nullptr.
QPushButton *frmMain::cmdDown(int index) const
{
    return at(m_cmdDown, index);
}
QPushButton *frmMain::cmdOption(int index) const
{
    return at(m_cmdOption, index);
}
QLabel *frmMain::lblOption(int index) const
{
    return at(m_lblOption, index);
}
QLineEdit *frmMain::txtOption(int index) const
{
    return at(m_txtOption, index);
}
QLabel *frmMain::lblInst(int index) const
{
    return at(m_lblInst, index);
}
StatusLamp *frmMain::shpStatus(int index) const
{
    return at(m_shpStatus, index);
}
QLabel *frmMain::lblStatus(int index) const
{
    return at(m_lblStatus, index);
}

// A twip is 1/1440 inch, so this scales by the screen's logical dpi and rounds: at 96 dpi, 4455
// twips give 4455 * 96 / 1440 = 297 pixels.
int frmMain::twipsX(double twips) const
{
    return int(std::lround(twips * logicalDpiX() / 1440.0));
}

// Same as twipsX with the vertical dpi: at 96 dpi, 3255 twips give 217 pixels.
int frmMain::twipsY(double twips) const
{
    return int(std::lround(twips * logicalDpiY() / 1440.0));
}

// --- Controls -------------------------------------------------------------------------------------

void frmMain::buildControls()
{
    // Every panel is parented to this canvas, so all of them live and die with the central widget.
    m_canvas = new QWidget(this);
    m_canvas->setObjectName(QStringLiteral("canvas"));
    setCentralWidget(m_canvas);

    // m_fraCommand keeps the order read (0), write (1), setting (2). The status panel also sets up
    // the options grid, so the grid exists once this call returns.
    m_fraAlarmOnOff = buildAlarmPanel();
    m_fraCommand[0] = buildReadPanel();
    m_fraCommand[1] = buildWritePanel();
    m_fraCommand[2] = buildSettingPanel();
    m_fraStatus = buildStatusPanel();
    m_fraTransStatus = buildTransferPanel();

    m_rtbLog = new QTextEdit(m_canvas);
    m_rtbLog->setObjectName(QStringLiteral("rtbLog"));
    // The log is for display only; AddInfo is what appends to it.
    m_rtbLog->setReadOnly(true);
    m_rtbLog->setLineWrapMode(QTextEdit::WidgetWidth);
    // A long session must not grow without bound; the oldest lines go first.
    m_rtbLog->document()->setMaximumBlockCount(20000);

    m_cmdExit = button(QStringLiteral("Exit"), QStringLiteral("cmdExit"), m_canvas);
    connect(m_cmdExit, &QPushButton::clicked, this, &frmMain::cmdExit_Click);

    // The timer is created here without an interval or a connection.
    m_tmrInter = new QTimer(this);
    m_tmrInter->setObjectName(QStringLiteral("tmrInter"));

    // The link is a child of the window, so Qt deletes it with the other children after the
    // destructor body has run.
    m_link = new uclKdif(this);
    m_link->setObjectName(QStringLiteral("uclKD4103"));
}

QGroupBox *frmMain::buildAlarmPanel()
{
    auto *panel = new QGroupBox(m_canvas);
    panel->setObjectName(QStringLiteral("fraAlarmOnOff"));

    m_Label1 = new QLabel(QStringLiteral("Alarm function"), panel);
    m_Label1->setObjectName(QStringLiteral("Label1"));
    m_cmdON = button(QStringLiteral("ON"), QStringLiteral("cmdON"), panel);
    m_cmdOFF = button(QStringLiteral("OFF"), QStringLiteral("cmdOFF"), panel);
    // ON and OFF start disabled; the link's events decide when they work.
    m_cmdON->setEnabled(false);
    m_cmdOFF->setEnabled(false);
    m_txtONOFF = new QLineEdit(panel);
    m_txtONOFF->setObjectName(QStringLiteral("txtONOFF"));
    // The ON/OFF box is display only: read-only and never given focus, so Tab passes over it.
    m_txtONOFF->setReadOnly(true);
    m_txtONOFF->setFocusPolicy(Qt::NoFocus);
    m_txtONOFF->setAlignment(Qt::AlignCenter);
    m_lblMessage = new QLabel(panel);
    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    m_lblMessage->setAlignment(Qt::AlignCenter);
    // One line saying where the connection stands, so the small window needs no enlarging.
    m_lblLinkState = new QLabel(panel);
    m_lblLinkState->setObjectName(QStringLiteral("lblLinkState"));
    m_lblLinkState->setAlignment(Qt::AlignCenter);
    m_lblLinkState->setWordWrap(true);
    m_Picture1 = new QLabel(panel);
    m_Picture1->setObjectName(QStringLiteral("Picture1"));
    // Ways on from a start without converter, and out of the demo once one appears.
    m_cmdChoosePort = button(QStringLiteral("Choose port ..."), QStringLiteral("cmdChoosePort"), panel);
    m_cmdStartDemo = button(QStringLiteral("Start the demo"), QStringLiteral("cmdStartDemo"), panel);
    m_cmdUseConverter = button(QStringLiteral("Use the converter"), QStringLiteral("cmdUseConverter"), panel);
    // The three buttons start hidden.
    for (QPushButton *b : {m_cmdChoosePort, m_cmdStartDemo, m_cmdUseConverter})
        b->setVisible(false);

    connect(m_cmdON, &QPushButton::clicked, this, &frmMain::cmdON_Click);
    connect(m_cmdOFF, &QPushButton::clicked, this, &frmMain::cmdOFF_Click);
    connect(m_cmdChoosePort, &QPushButton::clicked, this, &frmMain::choosePort);
    connect(m_cmdStartDemo, &QPushButton::clicked, this, &frmMain::startDemo);
    connect(m_cmdUseConverter, &QPushButton::clicked, this, &frmMain::useConverter);

    // The state row and the buttons row get stretch 1, so spare height goes to them.
    auto *layout = new QVBoxLayout(panel);
    auto *state = new QHBoxLayout;
    state->addWidget(m_Label1, 1);
    state->addWidget(m_txtONOFF, 1);
    layout->addLayout(state);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdON);
    buttons->addWidget(m_cmdOFF);
    layout->addLayout(buttons, 1);
    layout->addWidget(m_lblMessage);
    layout->addWidget(m_lblLinkState);
    auto *choice = new QHBoxLayout;
    choice->addWidget(m_cmdChoosePort);
    choice->addWidget(m_cmdStartDemo);
    choice->addWidget(m_cmdUseConverter);
    layout->addLayout(choice);
    layout->addWidget(m_Picture1);
    return panel;
}

QGroupBox *frmMain::buildReadPanel()
{
    auto *outer = new QGroupBox(QStringLiteral("Read Command"), m_canvas);
    outer->setObjectName(indexed("fraCommand", 0));
    auto *inner = new QGroupBox(QStringLiteral("Read"), outer);
    inner->setObjectName(indexed("fraInCommand", 0));
    m_fraInCommand[0] = inner;

    // Only indexes 1, 2 and 5 are made here and 4 in the setting panel, so cmdDown(0) and
    // cmdDown(3) stay nullptr.
    m_cmdDown[1] = button(QStringLiteral("Instruments"), indexed("cmdDown", 1), inner);
    m_cmdDown[2] = button(QStringLiteral("Download"), indexed("cmdDown", 2), inner);
    // "&&" shows one literal ampersand instead of marking a mnemonic.
    m_cmdDown[5] = button(QStringLiteral("Get && Save"), indexed("cmdDown", 5), inner);
    m_cmdFRAMDump = button(QStringLiteral("FRAM DUMP"), QStringLiteral("cmdFRAMDump"), inner);

    m_Frame1 = new QGroupBox(QStringLiteral("PUMP"), inner);
    m_Frame1->setObjectName(QStringLiteral("Frame1"));
    m_Check1 = new QCheckBox(QStringLiteral("ON"), m_Frame1);
    m_Check1->setObjectName(QStringLiteral("Check1"));
    m_Option1[0] = new QRadioButton(QStringLiteral("Lo"), m_Frame1);
    m_Option1[1] = new QRadioButton(QStringLiteral("Hi"), m_Frame1);
    for (int i = 0; i < 2; ++i) {
        m_Option1[i]->setObjectName(indexed("Option1", i));
        // Both radio buttons go to the same handler.
        connect(m_Option1[i], &QRadioButton::clicked, this, &frmMain::Option1_Click);
    }
    // "Lo" is checked at the start, so one pump speed is always selected.
    m_Option1[0]->setChecked(true);
    connect(m_Check1, &QCheckBox::clicked, this, &frmMain::Check1_Click);
    auto *pump = new QHBoxLayout(m_Frame1);
    pump->addWidget(m_Check1);
    pump->addWidget(m_Option1[0]);
    pump->addWidget(m_Option1[1]);

    m_lblSuffix = new QLabel(QStringLiteral("suffix"), inner);
    m_lblSuffix->setObjectName(QStringLiteral("lblSuffix"));
    m_txtSuffix = new QLineEdit(inner);
    m_txtSuffix->setObjectName(QStringLiteral("txtSuffix"));
    // This window's eventFilter sees the suffix box's events before the box does.
    m_txtSuffix->installEventFilter(this);

    // i is captured by value, so each button passes its own index (1, 2 or 5) to cmdDown_Click.
    for (int i : {1, 2, 5})
        connect(m_cmdDown[i], &QPushButton::clicked, this, [this, i] { cmdDown_Click(i); });

    auto *grid = new QGridLayout(inner);
    grid->addWidget(m_cmdDown[1], 0, 0);
    grid->addWidget(m_cmdDown[5], 0, 1);
    grid->addWidget(m_cmdDown[2], 1, 0);
    grid->addWidget(m_cmdFRAMDump, 1, 1);
    grid->addWidget(m_Frame1, 2, 0, 1, 2);
    auto *suffix = new QHBoxLayout;
    suffix->addWidget(m_lblSuffix);
    suffix->addWidget(m_txtSuffix, 1);
    grid->addLayout(suffix, 3, 0, 1, 2);
    auto *layout = new QVBoxLayout(outer);
    layout->addWidget(inner);
    return outer;
}

QGroupBox *frmMain::buildWritePanel()
{
    auto *outer = new QGroupBox(QStringLiteral("Write Command"), m_canvas);
    outer->setObjectName(indexed("fraCommand", 1));
    auto *inner = new QGroupBox(QStringLiteral("Write"), outer);
    inner->setObjectName(indexed("fraInCommand", 1));
    m_fraInCommand[1] = inner;

    // A caption's position is its cmdOption index: 2 is "Calibration" and 8 is "Compare Data".
    static const char *const captions[] = {"Update",           "DateTime",        "Calibration",
                                           "Default Set",      "Clear Power Log", "Clear Log Data",
                                           "Write Check Data", "Update2",         "Compare Data"};
    auto *grid = new QGridLayout(inner);
    // Two buttons per row: index i goes to row i / 2, column i % 2, so index 8 sits alone at row
    // 4, column 0.
    for (int i = 0; i < 9; ++i) {
        m_cmdOption[i] = button(QString::fromLatin1(captions[i]), indexed("cmdOption", i), inner);
        grid->addWidget(m_cmdOption[i], i / 2, i % 2);
    }
    // Calibration (index 2) gets its own handler here.
    connect(m_cmdOption[2], &QPushButton::clicked, this, &frmMain::cmdCalibration_Click);
    auto *layout = new QVBoxLayout(outer);
    layout->addWidget(inner);
    return outer;
}

QGroupBox *frmMain::buildSettingPanel()
{
    auto *outer = new QGroupBox(QStringLiteral("Setting Command"), m_canvas);
    outer->setObjectName(indexed("fraCommand", 2));
    auto *inner = new QGroupBox(outer);
    inner->setObjectName(indexed("fraInCommand", 2));
    m_fraInCommand[2] = inner;

    m_cmdDown[4] = button(QStringLiteral("Power Off"), indexed("cmdDown", 4), inner);
    m_cmdExportSetting = button(QStringLiteral("Export Setting"), QStringLiteral("cmdExportSetting"), inner);
    m_cmdImportSetting = button(QStringLiteral("Import Setting"), QStringLiteral("cmdImportSetting"), inner);
    m_cmdFactorySetting =
        button(QStringLiteral("Factory Setting"), QStringLiteral("cmdFactorySetting"), inner);
    connect(m_cmdDown[4], &QPushButton::clicked, this, [this] { cmdDown_Click(4); });

    auto *grid = new QGridLayout(inner);
    grid->addWidget(m_cmdDown[4], 0, 0);
    grid->addWidget(m_cmdFactorySetting, 0, 1);
    grid->addWidget(m_cmdExportSetting, 1, 0);
    grid->addWidget(m_cmdImportSetting, 1, 1);
    auto *layout = new QVBoxLayout(outer);
    layout->addWidget(inner);
    return outer;
}

QGroupBox *frmMain::buildStatusPanel()
{
    auto *panel = new QGroupBox(QStringLiteral("KD-4101 Status"), m_canvas);
    panel->setObjectName(QStringLiteral("fraStatus"));

    // lblOption(5) and (6) start blank; the layout puts them beside "PC DateTime" and "KD-4109
    // DateTime" as their value fields.
    static const char *const captions[] = {"Serial No.",       "Station ID", "User ID", "PC DateTime",
                                           "KD-4109 DateTime", "",           "",        "Interval Time"};
    for (int i = 0; i < 8; ++i) {
        m_lblOption[i] = new QLabel(QString::fromLatin1(captions[i]), panel);
        m_lblOption[i]->setObjectName(indexed("lblOption", i));
    }
    for (int i = 0; i < 3; ++i) {
        m_txtOption[i] = new QLineEdit(panel);
        m_txtOption[i]->setObjectName(indexed("txtOption", i));
        // The three identifier boxes also pass their events through this window's eventFilter.
        m_txtOption[i]->installEventFilter(this);
    }
    m_cmbStation = new QComboBox(panel);
    m_cmbStation->setObjectName(QStringLiteral("cmbStation"));
    m_cmbStation->setMaxVisibleItems(16);
    m_cmbInterval = new QComboBox(panel);
    m_cmbInterval->setObjectName(QStringLiteral("cmbInterval"));
    // The intervals are plain strings; the handler gets the index the user picked.
    m_cmbInterval->addItems({"10", "20", "30", "60", "180", "300", "600"});
    // activated fires only on a choice by the user, not when code changes the current index, so
    // filling the lists does not send commands.
    connect(m_cmbStation, &QComboBox::activated, this, &frmMain::cmbStation_Click);
    connect(m_cmbInterval, &QComboBox::activated, this, &frmMain::cmbInterval_Click);

    static const char *const instCaptions[] = {"", "", "", "", "", "", "ROM Number", "", "SUM", ""};
    // Only labels 6 to 9 are built; lblInst(0) to lblInst(5) stay nullptr.
    for (int i = 6; i < 10; ++i) {
        m_lblInst[i] = new QLabel(QString::fromLatin1(instCaptions[i]), panel);
        m_lblInst[i]->setObjectName(indexed("lblInst", i));
    }
    // lblInst(7) sits beside "ROM Number" as its value. Room for six digits keeps the row from
    // changing width when a number appears.
    m_lblInst[7]->setMinimumWidth(m_lblInst[7]->fontMetrics().horizontalAdvance(QStringLiteral("000000")));

    // The grid must exist before setupOptionGrid, which works on m_vfgOption.
    m_vfgOption = new TqGrid(panel);
    m_vfgOption->setObjectName(QStringLiteral("vfgOption"));
    setupOptionGrid();

    // Four columns: label, value, then a second label or value pair. Only column 1 stretches, and
    // the options grid spans all four columns on row 5.
    auto *grid = new QGridLayout(panel);
    grid->addWidget(m_lblOption[0], 0, 0);
    grid->addWidget(m_txtOption[0], 0, 1, 1, 3);
    grid->addWidget(m_lblOption[1], 1, 0);
    grid->addWidget(m_txtOption[1], 1, 1);
    grid->addWidget(m_cmbStation, 1, 2, 1, 2);
    grid->addWidget(m_lblOption[2], 2, 0);
    grid->addWidget(m_txtOption[2], 2, 1);
    grid->addWidget(m_lblOption[7], 2, 2);
    grid->addWidget(m_cmbInterval, 2, 3);
    grid->addWidget(m_lblOption[3], 3, 0);
    grid->addWidget(m_lblOption[5], 3, 1);
    grid->addWidget(m_lblInst[6], 3, 2);
    grid->addWidget(m_lblInst[7], 3, 3);
    grid->addWidget(m_lblOption[4], 4, 0);
    grid->addWidget(m_lblOption[6], 4, 1);
    grid->addWidget(m_lblInst[8], 4, 2);
    grid->addWidget(m_lblInst[9], 4, 3);
    grid->addWidget(m_vfgOption, 5, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    return panel;
}

QGroupBox *frmMain::buildTransferPanel()
{
    auto *panel = new QGroupBox(QStringLiteral("Status"), m_canvas);
    panel->setObjectName(QStringLiteral("fraTransStatus"));
    static const char *const captions[] = {"Serial Port", "Connect", "Cal.Unit", "Cal.Gas"};
    auto *grid = new QGridLayout(panel);
    for (int i = 0; i < 4; ++i) {
        m_shpStatus[i] = new StatusLamp(panel);
        m_shpStatus[i]->setObjectName(indexed("shpStatus", i));
        m_lblStatus[i] = new QLabel(QString::fromLatin1(captions[i]), panel);
        m_lblStatus[i]->setObjectName(indexed("lblStatus", i));
        // Each lamp takes a column pair with its label to the right: i = 0 at row 0, columns 0–1;
        // i = 1 at row 0, columns 2–3; i = 2 at row 1, columns 0–1; i = 3 at row 1, columns 2–3.
        grid->addWidget(m_shpStatus[i], i / 2, (i % 2) * 2);
        grid->addWidget(m_lblStatus[i], i / 2, (i % 2) * 2 + 1);
    }
    // Only the label columns stretch, so the lamps keep their sizeHint width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return panel;
}

// The alarm panel is what the technician works with: its state box and buttons in a larger, bold
// version of the shared font.
void frmMain::emphasiseAlarmPanel()
{
    QFont big = AppFont();
    big.setBold(true);
    // Every size is derived from AppFont, so it follows the shared font: a 10 pt font gives a 16
    // pt state box and 13 pt buttons.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    m_txtONOFF->setFont(big);
    // Twelve extra pixels of height keep the big text from being clipped by the frame.
    m_txtONOFF->setMinimumHeight(QFontMetrics(big).height() + 12);
    QFont buttons = AppFont();
    buttons.setBold(true);
    buttons.setPointSizeF(buttons.pointSizeF() * 1.3);
    for (QPushButton *b : {m_cmdON, m_cmdOFF}) {
        b->setFont(buttons);
        // The buttons are at least two text lines high plus 8 pixels.
        b->setMinimumHeight(QFontMetrics(buttons).height() * 2 + 8);
    }
    QFont label = AppFont();
    label.setBold(true);
    m_Label1->setFont(label);
}

// Shows the alarm function state; OFF in red, as the instrument then gives no alarm.
void frmMain::showAlarmState(const QString &text)
{
    m_txtONOFF->setText(text);
    QPalette p = m_txtONOFF->palette();
    // Only the exact text "OFF" is red; anything else, "ON" or an empty string included, is green.
    p.setColor(QPalette::Text, text == QLatin1String("OFF") ? QColor(200, 0, 0) : QColor(0, 140, 0));
    m_txtONOFF->setPalette(p);
}
