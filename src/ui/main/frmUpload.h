#pragma once

#include "app/AppGlobals.h"

#include <QSize>
#include <QWidget>

class QLabel;
class QMovie;
class QPushButton;
class QTimer;

// The one progress window of a command that can take more than a second: what it is doing, how
// far it is, and a Cancel that works.
//
// Lifecycle: the caller creates it (its texts then follow CommandState), shows it, may overwrite
// the caption and the text afterwards (showActivity), and deletes it when the operation ends.
// While it is open tmrInter keeps it in front of the program's other windows. Pressing cmdUpload
// shows "Now Cancel Processing", emits cancelRequested() and then addLog("= User Cancel ="), sets
// Canceled and disables the button, so the request goes out once. The dialog knows nothing of the
// link: the main window connects cancelRequested() to the link's Cancel and addLog() to its serial
// log. While Cancel is offered, the close box and Esc ask whether to cancel and never close the
// window (the command ends it); without Cancel, closing stops the timer and is never refused.
//
// Controls: amnUpload (the animation), lblUpload (status text), cmdUpload (cancel button, hidden
// unless CommandState is 1 or setCancellable(true)), tmrInter (timer).
class frmUpload : public QWidget
{
    Q_OBJECT

public:
    // The animation compiled into the program.
    static constexpr const char *DefaultAnimation = ":/Filemove.gif";

    explicit frmUpload(QWidget *parent = nullptr);

    bool Canceled() const { return m_canceled; }
    void setCanceled(bool canceled) { m_canceled = canceled; }

    QLabel *lblUpload() const { return m_lblUpload; }
    QPushButton *cmdUpload() const { return m_cmdUpload; }
    QLabel *amnUpload() const { return m_amnUpload; }
    QTimer *tmrInter() const { return m_tmrInter; }

    // Offers Cancel (the button, the close box, Esc).
    void setCancellable(bool on);
    bool cancellable() const;
    // The status text: what the command does now and, when known, how far it is ("3 of 5",
    // "15 s of at most 120 s") on a second line. Ignored once Cancel was pressed.
    void showActivity(const QString &what, const QString &howFar = {});

    // Opens and plays an animation file (any format QMovie reads). A missing or unreadable file
    // shows no animation; returns whether one plays.
    bool openAnimation(const QString &fileName);

    // Caption and label text for a CommandState value; empty for a value without its own text.
    static QString stateText(RunningCommand commandState);

    // The window's size: 288 pixels plus 240 twips wide; 64 pixels plus 2 label heights high, or
    // 2.6 label heights while the cancel button shows. Depends on the screen's resolution.
    QSize formSize() const;

Q_SIGNALS:
    // The user pressed the cancel button: the running operation is to stop.
    void cancelRequested();
    // A line for the serial log.
    void addLog(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyStateTexts();
    void applySize();
    void layoutControls();
    void centreOnScreen();
    void onCancel();
    void offerCancel();
    void onTimer();
    int twipsToPixelsX(double twips) const;
    int twipsToPixelsY(double twips) const;

    QLabel *m_amnUpload;
    QLabel *m_lblUpload;
    QPushButton *m_cmdUpload;
    QTimer *m_tmrInter;
    QMovie *m_movie = nullptr;
    bool m_canceled = false;
};
