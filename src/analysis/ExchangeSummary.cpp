/*
 * Totals decoded exchanges per operation and per command. `add` counts an unreadable entry and
 * nothing else. Any other exchange gets a line for its operation and a line for its code through
 * `lineOf`, and `count` adds it to both. A run of an operation is counted once, when its first
 * exchange arrives.
 */
#include "analysis/ExchangeSummary.h"

void ExchangeSummary::count(Line &line, const LogExchange &ex)
{
    ++line.exchanges;
    line.repeats += ex.repeats();
    if (ex.failed)
        ++line.failures;
    if (ex.hasProblems())
        ++line.problems;
    // Strictly greater, so among equal answer times the earliest keeps the slot. Starting from -1,
    // any known time (0 s or more) replaces it, and an exchange with -1 never does.
    if (ex.answerSeconds > line.slowest) {
        line.slowest = ex.answerSeconds;
        line.slowestCode = ex.code;
        line.slowestTime = ex.time;
    }
}

ExchangeSummary::Line &ExchangeSummary::lineOf(QHash<QString, int> &index, QList<Line> &lines,
                                               const QString &name)
{
    auto it = index.constFind(name);
    if (it == index.constEnd()) {
        // Once CommandLimit lines exist, each new name goes to "other", which is itself created
        // once. For example, with 500 lines a 501st name creates "other" and later new names share
        // it.
        const QString key = lines.size() >= CommandLimit ? QStringLiteral("other") : name;
        it = index.constFind(key);
        if (it == index.constEnd()) {
            it = index.insert(key, int(lines.size()));
            Line line;
            line.name = key;
            lines.append(line);
        }
    }
    return lines[*it];
}

void ExchangeSummary::add(const LogExchange &ex)
{
    if (ex.kind == LogExchange::Kind::Unreadable) {
        ++m_unreadable;
        return;
    }
    ++m_exchanges;
    Line &op = lineOf(m_opIndex, m_ops, ex.operation);
    // A change of source or operation also starts a new run, so run 1 in a second file is counted
    // again.
    if (ex.operationRun != m_lastRun || ex.operation != m_lastOperation || ex.source != m_lastSource) {
        ++op.runs;
        m_lastRun = ex.operationRun;
        m_lastOperation = ex.operation;
        m_lastSource = ex.source;
    }
    count(op, ex);
    count(lineOf(m_cmdIndex, m_cmds, ex.code), ex);
}

QList<ExchangeSummary::Line> ExchangeSummary::operations() const
{
    return m_ops;
}

QList<ExchangeSummary::Line> ExchangeSummary::commands() const
{
    return m_cmds;
}
