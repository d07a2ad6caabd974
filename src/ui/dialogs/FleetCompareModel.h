#pragma once

#include "fleet/FleetSnapshotDiff.h"

#include <QAbstractTableModel>

// Two settings snapshots side by side, one row per setting (a per-channel setting once per
// channel, named with its gas and unit). Changed rows are highlighted; "only changes" hides the
// rest without reading anything again.
class FleetCompareModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Setting, Channel, ValueA, ValueB, Columns };
    static constexpr int ChangedRole = Qt::UserRole + 1;

    explicit FleetCompareModel(QObject *parent = nullptr);

    // The rows of a compare and what the value columns are headed with (the snapshots' names).
    void setRows(QList<FleetSnapshotDiff::Row> rows, const QString &headerA, const QString &headerB);
    void setOnlyChanges(bool only);
    bool onlyChanges() const { return m_onlyChanges; }
    int settings() const { return int(m_rows.size()); }
    int changed() const;
    const FleetSnapshotDiff::Row &rowAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void pickShown();

    QList<FleetSnapshotDiff::Row> m_rows;
    QList<int> m_shown; // indexes into m_rows
    QString m_headerA;
    QString m_headerB;
    bool m_onlyChanges = false;
};
