#pragma once

#include <QString>

#include <functional>

class QWidget;

// The one way the program shows a message box. Every box goes through show(), so tests can answer
// boxes without a window: a handler installed with setHandler() receives each request and returns
// the answer. Without a handler a QMessageBox is shown and waited for. The programs themselves
// never install one; the test host of the window program does (tests/support/WindowSeams.cpp).
class MessageBoxes
{
public:
    enum class Icon { NoIcon, Information, Question, Warning, Critical };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };

    struct Request
    {
        QString title;
        QString text;
        Icon icon = Icon::NoIcon;
        Buttons buttons = Buttons::Ok;
    };

    using Handler = std::function<Answer(const Request &)>;

    // Installs the handler that answers every box; an empty handler brings back real boxes.
    static void setHandler(Handler handler);

    static Answer show(const Request &request, QWidget *parent = nullptr);

    // Error box: critical-stop icon, OK button.
    static void critical(const QString &text, const QString &title, QWidget *parent = nullptr);

    // Information box with an OK button.
    static void information(const QString &text, const QString &title, QWidget *parent = nullptr);

    // Question with Yes and No, question icon; true on Yes.
    static bool askYesNo(const QString &text, const QString &title, QWidget *parent = nullptr);

    static QString iconName(Icon icon);
};
