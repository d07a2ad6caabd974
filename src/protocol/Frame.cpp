#include "protocol/Frame.h"

QString Frame::checksum(QStringView body)
{
    unsigned sum = 0;
    for (const QChar ch : body)
        sum += ch.unicode();
    const unsigned value = (256U - (sum & 0xFFU)) & 0xFFU;
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QString Frame::build(const QString &text, char16_t terminator)
{
    QString body;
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
    const QStringView body = QStringView(frame).left(frame.size() - 3);
    const QString received = frame.mid(frame.size() - 3, 2).toUpper();
    return received == checksum(body);
}

QString Frame::visible(QStringView frame)
{
    QString out;
    out.reserve(frame.size() + 16);
    for (const QChar ch : frame) {
        const char16_t c = ch.unicode();
        if (c >= 32 || c == LF || c == CR) {
            out += ch;
            continue;
        }
        switch (c) {
        case STX: out += QStringLiteral("[STX]"); break;
        case ETX: out += QStringLiteral("[ETX]"); break;
        case EOT: out += QStringLiteral("[EOT]"); break;
        case ENQ: out += QStringLiteral("[ENQ]"); break;
        case ACK: out += QStringLiteral("[ACK]"); break;
        case NAK: out += QStringLiteral("[NAK]"); break;
        case ETB: out += QStringLiteral("[ETB]"); break;
        case SUB: out += QStringLiteral("[SUB]"); break;
        case ESC: out += QStringLiteral("[ESC]"); break;
        default: out += QStringLiteral("[%1]").arg(unsigned(c), 2, 16, QLatin1Char('0')).toUpper(); break;
        }
    }
    return out;
}
