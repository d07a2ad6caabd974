#pragma once

#include "ui/MessageBoxes.h"

#include <QList>

// Answers every message box of the program while it lives, records what was asked, and answers
// Yes/No boxes with `yesNoAnswer`.
class MessageBoxRecorder
{
public:
    MessageBoxRecorder()
    {
        MessageBoxes::setHandler([this](const MessageBoxes::Request &r) {
            requests.append(r);
            return r.buttons == MessageBoxes::Buttons::Ok ? MessageBoxes::Answer::Ok : yesNoAnswer;
        });
    }
    ~MessageBoxRecorder() { MessageBoxes::setHandler({}); }
    MessageBoxRecorder(const MessageBoxRecorder &) = delete;
    MessageBoxRecorder &operator=(const MessageBoxRecorder &) = delete;

    QList<MessageBoxes::Request> requests;
    MessageBoxes::Answer yesNoAnswer = MessageBoxes::Answer::No;
};
