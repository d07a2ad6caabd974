#pragma once

#include <QByteArray>
#include <QList>

// What the simulated instrument answers to one command, before the line adds frames and faults.
struct SimReply
{
    // Frame texts. One text is an ordinary answer; several are a listing sent frame by frame, each
    // but the last ending with ETB and waiting for the host's acknowledgement.
    QList<QByteArray> texts;
    // A raw binary answer sent without framing (flash image blocks).
    QByteArray raw;
    // The instrument switches itself off once this answer is on the line.
    bool powerOff = false;

    bool isEmpty() const { return texts.isEmpty() && raw.isEmpty(); }
};
