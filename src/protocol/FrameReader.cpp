#include "protocol/FrameReader.h"

#include "protocol/Frame.h"

FrameReader::FrameReader(qsizetype limit) : m_limit(limit > 0 ? limit : DefaultLimit) { }

void FrameReader::feed(const QString &text)
{
    m_buffer += text;
}

void FrameReader::feed(QLatin1String bytes)
{
    m_buffer += bytes;
}

QString FrameReader::wholeAnswer() const
{
    const qsizetype last = m_buffer.size() - 1;
    if (last < 1 || m_buffer.front() != QChar(Frame::STX) ||
        (m_buffer.back() != QChar(Frame::EOT) && m_buffer.back() != QChar(Frame::ETB)))
        return {};
    const QStringView inside = QStringView(m_buffer).mid(1, last - 1);
    if (inside.contains(QChar(Frame::STX)) || inside.contains(QChar(Frame::EOT)) ||
        inside.contains(QChar(Frame::ETB)))
        return {};
    return Frame::withoutNul(m_buffer);
}

std::optional<FrameReader::Item> FrameReader::next()
{
    const qsizetype etb = m_buffer.indexOf(QChar(Frame::ETB));
    const qsizetype eot = m_buffer.indexOf(QChar(Frame::EOT));
    qsizetype end = etb;
    if (eot >= 0 && (end < 0 || eot < end))
        end = eot;

    if (end < 0) {
        const qsizetype cr = m_buffer.indexOf(QChar(Frame::CR));
        // A CR behind an STX separates the fields of an answer still arriving; only a CR outside any
        // frame is a broken answer.
        if (cr >= 0 && m_buffer.lastIndexOf(QChar(Frame::STX), cr) < 0) {
            Item item{Kind::Broken, m_buffer, {}};
            m_buffer.clear();
            return item;
        }
        if (m_buffer.size() > m_limit) {
            Item item{Kind::Overflow, m_buffer, {}};
            m_buffer.clear();
            return item;
        }
        return std::nullopt;
    }

    Item item;
    item.received = m_buffer.left(end + 1);
    m_buffer.remove(0, end + 1);
    // Line noise in front of the STX is no part of the answer.
    const qsizetype stx = item.received.lastIndexOf(QChar(Frame::STX));
    item.frame = Frame::withoutNul(stx > 0 ? item.received.mid(stx) : item.received);
    return item;
}
