#pragma once

#include <QByteArray>

// Wire helpers of the simulator tests, written apart from the simulator's own codec.
namespace simwire {

constexpr char STX = 0x02, ETX = 0x03, EOT = 0x04, ACK = 0x06, CR = 0x0D, NAK = 0x15, ETB = 0x17, SUB = 0x1A;

// A frame with a checksum worked out by hand: STX "0001" text ETX cc terminator.
inline QByteArray wire(const QByteArray &text, const char *cc, char terminator = EOT)
{
    return QByteArray(1, STX) + "0001" + text + ETX + cc + terminator;
}

// The same with the checksum computed, for tables too long to work out by hand.
inline QByteArray frameOf(const QByteArray &text, char terminator = EOT)
{
    QByteArray head = QByteArray(1, STX) + "0001" + text + ETX;
    int sum = 0;
    for (char c : head)
        sum += static_cast<unsigned char>(c);
    return head + QByteArray::number((256 - sum % 256) % 256, 16).toUpper().rightJustified(2, '0') +
           terminator;
}

// The text of a received frame (between the address and ETX), or "" when it is not one.
inline QByteArray textOf(const QByteArray &frame)
{
    if (frame.size() < 9 || frame.at(0) != STX || frame.at(frame.size() - 4) != ETX)
        return {};
    return frame.mid(5, frame.size() - 9);
}

} // namespace simwire
