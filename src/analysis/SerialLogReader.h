#pragma once

#include "analysis/LogRecord.h"

#include <QByteArray>
#include <QByteArrayView>

#include <deque>
#include <optional>

// Cuts the text of a serial log into records. Pure and streaming: bytes go in as they are read, in
// pieces of any size. A frame comes out once its line reaches its end (EOT or ETB); other records
// once the line after them has begun (or finish() was called), since the CRs and LFs inside a
// received frame, and a message's own line breaks, continue it on lines without a time stamp.
//
// Nothing stops it: a line that is no part of a serial log (no time stamp and nothing to continue,
// control bytes of a binary file) is an Unreadable record saying why, and reading goes on with the
// next line. A line longer than MaxLine is reported once and skipped to its end, and a record is
// never held beyond MaxRecord, so memory stays bounded whatever the input.
class SerialLogReader
{
public:
    static constexpr qsizetype MaxLine = qsizetype{64} * 1024;
    static constexpr qsizetype MaxRecord = qsizetype{256} * 1024;
    // What of a line an unreadable record quotes.
    static constexpr qsizetype QuoteLength = 60;

    void feed(QByteArrayView bytes);
    // The input ended: what is still open comes out (a last line without its line end too).
    void finish();
    std::optional<LogRecord> next();

    qint64 lines() const { return m_lineNumber; }

    // "hh:nn:ss" as seconds since midnight; -1 when `text` does not start with one.
    static int timeOf(QByteArrayView text);
    // The wire characters of a frame in the log's visible form ("[STX]0001…[ETX]FB[EOT]").
    static QString frameOf(QByteArrayView visible);
    // A line quoted for a message: printable characters, others as "\xNN", cut to QuoteLength.
    static QString quote(QByteArrayView line);

private:
    void takeLine(QByteArrayView line);
    void closeOpen();
    void unreadable(QByteArrayView line, const QString &why);

    QByteArray m_partial;    // a line whose end has not arrived
    bool m_skipping = false; // inside a line that grew beyond MaxLine
    qint64 m_lineNumber = 0;
    std::optional<LogRecord> m_open; // the record its continuation lines may still extend
    QByteArray m_openVisible;        // the open frame's visible text, turned into characters when closed
    std::deque<LogRecord> m_ready;
};
