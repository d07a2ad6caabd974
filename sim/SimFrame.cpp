/*
 * Builds, checks and cuts the simulator's frames. build() wraps a text in STX, the fixed address,
 * ETX, checksum digits and a terminator. parse() checks a cut frame's layout, address and checksum
 * in that order and gives back its text. cut() takes the next frame out of a receive buffer.
 * build() and parse() share checksum(), so they always agree on the digits.
 */
#include "SimFrame.h"

namespace {

const QByteArray kAddress("0001");
// STX, address, ETX, two checksum digits, terminator.
constexpr int kOverhead = 1 + 4 + 1 + 2 + 1;

} // namespace

QByteArray SimFrame::checksum(const QByteArray &head)
{
    unsigned sum = 0;
    for (char c : head)
        sum += static_cast<unsigned char>(c);
    // This is the two's complement of the low byte. If the bytes sum to 0x1C5, the low byte is
    // 0xC5 and cc is 0x3B. A low byte of 0 gives 256 & 0xFF = 0, not 0x100.
    const unsigned cc = (256u - (sum & 0xFFu)) & 0xFFu;
    return QByteArray::number(cc, 16).toUpper().rightJustified(2, '0');
}

QByteArray SimFrame::build(const QByteArray &text, char terminator)
{
    QByteArray head;
    head.reserve(text.size() + kOverhead);
    head.append(STX).append(kAddress).append(text).append(ETX);
    return head + checksum(head) + terminator;
}

SimFrame::Check SimFrame::parse(const QByteArray &frame, QByteArray *text)
{
    const qsizetype n = frame.size();
    // ETX must sit fourth from the end, before the two digits and the terminator. Which terminator
    // ends the frame is not checked here.
    if (n < kOverhead || frame.at(0) != STX || frame.at(n - 4) != ETX)
        return Check::BadLayout;
    if (frame.mid(1, 4) != kAddress)
        return Check::BadAddress;
    if (frame.mid(n - 3, 2).toUpper() != checksum(frame.left(n - 3)))
        return Check::BadChecksum;
    if (text)
        *text = frame.mid(5, n - kOverhead);
    return Check::Good;
}

QByteArray SimFrame::cut(QByteArray &buffer)
{
    const qsizetype start = buffer.indexOf(STX);
    if (start < 0) {
        buffer.clear();
        return {};
    }
    if (start > 0)
        buffer.remove(0, start);
    qsizetype end = -1;
    for (qsizetype i = 1; i < buffer.size(); ++i) {
        const char c = buffer.at(i);
        if (c == EOT || c == ETB) {
            end = i;
            break;
        }
        if (c == STX) {
            // A new start before any terminator: the earlier piece was noise.
            buffer.remove(0, i);
            // After the noise is dropped, i goes back to 0 so that the loop's increment resumes at
            // 1, just past the new STX.
            i = 0;
        }
    }
    if (end < 0)
        return {};
    QByteArray frame = buffer.left(end + 1);
    buffer.remove(0, end + 1);
    return frame;
}
