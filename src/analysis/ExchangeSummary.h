#pragma once

#include "analysis/LogExchange.h"

#include <QHash>
#include <QList>
#include <QString>

// Totals of a decoded log per operation and per command: exchanges, repeats, failures and the
// slowest answer. Memory grows with the number of different operations and commands, never with
// the length of the log (commands beyond CommandLimit count under "other").
class ExchangeSummary
{
public:
    static constexpr int CommandLimit = 500;

    struct Line
    {
        QString name; // "read", "A1,R"
        int runs = 0; // operations: how often it ran
        qint64 exchanges = 0;
        qint64 repeats = 0;
        qint64 failures = 0;  // exchanges without an accepted answer in the end
        qint64 problems = 0;  // exchanges with anything that went wrong
        int slowest = -1;     // seconds, -1 when no answer time is known
        QString slowestCode;  // operations: the command of the slowest answer
        int slowestTime = -1; // when it was sent (seconds since midnight)
    };

    void add(const LogExchange &ex);

    // In the order they first appear in the log.
    QList<Line> operations() const;
    QList<Line> commands() const;
    qint64 exchanges() const { return m_exchanges; }
    qint64 unreadable() const { return m_unreadable; }

private:
    static void count(Line &line, const LogExchange &ex);
    Line &lineOf(QHash<QString, int> &index, QList<Line> &lines, const QString &name);

    QHash<QString, int> m_opIndex;
    QList<Line> m_ops;
    QHash<QString, int> m_cmdIndex;
    QList<Line> m_cmds;
    // The run counted last: a run is counted when its first exchange comes.
    QString m_lastSource;
    QString m_lastOperation;
    int m_lastRun = -1;
    qint64 m_exchanges = 0;
    qint64 m_unreadable = 0;
};
