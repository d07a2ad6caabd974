#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Cuts the text received from the instrument into answers. Pure: no I/O, no timers, no state but
// the bytes not yet cut, so it can be fed any input in tests and fuzzing.
//
// An answer ends at the first ETB (more frames follow, acknowledge it) or EOT (last frame). What
// arrived in front of the answer's last STX is line noise: it stays in `received` (the serial log
// shows it) but not in `frame`, and neither are NUL bytes (see Frame::withoutNul). A CR with no
// STX before it is a broken answer; a CR behind an STX only separates the fields of an answer
// still arriving. A run-away answer (no end within `limit` characters) is cut off as an overflow.
// After a broken answer or an overflow the reader is empty, since nothing of what it held can be
// trusted.
//
// Texts are Latin-1: one character per wire byte.
class FrameReader
{
public:
    // Larger than any answer of the instrument (the longest are a few hundred characters).
    static constexpr qsizetype DefaultLimit = qsizetype{64} * 1024;

    enum class Kind {
        Answer,   // a complete frame: `received` up to and with its ETB/EOT, `frame` from its STX
        Broken,   // a lone CR outside any frame: the answer must be asked for again
        Overflow, // `limit` characters without an end: dropped
    };

    struct Item
    {
        Kind kind = Kind::Answer;
        QString received; // everything taken from the reader for this item, noise included
        QString frame;    // the answer from its STX (Answer only)
    };

    explicit FrameReader(qsizetype limit = DefaultLimit);

    // Appends received text. Nothing is cut here: call next() until it returns nothing.
    void feed(const QString &text);
    // The same for wire bytes, appended without a string in between.
    void feed(QLatin1String bytes);
    // The next complete item, or nothing while the answer is still arriving.
    std::optional<Item> next();
    // Forgets what is waiting (a new command was sent, the exchange was cancelled).
    void clear() { m_buffer.clear(); }

    // What is waiting when it is exactly one whole answer, from its STX to its EOT or ETB, so that
    // next() will return it as it stands; otherwise an empty string. Cuts nothing.
    QString wholeAnswer() const;

    qsizetype pending() const { return m_buffer.size(); }
    qsizetype limit() const { return m_limit; }

private:
    QString m_buffer;
    qsizetype m_limit;
};
