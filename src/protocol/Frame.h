#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The instrument's frame layout, with no I/O and no timers.
//
//   STX "0001" text ETX checksum(2 hex digits) terminator(EOT or ETB)
//
// The checksum is the two's complement of the low byte of the sum of every character code from
// the STX up to and including the ETX, written as two upper-case hex digits ("00" when the low
// byte of the sum is 0). Frames are Latin-1 text: one character per wire byte.
class Frame
{
public:
    static constexpr char16_t STX = 0x02;
    static constexpr char16_t ETX = 0x03;
    static constexpr char16_t EOT = 0x04;
    static constexpr char16_t ENQ = 0x05;
    static constexpr char16_t ACK = 0x06;
    static constexpr char16_t LF = 0x0A;
    static constexpr char16_t CR = 0x0D;
    static constexpr char16_t NAK = 0x15;
    static constexpr char16_t ETB = 0x17;
    static constexpr char16_t SUB = 0x1A;
    static constexpr char16_t ESC = 0x1B;

    // The fixed instrument address that follows the STX.
    static QString address() { return QStringLiteral("0001"); }

    // Checksum of `body`, which runs from the STX through the ETX.
    static QString checksum(QStringView body);

    // A complete frame carrying `text`; commands end with EOT, acknowledgements with ETB.
    static QString build(const QString &text, char16_t terminator = EOT);

    // Acknowledgement / negative acknowledgement of an answer, built from the frame sent last:
    // ACK or NAK followed by characters 6-10 of that frame (6-12 when it holds "IH"), ended by ETB.
    static QString ack(const QString &lastSent);
    static QString nak(const QString &lastSent);

    // True when the two digits before the terminator match the checksum of everything before them.
    // Lower-case digits are accepted.
    static bool checksumValid(const QString &frame);
    // `frame` without its NUL bytes: line noise that adds nothing to the checksum, so a frame carrying
    // one is still sound, but it would move every position in it (code, status).
    static QString withoutNul(QString frame);

    // The frame as written to the serial log: printable characters and CR/LF as they are, control
    // characters by name ("[STX]") or as "[hh]".
    static QString visible(QStringView frame);
    // The same appended to Latin-1 bytes (a character beyond Latin-1 becomes "?"), for the log's
    // hot path: no string is built.
    static void appendVisible(QByteArray &out, QStringView frame);

private:
    static QString echoedHead(const QString &lastSent);
};
