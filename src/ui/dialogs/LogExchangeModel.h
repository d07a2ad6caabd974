#pragma once

#include "analysis/LogExchange.h"

#include <QAbstractTableModel>
#include <QList>

// The exchanges of a serial log as table rows for the Serial Log viewer: those finished, then the
// ones still open at the end of a live log (replaced whenever the log grows). Only the newest
// RowLimit finished exchanges are kept, so a viewer left open on a busy line stays small.
class LogExchangeModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Time, Operation, Command, Meaning, Answer, Seconds, Sends, Problems, Columns };
    static constexpr int RowLimit = 50000;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void append(const QList<LogExchange> &finished);
    void setOpen(const QList<LogExchange> &open);
    void clear();
    const LogExchange &exchange(int row) const;

private:
    QList<LogExchange> m_finished;
    QList<LogExchange> m_open;
};
