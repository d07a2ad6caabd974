#pragma once

#include "analysis/CommandCatalogue.h"
#include "analysis/LogExchange.h"
#include "analysis/LogRecord.h"

#include <QHash>
#include <QString>

#include <deque>
#include <optional>

// Reads the records of a serial log back into exchanges: which command went out, how often, what
// came back, what the instrument took, what went wrong, and which operation it was part of. Pure
// and streaming: records go in one by one, exchanges come out in order once nothing later can
// change them; at most two exchanges are open at a time, so memory stays flat however long the
// log is.
//
// The log has no operation markers of its own for every operation, so the operation is inferred
// from the commands: the read list's commands are a "read", the settings writes up to "DW,W" an
// "Update", flash blocks a "flash dump", and so on; a command that also serves its neighbours (the
// alarm function read in the connect sequence, live readings during a calibration) joins the
// operation it stands in. Nor does the log say when an answer did not come: a command sent again
// with no answer logged in between was not answered, by a time-out or by a broken answer (a lone
// CR), which the log does not show either.
class ExchangeDecoder
{
public:
    // Where the following records come from (a file name, "-" for standard input). The exchanges
    // still open are finished first: a log file is one run of the program.
    void setSource(const QString &source);
    void add(const LogRecord &record);
    // The input ended: the open exchanges are finished as they stand.
    void finish();
    std::optional<LogExchange> next();

    // The exchanges not finished yet, as they stand (a viewer following a live log shows them).
    QList<LogExchange> openExchanges() const;

    // Exchanges that may stay open while later ones are read (the answer of a command sent ahead of
    // it, the command a repeat belongs to, the connect probe an alarm switch starts with).
    static constexpr int Window = 2;
    // Beyond these an exchange's log text and problem list are cut.
    static constexpr qsizetype RawLimit = qsizetype{64} * 1024;
    static constexpr int ProblemLimit = 100;

private:
    struct Open
    {
        LogExchange ex;
        qint64 id = 0;
        QString frame;         // the command frame as sent
        int sendTime = -1;     // of the latest sending
        bool answered = false; // something came back to the latest sending
        bool judged = false;   // a problem was recorded for the latest sending
        bool done = false;     // an accepted final answer
        bool partAnswered = true;
        bool doubtful = false; // answered with an echo that differs: the program may have refused it
    };
    struct ParsedFrame
    {
        QString noise;
        QString frame;
        bool complete = false;
        bool checksumOk = false;
        QString checksum;  // the right digits
        QString text;      // from the code to the ETX
        QString code;      // "A1,R"
        QChar status;      // the first character after "A1,R,"
        bool final = true; // EOT (ETB: more frames follow)
        QStringList fields;
    };

    static ParsedFrame parse(const QString &chars, bool answer);
    void onSent(const LogRecord &r);
    void onCommand(const LogRecord &r, const ParsedFrame &f);
    void onReceived(const LogRecord &r);
    void onNote(const LogRecord &r);
    bool onLineNote(const QString &text);
    void judgeAnswer(Open &o, const LogRecord &r, const ParsedFrame &f);
    void closeAttempt(Open &o, int time);
    void assignOperation(Open &o);
    void emitFront();
    void finishOpen(Open &o);
    Open *newest();
    Open *byId(qint64 id);
    void problem(Open &o, LogExchange::Problem::Kind kind, const QString &text);
    static void appendRaw(LogExchange &ex, const QByteArray &raw);

    QString m_source;
    std::deque<Open> m_open;
    std::deque<LogExchange> m_ready;
    qint64 m_nextId = 1;
    qint64 m_lastReceived = 0; // the exchange of the last answer frame, which notes after it judge
    CommandCatalogue::Units m_units;
    QString m_op;
    bool m_opEnded = false;
    QHash<QString, int> m_runs;
};
