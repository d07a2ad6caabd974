// frmMain: the panels in layouts, the window's size, keyboard access and the look of the state box.
#include "ui/main/frmMain.h"

#include "link/uclKdif.h"
#include "ui/dialogs/frmSerialLog.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Size of the alarm panel, which is also the window's opening size.
constexpr double AlarmPanelWidthTwips = 4455;
constexpr double AlarmPanelHeightTwips = 3255;
constexpr int PanelGap = 6;
constexpr int LogMinWidth = 360;
constexpr int LogMinHeight = 120;

} // namespace

// Every panel goes into one body widget with layouts: the alarm panel at the top left at its fixed
// size, lamps and command panels to its right, the status panel with the options grid and the
// message log below. The log and the grid take the room a larger window gives.
void frmMain::buildBody()
{
    m_body = new QWidget(m_canvas);
    m_body->setObjectName(QStringLiteral("body"));
    m_fraAlarmOnOff->setFixedSize(twipsX(AlarmPanelWidthTwips), twipsY(AlarmPanelHeightTwips));
    m_rtbLog->setMinimumSize(LogMinWidth, LogMinHeight);

    auto *lampsAndRead = new QVBoxLayout;
    lampsAndRead->setSpacing(PanelGap);
    lampsAndRead->addWidget(m_fraTransStatus);
    lampsAndRead->addWidget(m_fraCommand[0]);
    lampsAndRead->addStretch(1);
    auto *writeAndSetting = new QVBoxLayout;
    writeAndSetting->setSpacing(PanelGap);
    writeAndSetting->addWidget(m_fraCommand[1]);
    writeAndSetting->addWidget(m_fraCommand[2]);
    writeAndSetting->addStretch(1);
    auto *top = new QHBoxLayout;
    top->setSpacing(PanelGap);
    top->addWidget(m_fraAlarmOnOff, 0, Qt::AlignTop | Qt::AlignLeft);
    top->addLayout(lampsAndRead, 1);
    top->addLayout(writeAndSetting, 1);

    auto *logAndExit = new QVBoxLayout;
    logAndExit->setSpacing(PanelGap);
    logAndExit->addWidget(m_rtbLog, 1);
    logAndExit->addWidget(m_cmdExit, 0, Qt::AlignRight);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(PanelGap);
    bottom->addWidget(m_fraStatus, 3);
    bottom->addLayout(logAndExit, 2);

    auto *outer = new QVBoxLayout(m_body);
    outer->setContentsMargins(0, 0, PanelGap, PanelGap);
    outer->setSpacing(PanelGap);
    outer->addLayout(top);
    outer->addLayout(bottom, 1);

    m_canvas->installEventFilter(this);
}

// The body fills the window, but never below the room its panels need: a small window (the alarm
// panel alone) clips the service panels instead of squeezing the alarm panel with them.
void frmMain::fitBody()
{
    if (!m_body)
        return;
    const QSize need = m_body->minimumSizeHint();
    m_body->setGeometry(QRect(QPoint(0, 0), m_canvas->size().expandedTo(need)));
}

// Called at load and again when the mode switches hid buttons: the window opens at the alarm
// panel's size; enlarging it shows the rest.
void frmMain::placePanels()
{
    if (!m_body) {
        buildBody();
        setKeyboardAccess();
        styleStateDisplay();
    }
    m_body->layout()->activate();
    m_fullSize = m_body->sizeHint();
    m_canvas->setMinimumSize(0, 0);
    resize(m_fraAlarmOnOff->size());
    fitBody();
}

// ON and OFF first in the Tab order, and keys for them and the main commands. The captions stay as
// they are; the keys are named in the tooltips.
void frmMain::setKeyboardAccess()
{
    setTabOrder(m_cmdON, m_cmdOFF);
    struct Key
    {
        QPushButton *button;
        const char *sequence;
        const char *tip;
    };
    const Key keys[] = {
        {m_cmdON, "Alt+O", "Switch the alarm function ON"},
        {m_cmdOFF, "Alt+F", "Switch the alarm function OFF"},
        {m_cmdDown[1], "Alt+I", "Read every setting of the instrument"},
        {m_cmdDown[5], "Alt+G", "Read the instrument and save its settings record"},
        {m_cmdDown[4], "Alt+P", "Switch the instrument off"},
        {m_cmdOption[0], "Alt+U", "Write the changed settings to the instrument"},
        {m_cmdOption[1], "Alt+D", "Set the instrument's clock to the PC's"},
        {m_cmdExit, "Alt+X", "End the program"},
    };
    for (const Key &k : keys) {
        const QKeySequence sequence(QString::fromLatin1(k.sequence));
        k.button->setShortcut(sequence);
        k.button->setToolTip(QStringLiteral("%1 (%2)").arg(QString::fromLatin1(k.tip),
                                                           sequence.toString(QKeySequence::NativeText)));
    }
    auto *serialLog = new QAction(QStringLiteral("Serial Log viewer"), this);
    serialLog->setObjectName(QStringLiteral("actSerialLog"));
    serialLog->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    connect(serialLog, &QAction::triggered, this, &frmMain::showSerialLog);
    addAction(serialLog);
    m_rtbLog->setToolTip(QStringLiteral("Message log; Ctrl+L opens the Serial Log viewer"));
}

void frmMain::showSerialLog()
{
    if (!m_serialLogViewer) {
        SerialLog::flushAll(); // lines held since the last answer belong in what it shows
        m_serialLogViewer = new frmSerialLog(m_link->LogFile(), this);
    }
    m_serialLogViewer->show();
    m_serialLogViewer->raise();
    m_serialLogViewer->activateWindow();
}

// The state box is a display: flat on the panel's background, no frame, no caret, so it does not
// look like a third button beside ON and OFF.
void frmMain::styleStateDisplay()
{
    m_txtONOFF->setFrame(false);
    QPalette p = m_txtONOFF->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    m_txtONOFF->setPalette(p);
    m_txtONOFF->setCursor(Qt::ArrowCursor);
    m_txtONOFF->setContextMenuPolicy(Qt::NoContextMenu);
}
