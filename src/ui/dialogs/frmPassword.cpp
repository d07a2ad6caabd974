/*
 * A start-up password window. The constructor builds a caption, a masked box and two buttons,
 * fixes the window's size and centres it on its screen. onOK compares the typed text with
 * AppPassword and either refuses it or sets PasswordAccepted, runs the factory, emits
 * passwordAccepted and closes. closeEvent reads the same global flag, so the close that onOK makes
 * passes without a question, while any other close asks first.
 */
#include "ui/dialogs/frmPassword.h"

#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "ui/FontPropagation.h"
#include "ui/MessageBoxes.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

frmPassword::frmPassword(MainWindowFactory factory, QWidget *parent)
    : QWidget(parent, Qt::Dialog)
    , m_factory(std::move(factory))
    , m_txtPass(new QLineEdit(this))
    , m_cmdOK(new QPushButton(this))
    , m_cmdCancel(new QPushButton(this))
    , m_lblPass(new QLabel(this))
{
    setObjectName(QStringLiteral("frmPassword"));
    m_txtPass->setObjectName(QStringLiteral("txtPass"));
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_lblPass->setObjectName(QStringLiteral("lblPass"));

    setWindowTitle(AppTitle());
    m_cmdOK->setText(LoadMessage(Msg::OK));
    m_cmdCancel->setText(LoadMessage(Msg::PasswordCancel));
    m_lblPass->setText(LoadMessage(Msg::PleaseInputPassword));
    m_lblPass->setBuddy(m_txtPass);
    m_txtPass->setEchoMode(QLineEdit::Password);
    m_txtPass->clear();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblPass);
    layout->addWidget(m_txtPass);
    layout->addLayout(buttons);

    // Enter in the box means OK; Escape means Cancel, which goes through the close query.
    connect(m_txtPass, &QLineEdit::returnPressed, this, &frmPassword::onOK);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmPassword::onOK);
    connect(m_cmdCancel, &QPushButton::clicked, this, &QWidget::close);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    PropagateAppFont(this);
    adjustSize();
    // adjustSize has already fitted the window to its contents; fixing that size stops the user
    // from resizing it.
    setFixedSize(size());
    centreOnScreen();
    m_txtPass->setFocus();
}

bool frmPassword::passwordMatches(const QString &typed, const QString &password)
{
    // Both sides are upper-cased and compared whole, so "abc" matches "ABC", but " abc" with a
    // leading blank does not match "abc".
    return typed.toUpper() == password.toUpper();
}

void frmPassword::centreOnScreen()
{
    // Before the window is shown screen() can be null, so the primary screen is used; with no
    // screen at all the window keeps its position.
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void frmPassword::onOK()
{
    // A refusal leaves PasswordAccepted as it was, so a later close still asks the question.
    if (!passwordMatches(m_txtPass->text(), AppPassword)) {
        MessageBoxes::critical(LoadMessage(Msg::IncorrectPasswordEntered), LoadMessage(Msg::Password), this);
        // The typed text stays, selected, so typing again replaces it.
        m_txtPass->setFocus();
        m_txtPass->selectAll();
        return;
    }
    // The flag is set before close() so that closeEvent accepts at once instead of asking "End ?".
    PasswordAccepted = true;
    // An empty factory is skipped; the signal and the close still follow.
    if (m_factory)
        m_factory();
    Q_EMIT passwordAccepted();
    close();
}

void frmPassword::closeEvent(QCloseEvent *event)
{
    if (PasswordAccepted) {
        event->accept();
        return;
    }
    // The family name with its trailing blank is the title of this one question.
    if (MessageBoxes::askYesNo(LoadMessage(Msg::EndAsk), QStringLiteral("TQ-5000 "), this))
        event->accept();
    else
        event->ignore();
}
