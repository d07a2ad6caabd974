/*
 * Table model over the rows of a snapshot compare. setRows and setOnlyChanges both rebuild m_shown
 * inside a model reset. m_shown is the list of indexes into m_rows that the view sees, and every
 * row lookup goes through it, so once only changes are shown, view row numbers differ from
 * positions in m_rows. Changed rows get a highlight background, a bold font and true for
 * ChangedRole.
 */
#include "ui/dialogs/FleetCompareModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include <algorithm>

namespace {

const QColor ChangedColor(255, 236, 150);

} // namespace

FleetCompareModel::FleetCompareModel(QObject *parent) : QAbstractTableModel(parent) { }

void FleetCompareModel::setRows(QList<FleetSnapshotDiff::Row> rows, const QString &headerA,
                                const QString &headerB)
{
    // A full reset, because the rows and the filtered index list change together.
    beginResetModel();
    m_rows = std::move(rows);
    m_headerA = headerA;
    m_headerB = headerB;
    pickShown();
    endResetModel();
    // Only ValueA and ValueB take their headers from model fields; the Setting and Channel headers
    // are fixed text.
    emit headerDataChanged(Qt::Horizontal, ValueA, ValueB);
}

void FleetCompareModel::setOnlyChanges(bool only)
{
    // An unchanged setting returns early, so views are not reset for nothing.
    if (only == m_onlyChanges)
        return;
    beginResetModel();
    m_onlyChanges = only;
    pickShown();
    endResetModel();
}

void FleetCompareModel::pickShown()
{
    // Example: five rows with rows 1 and 3 changed give m_shown {1, 3} when only changes are
    // shown, and {0, 1, 2, 3, 4} otherwise.
    m_shown.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        if (!m_onlyChanges || m_rows.at(i).changed())
            m_shown.append(i);
}

// Counts over all rows, not only the shown ones, so the number is the same whichever filter is on.
int FleetCompareModel::changed() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(),
                             [](const FleetSnapshotDiff::Row &r) { return r.changed(); }));
}

const FleetSnapshotDiff::Row &FleetCompareModel::rowAt(int row) const
{
    // row is a view row, mapped through m_shown to a position in m_rows.
    return m_rows.at(m_shown.at(row));
}

int FleetCompareModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int FleetCompareModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant FleetCompareModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const FleetSnapshotDiff::Row &r = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        // Rows with a non-zero channel show their setting name; rows with channel 0 show their
        // key.
        case Setting: return r.channel != 0 ? r.setting : r.key; // a channel's row is named in Channel
        case Channel: return r.channelName;
        case ValueA: return FleetSnapshotDiff::Row::shown(r.a);
        case ValueB: return FleetSnapshotDiff::Row::shown(r.b);
        default: return {};
        }
    case ChangedRole: return r.changed();
    // An empty QVariant leaves unchanged rows in the view's default colours.
    case Qt::BackgroundRole: return r.changed() ? QVariant(QBrush(ChangedColor)) : QVariant();
    case Qt::FontRole: {
        if (!r.changed())
            return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    default: return {};
    }
}

QVariant FleetCompareModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Setting: return QStringLiteral("Setting");
    case Channel: return QStringLiteral("Channel");
    case ValueA: return m_headerA;
    case ValueB: return m_headerB;
    default: return {};
    }
}
