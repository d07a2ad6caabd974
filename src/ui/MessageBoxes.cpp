/*
 * Routes every message box through one function-local handler. show() hands the request to the
 * installed handler when there is one; otherwise it builds a modal QMessageBox with the requested
 * icon and buttons and waits for it. critical, information and askYesNo only fill in a Request and
 * call show(), so a handler sees all three the same way. iconName gives a lower-case word for each
 * icon.
 */
#include "ui/MessageBoxes.h"

#include <QMessageBox>

namespace {

// A function-local static, so the handler exists on first use whatever the order of static
// initialisation. It starts empty, and show() reads an empty handler as no handler.
MessageBoxes::Handler &handler()
{
    static MessageBoxes::Handler h;
    return h;
}

MessageBoxes::Answer showReal(const MessageBoxes::Request &request, QWidget *parent)
{
    QMessageBox box(parent);
    box.setWindowTitle(request.title);
    box.setText(request.text);
    switch (request.icon) {
    case MessageBoxes::Icon::NoIcon: box.setIcon(QMessageBox::NoIcon); break;
    case MessageBoxes::Icon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageBoxes::Icon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageBoxes::Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageBoxes::Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    // Yes is the default and No the escape button, so Enter answers Yes, and Esc or closing the
    // box counts as No.
    if (request.buttons == MessageBoxes::Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? MessageBoxes::Answer::Yes : MessageBoxes::Answer::No;
    }
    // Every other Buttons value gets a single OK button and answers Ok, whatever closed the box.
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MessageBoxes::Answer::Ok;
}

} // namespace

void MessageBoxes::setHandler(Handler h)
{
    handler() = std::move(h);
}

MessageBoxes::Answer MessageBoxes::show(const Request &request, QWidget *parent)
{
    // An installed handler answers without any window being made, and the parent is not passed to
    // it.
    if (handler())
        return handler()(request);
    return showReal(request, parent);
}

void MessageBoxes::critical(const QString &text, const QString &title, QWidget *parent)
{
    show({title, text, Icon::Critical, Buttons::Ok}, parent);
}

void MessageBoxes::information(const QString &text, const QString &title, QWidget *parent)
{
    show({title, text, Icon::Information, Buttons::Ok}, parent);
}

bool MessageBoxes::askYesNo(const QString &text, const QString &title, QWidget *parent)
{
    return show({title, text, Icon::Question, Buttons::YesNo}, parent) == Answer::Yes;
}

QString MessageBoxes::iconName(Icon icon)
{
    switch (icon) {
    case Icon::NoIcon: return QStringLiteral("none");
    case Icon::Information: return QStringLiteral("information");
    case Icon::Question: return QStringLiteral("question");
    case Icon::Warning: return QStringLiteral("warning");
    case Icon::Critical: return QStringLiteral("critical");
    }
    // Reached only when icon holds a value outside the enum, and then gives an empty string.
    return {};
}
