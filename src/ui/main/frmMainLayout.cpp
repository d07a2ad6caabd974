// frmMain: the panels in layouts, the window's size, keyboard access and the look of the state box.
#include "ui/main/frmMain.h"

#include "app/AppConfig.h"
#include "app/Messages.h"
#include "link/uclKdif.h"
#include "ui/FormUtils.h"
#include "ui/dialogs/frmSerialLog.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Size of the alarm panel, which is also the window's opening size.
constexpr double AlarmPanelWidthTwips = 4455;
constexpr double AlarmPanelHeightTwips = 3255;
constexpr int PanelGap = 6;
constexpr int LogMinWidth = 360;
constexpr int LogMinHeight = 120;
constexpr double TwipsPerInch = 1440.0;

} // namespace

// Every panel goes into one body widget with layouts: the alarm panel at the top left at its fixed
// size, lamps and command panels to its right, the status panel with the options grid and the
// message log below. The log and the grid take the room a larger window gives. The body lies in a
// scroll area, so a full window smaller than the panels need scrolls instead of cutting them.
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

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollBody"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the panels' controls, not the frame
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(takeCentralWidget());
    setCentralWidget(m_scroll);
    m_canvas->installEventFilter(this);
    buildPanelSwitch();
}

// The button under the alarm panel's controls and the View menu entry that show and hide the
// service panels.
void frmMain::buildPanelSwitch()
{
    m_cmdServicePanels = new QPushButton(m_fraAlarmOnOff);
    m_cmdServicePanels->setObjectName(QStringLiteral("cmdServicePanels"));
    m_cmdServicePanels->setAutoDefault(false);
    connect(m_cmdServicePanels, &QPushButton::clicked, this, [this] { showServicePanels(!m_servicePanels); });
    if (auto *panelLayout = qobject_cast<QBoxLayout *>(m_fraAlarmOnOff->layout()))
        panelLayout->addWidget(m_cmdServicePanels, 0, Qt::AlignRight);

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mnuView"));
    m_actServicePanels = view->addAction(QStringLiteral("&Service panels"));
    m_actServicePanels->setObjectName(QStringLiteral("actServicePanels"));
    m_actServicePanels->setCheckable(true);
    m_actServicePanels->setShortcut(QKeySequence(Qt::Key_F6));
    connect(m_actServicePanels, &QAction::triggered, this, [this](bool on) { showServicePanels(on); });
    updatePanelSwitch();
}

void frmMain::updatePanelSwitch()
{
    const QString shortcut = m_actServicePanels->shortcut().toString(QKeySequence::NativeText);
    m_cmdServicePanels->setText(LoadMessage(m_servicePanels ? Msg::ShowAlarmPanel : Msg::ShowServicePanels));
    m_cmdServicePanels->setToolTip(QStringLiteral("%1 (%2)").arg(
        m_servicePanels ? QStringLiteral("Show the alarm panel alone")
                        : QStringLiteral("Show the read, write and status panels"),
        shortcut));
    m_actServicePanels->setChecked(m_servicePanels);
}

// The panels beside and below the alarm panel; hidden in the small window, so the keyboard never
// reaches fields it cannot show.
QList<QWidget *> frmMain::servicePanels() const
{
    return {m_fraTransStatus, m_fraCommand[0], m_fraCommand[1], m_fraCommand[2],
            m_fraStatus,      m_rtbLog,        m_cmdExit};
}

// Shows the full window (at the size and place it had last, else every panel's size) or the
// alarm panel alone.
void frmMain::showServicePanels(bool on)
{
    if (on == m_servicePanels)
        return;
    if (m_servicePanels && !isMaximized() && !isFullScreen())
        m_fullGeometry = geometry();
    m_servicePanels = on;
    for (QWidget *panel : servicePanels())
        panel->setVisible(on);
    updatePanelSwitch();
    m_scroll->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_body->layout()->activate();
    if (!on) {
        if (isMaximized() || isFullScreen())
            showNormal();
        resize(compactSize());
    } else if (m_fullGeometry.isValid()) {
        setGeometry(m_fullGeometry);
    } else {
        resize(fullLayoutSize().boundedTo(availableSize()));
    }
    fitBody();
}

// The window's size with the alarm panel alone: the panel and the menu bar.
QSize frmMain::compactSize() const
{
    return m_fraAlarmOnOff->size() + QSize(0, menuBar()->sizeHint().height());
}

QSize frmMain::availableSize() const
{
    const QScreen *s = screen();
    return s ? s->availableGeometry().size() : fullLayoutSize();
}

// The configuration's "Size Values": the full window's size and place, maximised (state 2), and
// whether it was showing.
void frmMain::restoreWindowPlacement()
{
    const int width = int(std::lround(Config.WindowWidth * logicalDpiX() / TwipsPerInch));
    const int height = int(std::lround(Config.WindowHeight * logicalDpiY() / TwipsPerInch));
    const QSize compact = compactSize();
    // Without a place (a new file, or one of an earlier release, which kept the small window's
    // size) the full window takes the size its panels need.
    const bool chosen = Config.WindowLeft >= 0 && Config.WindowTop >= 0;
    if (chosen && (width > compact.width() || height > compact.height())) {
        m_fullGeometry = QRect(QPoint(int(std::lround(Config.WindowLeft * logicalDpiX() / TwipsPerInch)),
                                      int(std::lround(Config.WindowTop * logicalDpiY() / TwipsPerInch))),
                               QSize(width, height).boundedTo(availableSize()));
    }
    showServicePanels(Config.ServicePanels || Config.WindowState == 2);
    if (Config.WindowState == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// What "Size Values" keeps of this window when the configuration is written.
void frmMain::storeWindowPlacement()
{
    Config.WindowState = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    if (m_servicePanels && !isMaximized() && !isMinimized() && !isFullScreen())
        m_fullGeometry = geometry();
    Config.ServicePanels = m_servicePanels;
    if (!m_fullGeometry.isValid())
        return;
    Config.WindowWidth = float(m_fullGeometry.width() * TwipsPerInch / logicalDpiX());
    Config.WindowHeight = float(m_fullGeometry.height() * TwipsPerInch / logicalDpiY());
    Config.WindowLeft = float(m_fullGeometry.x() * TwipsPerInch / logicalDpiX());
    Config.WindowTop = float(m_fullGeometry.y() * TwipsPerInch / logicalDpiY());
}

// A small window enlarged by hand shows the service panels too.
void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (!m_body || m_servicePanels || m_applyingSize)
        return;
    const QSize compact = compactSize();
    if (width() > compact.width() + PanelGap || height() > compact.height() + PanelGap) {
        const QRect chosen = geometry();
        m_applyingSize = true;
        m_fullGeometry = chosen;
        showServicePanels(true);
        m_applyingSize = false;
    }
}

// The body fills the viewport. With the service panels it never shrinks below what they need
// (the scroll area scrolls then); alone, the alarm panel sits at the top left.
void frmMain::fitBody()
{
    if (!m_body)
        return;
    const QSize need = m_body->minimumSizeHint();
    m_canvas->setMinimumSize(m_servicePanels ? need : QSize(0, 0));
    m_body->setGeometry(QRect(QPoint(0, 0), m_canvas->size().expandedTo(need)));
}

// Called at load and again when the mode switches hid buttons: the window opens at the alarm
// panel's size; the View menu, the panel's button or enlarging it shows the rest.
void frmMain::placePanels()
{
    if (!m_body) {
        buildBody();
        setKeyboardAccess();
        styleStateDisplay();
    }
    for (QWidget *panel : servicePanels())
        panel->setVisible(true);
    m_body->layout()->activate();
    m_fullSize = m_body->sizeHint() + QSize(0, menuBar()->sizeHint().height());
    for (QWidget *panel : servicePanels())
        panel->setVisible(m_servicePanels);
    m_body->layout()->activate();
    m_applyingSize = true;
    if (!m_servicePanels)
        resize(compactSize());
    m_applyingSize = false;
    fitBody();
}

// ON and OFF first in the Tab order, then the panels from left to right and top to bottom, and an
// underlined key on every button: the main commands keep their letters, the rest get free ones.
void frmMain::setKeyboardAccess()
{
    struct Key
    {
        QPushButton *button;
        QChar letter;
        const char *tip;
    };
    const Key keys[] = {
        {m_cmdON, u'O', "Switch the alarm function ON"},
        {m_cmdOFF, u'F', "Switch the alarm function OFF"},
        {m_cmdDown[1], u'I', "Read every setting of the instrument"},
        {m_cmdDown[5], u'G', "Read the instrument and save its settings record"},
        {m_cmdDown[4], u'P', "Switch the instrument off"},
        {m_cmdOption[0], u'U', "Write the changed settings to the instrument"},
        {m_cmdOption[1], u'D', "Set the instrument's clock to the PC's"},
        {m_cmdExit, u'X', "End the program"},
    };
    QString taken = QStringLiteral("VSA"); // the View menu, the panel switch in both captions
    for (const Key &k : keys) {
        QString text = k.button->text();
        const qsizetype at = text.indexOf(k.letter, 0, Qt::CaseInsensitive);
        if (at >= 0)
            text.insert(at, u'&');
        k.button->setText(text);
        taken += k.letter;
        k.button->setToolTip(QStringLiteral("%1 (%2)").arg(
            QString::fromLatin1(k.tip), k.button->shortcut().toString(QKeySequence::NativeText)));
    }
    AssignMnemonics(this, taken);

    // Panels in reading order; inside each, Qt's order of creation already runs top to bottom.
    QWidget *previous = m_cmdOFF;
    for (QWidget *next : std::initializer_list<QWidget *>{m_cmdServicePanels, m_cmdChoosePort, m_cmdStartDemo,
                                                          m_cmdUseConverter}) {
        setTabOrder(previous, next);
        previous = next;
    }
    setTabOrder(m_cmdON, m_cmdOFF);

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
