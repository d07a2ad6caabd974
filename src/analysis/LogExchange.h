#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// One exchange read back from the serial log: a command, every time it went out, what came back
// and what went wrong on the way. A line of the log that could not be read comes as an entry of
// its own (kind Unreadable, with `problems` holding why).
struct LogExchange
{
    enum class Kind { Exchange, Unreadable };

    // How the exchange ended.
    enum class Answer {
        None, // nothing accepted came back
        Data, // the values asked for
        Echo, // a write echoed as sent
        Acknowledged,
        Refused, // NAK
        Busy,    // SUB: the instrument is not done yet
        Block,   // a raw flash block
    };

    struct Field
    {
        QString name;
        QString value;
        QString unit;
    };

    struct Problem
    {
        enum class Kind {
            NoAnswer,   // nothing came back before the command went out again or the log ended
            Checksum,   // the answer's checksum digits were wrong
            Broken,     // an answer cut short, too long or without its frame
            Refused,    // the instrument answered NAK
            Format,     // the answer's fields did not fit the command
            Response,   // an echo or acknowledgement that does not match
            Unexpected, // the answer of another command
            Noise,      // bytes on the line in front of the answer
            LineEvent,  // a line error reported by the port
            NotSent,    // the frame could not leave
            Canceled,   // the user stopped the operation
        };
        Kind kind = Kind::NoAnswer;
        int send = 1; // which sending of the command it hit (1 the first)
        QString text;
    };

    Kind kind = Kind::Exchange;
    QString source; // the file (or "-" for standard input)
    qint64 line = 0;
    int time = -1;     // seconds since midnight, -1 unknown
    bool demo = false; // with the demo's simulated instrument, not a detector

    QString command;      // the command text: "A1,W,   10, 19.5,..."
    QString code;         // "A1,W"
    QString meaning;      // "Write warning levels"
    QString operation;    // "read", "Update", "flash dump" ...
    int operationRun = 0; // which run of that operation in the log (1 the first)
    QList<Field> fields;  // of the request

    Answer answer = Answer::None;
    QList<Field> answerFields;
    int answerSeconds = -1; // from the sending that was answered to its (last) answer frame
    int sends = 0;          // times the command went out
    int parts = 0;          // answer frames of a multi-frame answer
    QList<Problem> problems;
    bool failed = false; // no accepted answer in the end
    QByteArray raw;      // the log's lines of this exchange, cut when very long

    int repeats() const { return qMax(0, sends - 1); }
    bool hasProblems() const { return failed || !problems.isEmpty(); }
};
