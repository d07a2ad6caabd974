/*
 * Splits raw log bytes into lines and then into records. `feed` cuts the stream at each LF, keeps
 * an unfinished tail in m_partial and drops over-long lines. `takeLine` treats each line as a new
 * time-stamped entry, the continuation of the open entry, or an unreadable line. `closeOpen`
 * decodes a frame's named control characters through frameOf and queues the record, and `next`
 * hands the queue out in order. `finish` must be called at the end of input, or the last line
 * without an LF and the open entry never come out.
 */
#include "analysis/SerialLogReader.h"

#include "link/SerialLog.h"

#include <cstring>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only uppercase digits count, so "[1a]" stays text.
int upperHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The control characters the log names instead of writing them.
char16_t namedControl(QByteArrayView name)
{
    static constexpr struct
    {
        const char *name;
        char16_t code;
    } names[] = {{"STX", 0x02}, {"ETX", 0x03}, {"EOT", 0x04}, {"ENQ", 0x05}, {"ACK", 0x06},
                 {"NAK", 0x15}, {"ETB", 0x17}, {"SUB", 0x1A}, {"ESC", 0x1B}};
    for (const auto &n : names)
        if (name == QByteArrayView(n.name))
            return n.code;
    // 0 means "not a name". NUL is never written by name, so the caller can test the result as a
    // boolean.
    return 0;
}

// Bytes no serial log line holds: the log writes control characters by name, save CR and LF (and
// a tab in a message text).
bool hasControlBytes(QByteArrayView line)
{
    for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        // The lines arrive already split at LF. A tab or CR inside a line is allowed.
        if (u < 0x20 && u != '\t' && u != '\r')
            return true;
    }
    return false;
}

} // namespace

int SerialLogReader::timeOf(QByteArrayView text)
{
    // The line must start with "hh:mm:ss". For example, "12:34:56" gives 12*3600 + 34*60 + 56 =
    // 45296.
    if (text.size() < 8 || text[2] != ':' || text[5] != ':')
        return -1;
    for (const int at : {0, 1, 3, 4, 6, 7})
        if (!isDigit(text[at]))
            return -1;
    const auto two = [&text](int at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    const int h = two(0);
    const int m = two(3);
    const int s = two(6);
    if (h > 23 || m > 59 || s > 59)
        return -1;
    return h * 3600 + m * 60 + s;
}

QString SerialLogReader::frameOf(QByteArrayView visible)
{
    QString out(visible.size(), Qt::Uninitialized);
    QChar *to = out.data();
    const qsizetype n = visible.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = visible[i];
        if (c == '[') {
            // A name is written as five characters: the brackets and the three letters, as in
            // "[ETX]".
            if (i + 4 < n && visible[i + 4] == ']') {
                if (const char16_t code = namedControl(visible.sliced(i + 1, 3))) {
                    *to++ = QChar(code);
                    i += 4;
                    continue;
                }
            }
            // The second form is two hex digits in brackets, such as "[1F]", which gives 31.
            if (i + 3 < n && visible[i + 3] == ']') {
                const int hi = upperHexDigit(visible[i + 1]);
                const int lo = upperHexDigit(visible[i + 2]);
                // Only codes below 32 are written this way; "[41]" is text.
                if (hi >= 0 && lo >= 0 && hi * 16 + lo < 32) {
                    *to++ = QChar(char16_t(hi * 16 + lo));
                    i += 3;
                    continue;
                }
            }
        }
        *to++ = QChar(char16_t(static_cast<unsigned char>(c)));
    }
    // Each name or code shrinks to one character, so the output is never longer than the input and
    // only needs cutting to what was written.
    out.truncate(to - out.constData());
    return out;
}

QString SerialLogReader::quote(QByteArrayView line)
{
    QString out;
    for (const char c : line) {
        // The limit is checked before each character, so a quote holds at most QuoteLength
        // characters and then "...". An escaped byte takes four characters.
        if (out.size() >= QuoteLength) {
            out += QStringLiteral("...");
            break;
        }
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F)
            out += QChar(char16_t(u));
        else
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return out;
}

void SerialLogReader::feed(QByteArrayView bytes)
{
    qsizetype pos = 0;
    const qsizetype size = bytes.size();
    while (pos < size) {
        const char *start = bytes.data() + pos;
        const void *lf = std::memchr(start, '\n', static_cast<size_t>(size - pos));
        const qsizetype end = lf ? static_cast<const char *>(lf) - bytes.data() : size;
        const QByteArrayView piece = bytes.sliced(pos, end - pos);
        // Without an LF, pos becomes size + 1 and the loop ends.
        pos = end + 1;
        // After an over-long line, the pieces are dropped until an LF ends it.
        if (m_skipping) {
            m_skipping = !lf;
            continue;
        }
        // Only the first QuoteLength bytes are kept for the report. The line number is raised here
        // because takeLine never sees this line.
        if (m_partial.size() + piece.size() > MaxLine) {
            ++m_lineNumber;
            m_partial.append(piece.first(qMin(piece.size(), QuoteLength)));
            unreadable(m_partial, QStringLiteral("a line longer than %1 characters, skipped").arg(MaxLine));
            m_partial.clear();
            m_skipping = !lf;
            continue;
        }
        // A piece without an LF waits in m_partial for the next feed or for finish.
        if (!lf) {
            m_partial.append(piece);
            break;
        }
        // A line that lies whole in this chunk is passed on without being copied.
        if (m_partial.isEmpty()) {
            takeLine(piece);
        } else {
            m_partial.append(piece);
            takeLine(m_partial);
            m_partial.clear();
        }
    }
}

void SerialLogReader::finish()
{
    // A last line without an LF still counts. A line still being skipped was already reported.
    if (!m_partial.isEmpty() && !m_skipping)
        takeLine(m_partial);
    m_partial.clear();
    m_skipping = false;
    closeOpen();
}

std::optional<LogRecord> SerialLogReader::next()
{
    if (m_ready.empty())
        return std::nullopt;
    LogRecord r = std::move(m_ready.front());
    m_ready.pop_front();
    return r;
}

void SerialLogReader::takeLine(QByteArrayView line)
{
    ++m_lineNumber;
    // Drops the CR of a CRLF line end. Any other CR stays in the line.
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        // A message's own line break leaves an empty line behind it, which ends the message.
        if (m_open && m_open->kind == LogRecord::Kind::Note)
            closeOpen();
        return;
    }
    if (hasControlBytes(line)) {
        unreadable(line, QStringLiteral("binary data"));
        return;
    }
    const int time = timeOf(line);
    // A time stamp followed by a space starts a new entry. It closes the one before, which can no
    // longer grow.
    if (time >= 0 && line.size() > 8 && line[8] == ' ') {
        closeOpen();
        QByteArrayView rest = line.sliced(9);
        LogRecord r;
        r.time = time;
        r.line = m_lineNumber;
        r.raw = line.toByteArray();
        r.demo = rest.startsWith(SerialLog::DemoMark);
        if (r.demo)
            rest = rest.sliced(SerialLog::DemoMark.size());
        // A frame follows "W : " or "R : ", after the demo mark if there is one. Any other text is
        // a note.
        if (rest.startsWith("W : ") || rest.startsWith("R : ")) {
            r.kind = rest[0] == 'W' ? LogRecord::Kind::Sent : LogRecord::Kind::Received;
            m_openVisible = rest.sliced(4).toByteArray();
            // A frame that ends on this line is whole: out at once, so a live log shows it.
            if (m_openVisible.endsWith("[EOT]") || m_openVisible.endsWith("[ETB]")) {
                m_open = std::move(r);
                closeOpen();
                return;
            }
        } else {
            r.text = QString::fromLatin1(rest);
        }
        m_open = std::move(r);
        return;
    }
    // The rest of an entry that a CR or LF of its text broke over lines.
    if (m_open && m_open->raw.size() + line.size() < MaxRecord) {
        m_open->raw.append('\n').append(line);
        if (m_open->kind == LogRecord::Kind::Note)
            m_open->text += u'\n' + QString::fromLatin1(line);
        else
            m_openVisible.append('\n').append(line);
        return;
    }
    unreadable(line, m_open ? QStringLiteral("an entry longer than %1 characters, cut").arg(MaxRecord)
                            : QStringLiteral("no time stamp"));
}

void SerialLogReader::closeOpen()
{
    if (!m_open)
        return;
    // A frame is decoded once it is whole, so the LFs that joined its lines become part of its
    // text.
    if (m_open->kind != LogRecord::Kind::Note)
        m_open->text = frameOf(m_openVisible);
    m_openVisible.clear();
    m_ready.push_back(std::move(*m_open));
    m_open.reset();
}

void SerialLogReader::unreadable(QByteArrayView line, const QString &why)
{
    closeOpen(); // what came before stays in order in front of it
    LogRecord r;
    r.kind = LogRecord::Kind::Unreadable;
    r.line = m_lineNumber;
    r.text = why + QStringLiteral(": \"") + quote(line) + u'"';
    r.raw = line.first(qMin(line.size(), QuoteLength)).toByteArray();
    m_ready.push_back(std::move(r));
}
