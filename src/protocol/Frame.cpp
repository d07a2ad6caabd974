/*
 * Builds and checks the instrument's frames and renders them for the log. build wraps a command
 * text in STX, the address, ETX, the checksum and a terminator; ack and nak reuse build with ETB
 * around the echoed head of the last frame sent, and checksumValid recomputes checksum over a
 * received frame. visible and appendVisible share one renderer, visible only turning its bytes
 * into a string.
 */
#include "protocol/Frame.h"

#include "protocol/FieldCodec.h"

QString Frame::checksum(QStringView body)
{
    // Example: a sum of 0x135 keeps the low byte 0x35, and 0x100 - 0x35 = 0xCB gives "CB"; a low
    // byte of 0 gives (256 - 0) & 0xFF = 0, so "00".
    unsigned sum = 0;
    for (const QChar ch : body)
        sum += ch.unicode();
    return FieldCodec::writeHex2(static_cast<qint32>((256U - (sum & 0xFFU)) & 0xFFU));
}

QString Frame::build(const QString &text, char16_t terminator)
{
    QString body;
    // Nine extra characters: STX, four of address, ETX, two checksum digits and the terminator.
    body.reserve(text.size() + 9);
    body += QChar(STX);
    body += address();
    body += text;
    body += QChar(ETX);
    return body + checksum(body) + QChar(terminator);
}

QString Frame::echoedHead(const QString &lastSent)
{
    // Characters 6-10 are the first five of the command text ("EF,R,"); commands with "IH" carry
    // two more that the instrument needs to see again.
    const qsizetype count = lastSent.contains(QStringLiteral("IH")) ? 7 : 5;
    return lastSent.mid(5, count);
}

QString Frame::ack(const QString &lastSent)
{
    return build(QChar(ACK) + echoedHead(lastSent), ETB);
}

QString Frame::nak(const QString &lastSent)
{
    return build(QChar(NAK) + echoedHead(lastSent), ETB);
}

bool Frame::checksumValid(const QString &frame)
{
    if (frame.size() < 4)
        return false;
    // The last three characters are the two checksum digits and the terminator; the body is
    // everything before them.
    const QStringView body = QStringView(frame).left(frame.size() - 3);
    const QString expected = checksum(body);
    return frame.at(frame.size() - 3).toUpper() == expected.at(0) &&
           frame.at(frame.size() - 2).toUpper() == expected.at(1);
}

QString Frame::withoutNul(QString frame)
{
    if (frame.contains(QChar(0)))
        frame.remove(QChar(0));
    return frame;
}

QString Frame::visible(QStringView frame)
{
    QByteArray bytes;
    appendVisible(bytes, frame);
    return QString::fromLatin1(bytes);
}

void Frame::appendVisible(QByteArray &out, QStringView frame)
{
    // Written through a pointer into room for the longest form ("[STX]" per character), then cut
    // to what was written: no per-character append.
    const qsizetype start = out.size();
    out.resize(start + frame.size() * 5);
    char *to = out.data() + start;
    const auto put = [&to](const char *text) {
        for (; *text; ++text)
            *to++ = *text;
    };
    for (const QChar ch : frame) {
        const char16_t c = ch.unicode();
        if (c >= 32 || c == LF || c == CR) {
            *to++ = c < 256 ? char(c) : '?';
            continue;
        }
        switch (c) {
        case STX: put("[STX]"); break;
        case ETX: put("[ETX]"); break;
        case EOT: put("[EOT]"); break;
        case ENQ: put("[ENQ]"); break;
        case ACK: put("[ACK]"); break;
        case NAK: put("[NAK]"); break;
        case ETB: put("[ETB]"); break;
        case SUB: put("[SUB]"); break;
        case ESC: put("[ESC]"); break;
        default: {
            // Any other control code below 32 goes as two hex digits: 0x01 gives "[01]".
            const QByteArray code = '[' + FieldCodec::writeHex2(c).toLatin1() + ']';
            put(code.constData());
            break;
        }
        }
    }
    out.resize(to - out.constData());
}
