#pragma once

#include <QByteArray>

// The simulator's own frame codec, kept apart from the product's link code on purpose: the two are
// written independently so that each checks the other.
//
// A frame is STX "0001" text ETX cc terminator, where cc is the two's complement of the low byte of
// the sum of every byte from STX to ETX, as two upper-case hex digits, and the terminator is EOT
// (last or only frame) or ETB (a frame followed by more, and acknowledgement frames).
class SimFrame
{
public:
    static constexpr char STX = 0x02;
    static constexpr char ETX = 0x03;
    static constexpr char EOT = 0x04;
    static constexpr char ACK = 0x06;
    static constexpr char CR = 0x0D;
    static constexpr char NAK = 0x15;
    static constexpr char ETB = 0x17;
    static constexpr char SUB = 0x1A;

    // Two hex digits over `head` (STX up to and including ETX).
    static QByteArray checksum(const QByteArray &head);
    // A complete frame around `text`.
    static QByteArray build(const QByteArray &text, char terminator = EOT);

    enum class Check { Good, BadLayout, BadAddress, BadChecksum };
    // Checks one cut frame (STX up to its terminator) and gives its text.
    static Check parse(const QByteArray &frame, QByteArray *text);

    // Cuts the first complete frame out of `buffer`: bytes before an STX are noise and dropped; a frame
    // ends at the first EOT or ETB after its STX. Returns an empty array when none is complete.
    static QByteArray cut(QByteArray &buffer);
};
