/*
 * Shows a small progress dialog with an animation, a two-line status label and an optional Cancel
 * button, sized from fixed pixels plus twips scaled by the screen's resolution. The constructor
 * sets the texts from CommandState, sizes and centres the window, starts the animation and starts
 * the timer that keeps the dialog in front. The window's height depends on whether the button
 * shows, so an event filter on the button resizes the window and lays the controls out again
 * whenever it is shown or hidden. The button, the close box and Esc all lead to onCancel, which
 * sets m_canceled; after that, status updates and further offers to cancel are ignored.
 */
#include "ui/main/frmUpload.h"

#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "app/TimeSource.h"
#include "ui/FontPropagation.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace {

// Pixel sizes are used as they are, while twip sizes go through twipsToPixelsX/Y and so scale with
// the logical DPI.
constexpr int AnimationHeightPx = 64;
constexpr int BaseWidthPx = 288;
constexpr double ExtraWidthTwips = 240;
constexpr double MarginTwips = 60;
constexpr int FocusIntervalMs = 500;

} // namespace

frmUpload::frmUpload(QWidget *parent)
    : QWidget(parent, Qt::Dialog)
    , m_amnUpload(new QLabel(this))
    , m_lblUpload(new QLabel(this))
    , m_cmdUpload(new QPushButton(LoadMessage(Msg::CancelButton), this))
    , m_tmrInter(new QTimer(this))
{
    setObjectName(QStringLiteral("frmUpload"));
    m_amnUpload->setObjectName(QStringLiteral("amnUpload"));
    m_lblUpload->setObjectName(QStringLiteral("lblUpload"));
    m_cmdUpload->setObjectName(QStringLiteral("cmdUpload"));
    m_tmrInter->setObjectName(QStringLiteral("tmrInter"));
    setWindowTitle(AppTitle());

    m_amnUpload->setAlignment(Qt::AlignCenter);
    m_lblUpload->setAlignment(Qt::AlignCenter);
    m_lblUpload->setWordWrap(true);
    m_cmdUpload->hide();
    m_cmdUpload->installEventFilter(this); // showing or hiding it changes the window's height
    connect(m_cmdUpload, &QPushButton::clicked, this, &frmUpload::onCancel);

    // The application font is set before the label's height is fixed, because that height comes
    // from the font's line spacing. For example, a line spacing of 16 gives 2*16+10 = 42 px, and
    // the height is never below 40 px.
    PropagateAppFont(this);
    // Room for two lines of status text.
    m_lblUpload->setFixedHeight(std::max(2 * m_lblUpload->fontMetrics().lineSpacing() + 10, 40));

    // Texts are applied before sizing because applyStateTexts may show the button, which changes
    // the height formSize returns. Centring comes after sizing so it uses the final width and
    // height.
    applyStateTexts();
    applySize();
    centreOnScreen();
    openAnimation(QString::fromLatin1(DefaultAnimation));

    // The timer runs from construction until a close is accepted; showEvent starts it again after
    // that.
    m_tmrInter->setInterval(TimeSource::interval(FocusIntervalMs));
    connect(m_tmrInter, &QTimer::timeout, this, &frmUpload::onTimer);
    m_tmrInter->start();
}

// Several states share a text. The result is empty only for a value outside the listed cases, and
// applyStateTexts then keeps the current caption and label.
QString frmUpload::stateText(RunningCommand commandState)
{
    switch (commandState) {
    case RunningCommand::Idle:
    case RunningCommand::Download: return LoadMessage(Msg::NowDownloading);
    case RunningCommand::Transfer:
    case RunningCommand::Upload: return LoadMessage(Msg::NowUploading);
    case RunningCommand::ZeroUpload: return LoadMessage(Msg::AdjustingZero);
    case RunningCommand::SpanUpload: return LoadMessage(Msg::AdjustingSpanSettings);
    case RunningCommand::MemoryCheck: return LoadMessage(Msg::NowWriting);
    }
    return {};
}

// When stateText is empty, the caption stays as the AppTitle set in the constructor. Only Transfer
// shows the button here; Download only sets its text and leaves it hidden until
// setCancellable(true).
void frmUpload::applyStateTexts()
{
    const QString text = stateText(CommandState);
    if (!text.isEmpty()) {
        setWindowTitle(text);
        m_lblUpload->setText(text);
    }
    if (CommandState == RunningCommand::Transfer || CommandState == RunningCommand::Download)
        m_cmdUpload->setText(LoadMessage(Msg::CancelButton));
    if (CommandState == RunningCommand::Transfer)
        m_cmdUpload->show();
}

// The button text is reset on every call. Showing or hiding the button reaches eventFilter, which
// resizes the window.
void frmUpload::setCancellable(bool on)
{
    m_cmdUpload->setText(LoadMessage(Msg::CancelButton));
    m_cmdUpload->setVisible(on);
}

bool frmUpload::cancellable() const
{
    // Uses isHidden rather than isVisible, so the answer holds even before the dialog itself is
    // shown.
    return !m_cmdUpload->isHidden();
}

void frmUpload::showActivity(const QString &what, const QString &howFar)
{
    if (m_canceled)
        return; // "Now Cancel Processing" stays until the command ends
    // A non-empty howFar goes on a second line: "Reading" with "3 of 5" shows "Reading" with "3 of
    // 5" beneath it.
    m_lblUpload->setText(howFar.isEmpty() ? what : what + u'\n' + howFar);
}

// Any previous movie is detached from the label and deleted first, so a failed open leaves no
// animation at all. The new movie is parented to the dialog and is kept only when QMovie reports
// it valid.
bool frmUpload::openAnimation(const QString &fileName)
{
    if (m_movie) {
        m_amnUpload->setMovie(nullptr);
        delete m_movie;
        m_movie = nullptr;
    }
    auto *movie = new QMovie(fileName, QByteArray(), this);
    if (!movie->isValid()) {
        delete movie;
        m_amnUpload->clear();
        return false;
    }
    m_movie = movie;
    m_amnUpload->setMovie(m_movie);
    m_movie->start();
    return true;
}

int frmUpload::twipsToPixelsX(double twips) const
{
    // 1440 twips make an inch, so at 96 DPI 240 twips are 240*96/1440 = 16 px, rounded to the
    // nearest pixel.
    return int(std::lround(twips * logicalDpiX() / 1440.0));
}

int frmUpload::twipsToPixelsY(double twips) const
{
    return int(std::lround(twips * logicalDpiY() / 1440.0));
}

QSize frmUpload::formSize() const
{
    // Example at 96 DPI with a 42 px label: the width is 288+16 = 304. The height is 64+84 = 148
    // without the button and 64+lround(109.2) = 173 with it.
    const double labels = m_cmdUpload->isHidden() ? 2.0 : 2.6;
    return {BaseWidthPx + twipsToPixelsX(ExtraWidthTwips),
            AnimationHeightPx + int(std::lround(labels * m_lblUpload->height()))};
}

void frmUpload::applySize()
{
    setFixedSize(formSize());
    // Layout is applied directly as well, because setFixedSize to the size the window already has
    // sends no resize event.
    layoutControls();
}

// Animation on top, the status text under it, the cancel button filling what is left.
void frmUpload::layoutControls()
{
    // Continuing at 96 DPI: the margins are 4 px and the inner width is 296. The label starts at
    // 4+64+4 = 72, and the button starts at 72+42+4 = 118 and is 173-72-42-8 = 51 px high. A
    // negative height is clamped to 0.
    const int mx = twipsToPixelsX(MarginTwips);
    const int my = twipsToPixelsY(MarginTwips);
    const int innerWidth = width() - 2 * mx;
    m_amnUpload->setGeometry(mx, my, innerWidth, AnimationHeightPx);
    const int labelTop = m_amnUpload->geometry().bottom() + 1 + my;
    m_lblUpload->setGeometry(mx, labelTop, innerWidth, m_lblUpload->height());
    // The button is placed only while it shows; when hidden, it keeps its last geometry.
    if (!m_cmdUpload->isHidden()) {
        const int buttonTop = labelTop + m_lblUpload->height() + my;
        m_cmdUpload->setGeometry(mx, buttonTop, innerWidth,
                                 std::max(height() - labelTop - m_lblUpload->height() - 2 * my, 0));
    }
}

void frmUpload::centreOnScreen()
{
    // Falls back to the primary screen while the widget has none, and with no screen at all the
    // window stays where it is. Centring uses the full screen geometry.
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

bool frmUpload::eventFilter(QObject *watched, QEvent *event)
{
    // ShowToParent and HideToParent arrive when the button's own visibility changes, even while
    // the dialog is hidden. The hide in the constructor happens before the filter is installed, so
    // it does not trigger a resize.
    if (watched == m_cmdUpload &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        applySize();
    return QWidget::eventFilter(watched, event);
}

void frmUpload::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void frmUpload::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_tmrInter->isActive())
        m_tmrInter->start(); // shown again after a close
}

void frmUpload::closeEvent(QCloseEvent *event)
{
    if (cancellable()) {
        // The command closes the window when it has stopped; until then it only offers to stop.
        event->ignore();
        offerCancel();
        return;
    }
    // An accepted close stops the timer, and showEvent starts it again if the dialog is shown once
    // more.
    m_tmrInter->stop();
    event->accept();
}

void frmUpload::keyPressEvent(QKeyEvent *event)
{
    // Esc without Cancel on offer falls through to QWidget's own handling.
    if (event->key() == Qt::Key_Escape && cancellable()) {
        offerCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmUpload::offerCancel()
{
    // After a cancel the question is not asked again. The question and its caption use the
    // window's current title.
    if (m_canceled)
        return;
    if (MessageBoxes::askYesNo(LoadMessage(Msg::CancelCommandAsk, {windowTitle()}), windowTitle(), this))
        onCancel();
}

void frmUpload::onCancel()
{
    // The label text is set before m_canceled, and showActivity ignores updates once m_canceled is
    // set, so this text stays. Disabling the button prevents a second request.
    m_lblUpload->setText(LoadMessage(Msg::NowCancelProcessing));
    emit cancelRequested();
    emit addLog(QStringLiteral("= User Cancel ="));
    m_canceled = true;
    m_cmdUpload->setEnabled(false);
}

// Keeps the dialog in front while the operation runs, without taking the focus from another
// program or from a message box the operation is showing.
void frmUpload::onTimer()
{
    // Does nothing while the dialog is hidden or already active. The popup and modal checks below
    // let a combo list or a message box keep the focus, while a dialog that is itself the modal
    // widget is still raised.
    if (!isVisible() || isActiveWindow() || QGuiApplication::applicationState() != Qt::ApplicationActive)
        return;
    const QWidget *modal = QApplication::activeModalWidget();
    if (QApplication::activePopupWidget() || (modal && modal != this))
        return;
    raise();
    activateWindow();
}
