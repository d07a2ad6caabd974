#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One entry of the serial log as written: a frame sent ("W : "), a frame received ("R : "), any
// other time-stamped text, or a line that is no part of a serial log. Lines of a demo carry a mark
// after their time stamp (logs written before the mark existed have none and read the same). A frame whose CRs or LFs
// broke it over several lines of the file is one record.
struct LogRecord
{
    enum class Kind { Sent, Received, Note, Unreadable };

    Kind kind = Kind::Note;
    int time = -1;     // seconds since midnight of the line's "hh:nn:ss"; -1 without one
    QString text;      // frames: the characters on the wire; notes: the text; unreadable: why
    QByteArray raw;    // the lines of the file as they stand (joined by "\n"), cut when very long
    qint64 line = 0;   // number of the record's first line in its file (1-based)
    bool demo = false; // the line carried the demo mark: the demo's simulated instrument, no detector
};
