#pragma once

// The simulator's statistics file (tq5000-sim --stats FILE) and the program's share of an
// exchange series computed from it, shared by the benchmarks.

#include <QFile>
#include <QList>
#include <QString>

struct StatsRow
{
    QString command;
    qint64 commandNs = 0;     // the command had fully arrived at the simulator
    qint64 answerDoneNs = -1; // the answer's last byte was handed to the line (-1: no answer)
    qint64 answerBytes = 0;
};

// Lines "seq,"command",command_ns,answer_done_ns,answer_bytes"; the quoted command may hold commas.
inline QList<StatsRow> ReadSimStats(const QString &path)
{
    QList<StatsRow> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith("seq"))
            continue;
        const qsizetype open = line.indexOf('"');
        const qsizetype close = line.lastIndexOf('"');
        const QList<QByteArray> tail = line.mid(close + 2).split(',');
        if (open < 0 || close <= open || tail.size() != 3)
            continue;
        rows.append({QString::fromLatin1(line.mid(open + 1, close - open - 1)), tail.at(0).toLongLong(),
                     tail.at(1).toLongLong(), tail.at(2).toLongLong()});
    }
    return rows;
}

// H: the program's reaction summed over the rows, from each answer's last byte handed to the line
// to the next command having fully arrived. The simulator's own time does not count.
inline double HostReactionNs(const QList<StatsRow> &rows)
{
    double ns = 0;
    for (qsizetype i = 0; i + 1 < rows.size(); ++i)
        if (rows.at(i).answerDoneNs >= 0)
            ns += double(rows.at(i + 1).commandNs - rows.at(i).answerDoneNs);
    return ns;
}

inline qint64 AnswerBytes(const QList<StatsRow> &rows)
{
    qint64 n = 0;
    for (const StatsRow &r : rows)
        n += r.answerBytes;
    return n;
}
