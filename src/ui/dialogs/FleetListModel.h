#pragma once

#include "fleet/FleetListEntry.h"

#include <QAbstractTableModel>
#include <QDateTime>

// The fleet list as a table model over the entries themselves: a row costs one entry, not nine
// item objects, so the list of a large shop stays small. Cells are made when shown; SortRole gives
// the raw value (times in milliseconds, none known first) so sorting never compares texts of dates.
class FleetListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Serial,
        Model,
        Station,
        User,
        LastSeen,
        LastCalibration,
        NextDue,
        Due,
        AlarmFunction,
        Columns
    };
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit FleetListModel(QObject *parent = nullptr);

    // The entries as read at `now`; `withinDays` makes the amber ones.
    void setEntries(QList<FleetListEntry> entries, const QDateTime &now, int withinDays);
    const QList<FleetListEntry> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant text(const FleetListEntry &e, int column) const;
    QVariant sortValue(const FleetListEntry &e, int column) const;

    QList<FleetListEntry> m_entries;
    QDateTime m_now;
    int m_withinDays = 0;
};
