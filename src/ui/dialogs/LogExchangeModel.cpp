/*
 * Table model over log exchanges held in two parts: finished exchanges, capped at RowLimit with
 * the oldest dropped first, followed by open ones, which setOpen replaces each time. Row numbers
 * run through m_finished and then m_open, and exchange() maps a row to whichever list holds it.
 * Unreadable lines show their line number and a question mark; they and failed exchanges are drawn
 * in red.
 */
#include "ui/dialogs/LogExchangeModel.h"

#include "analysis/LogExchangeText.h"

#include <QBrush>
#include <QColor>

int LogExchangeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_finished.size() + m_open.size());
}

int LogExchangeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

const LogExchange &LogExchangeModel::exchange(int row) const
{
    // Example: with 3 finished and 2 open exchanges, row 4 is m_open.at(1).
    return row < m_finished.size() ? m_finished.at(row) : m_open.at(row - m_finished.size());
}

QVariant LogExchangeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const LogExchange &ex = exchange(index.row());
    const bool bad = ex.kind == LogExchange::Kind::Unreadable;
    // The red colour applies to every column of the row.
    if (role == Qt::ForegroundRole && (ex.failed || bad))
        return QBrush(QColor(Qt::red));
    // UserRole gives the command code whatever the column.
    if (role == Qt::UserRole)
        return ex.code;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Time: return bad ? QStringLiteral("line %1").arg(ex.line) : LogExchangeText::when(ex);
    case Operation: return bad ? QString() : LogExchangeText::operation(ex);
    case Command: return bad ? QStringLiteral("?") : ex.code;
    case Meaning: return bad ? QStringLiteral("Unreadable line") : ex.meaning;
    case Answer:
        if (bad)
            return QString();
        // An open exchange with no answer yet reads waiting; a finished one without an answer goes
        // through LogExchangeText::answer like the rest.
        return index.row() >= m_finished.size() && ex.answer == LogExchange::Answer::None
                   ? QStringLiteral("waiting")
                   : LogExchangeText::answer(ex.answer) +
                         (ex.failed ? QStringLiteral(" - FAILED") : QString());
    // A negative answer time shows as an empty cell.
    case Seconds: return ex.answerSeconds < 0 ? QVariant() : QVariant(ex.answerSeconds);
    case Sends: return bad ? QVariant() : QVariant(ex.sends);
    // The problems text is filled in for unreadable lines too.
    case Problems: return LogExchangeText::problemsLine(ex);
    default: break;
    }
    return {};
}

QVariant LogExchangeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const names[Columns] = {"Time",   "Operation",       "Command", "Meaning",
                                               "Answer", "Answer time (s)", "Sent",    "What went wrong"};
    return section >= 0 && section < Columns ? QString::fromLatin1(names[section]) : QVariant();
}

void LogExchangeModel::append(const QList<LogExchange> &finished)
{
    if (finished.isEmpty())
        return;
    // Rows are inserted and removed, not reset, so that the selected exchange stays selected.
    const int at = int(m_finished.size());
    // New finished rows go at the end of m_finished, just above the open rows, so the open rows
    // move down but are kept.
    beginInsertRows({}, at, at + int(finished.size()) - 1);
    m_finished.append(finished);
    endInsertRows();
    // Once the finished rows pass RowLimit, the surplus is removed from the front, so the newest
    // exchanges are the ones kept.
    if (m_finished.size() > RowLimit) {
        const int drop = int(m_finished.size()) - RowLimit;
        beginRemoveRows({}, 0, drop - 1);
        m_finished.remove(0, drop);
        endRemoveRows();
    }
}

void LogExchangeModel::setOpen(const QList<LogExchange> &open)
{
    // Open rows always sit right after the finished ones, so both the removal and the insert start
    // at m_finished.size().
    const int at = int(m_finished.size());
    // Removal and insertion are separate steps because the old and new open lists may differ in
    // length; either step is skipped when its list is empty.
    if (!m_open.isEmpty()) {
        beginRemoveRows({}, at, at + int(m_open.size()) - 1);
        m_open.clear();
        endRemoveRows();
    }
    if (!open.isEmpty()) {
        beginInsertRows({}, at, at + int(open.size()) - 1);
        m_open = open;
        endInsertRows();
    }
}

void LogExchangeModel::clear()
{
    beginResetModel();
    m_finished.clear();
    m_open.clear();
    endResetModel();
}
