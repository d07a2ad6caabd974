#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The password gate shown at start-up. A modeless window: the right password (compared without
// regard to case, otherwise exactly) sets PasswordAccepted, opens the main window through the
// factory and closes the gate. A wrong one is refused with a message and may be tried again at once,
// as often as needed. Closing the gate any other way (Cancel, Escape, the window's close button)
// asks "End ?" first; No keeps it open.
//
// Controls: txtPass (masked), cmdOK, cmdCancel, lblPass.
class frmPassword : public QWidget
{
    Q_OBJECT

public:
    // Creates and shows the main window; returns it (may be null in tests that only count calls).
    using MainWindowFactory = std::function<QWidget *()>;

    explicit frmPassword(MainWindowFactory factory, QWidget *parent = nullptr);

    // The comparison rule: case-insensitive, no trimming.
    static bool passwordMatches(const QString &typed, const QString &password);

Q_SIGNALS:
    // The password was accepted and the main window created; emitted before the gate closes.
    void passwordAccepted();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void onOK();
    void centreOnScreen();

    MainWindowFactory m_factory;
    QLineEdit *m_txtPass;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
    QLabel *m_lblPass;
};
