/*
 * Table model over a list of fleet entries that makes each cell only when asked. setEntries
 * replaces the list together with the time and the window used to judge due dates. The Due column
 * and the row background both come from FleetListEntry::due with those two values: red for
 * overdue, amber for due soon. Display text and SortRole differ only in the three time columns,
 * which sort by milliseconds.
 */
#include "ui/dialogs/FleetListModel.h"

#include <QBrush>
#include <QColor>

#include <limits>

namespace {

const QColor OverdueColor(255, 205, 205);
const QColor DueSoonColor(255, 225, 160);

QString day(const QDateTime &t)
{
    // Shown as a date only, in local time; an unknown time is an empty cell.
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

qint64 msecs(const QDateTime &t)
{
    // An unknown time takes the smallest qint64, so it sorts before every known time in ascending
    // order.
    return t.isValid() ? t.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace

FleetListModel::FleetListModel(QObject *parent) : QAbstractTableModel(parent) { }

void FleetListModel::setEntries(QList<FleetListEntry> entries, const QDateTime &now, int withinDays)
{
    // A reset, because now and withinDays change the colour and Due text of every row.
    beginResetModel();
    m_entries = std::move(entries);
    m_now = now;
    m_withinDays = withinDays;
    endResetModel();
}

int FleetListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int FleetListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant FleetListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const FleetListEntry &e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return text(e, index.column());
    case SortRole: return sortValue(e, index.column());
    case Qt::BackgroundRole: {
        // Due state is judged at m_now as set by setEntries, not at the current clock, so colours
        // change only when entries are set again.
        const FleetListEntry::Due due = e.due(m_now, m_withinDays);
        if (due == FleetListEntry::Due::Overdue)
            return QBrush(OverdueColor);
        if (due == FleetListEntry::Due::DueSoon)
            return QBrush(DueSoonColor);
        return {};
    }
    default: return {};
    }
}

QVariant FleetListModel::text(const FleetListEntry &e, int column) const
{
    switch (column) {
    case Serial: return e.serial;
    case Model: return e.model;
    case Station: return e.station;
    case User: return e.user;
    case LastSeen:
        // Last seen is the only column shown with the time of day.
        return e.lastSeen.isValid() ? e.lastSeen.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                    : QString();
    case LastCalibration: return day(e.lastCalibration);
    case NextDue: return day(e.nextDue);
    case Due: return FleetListEntry::dueText(e.due(m_now, m_withinDays));
    case AlarmFunction: return e.alarmFunction;
    default: return {};
    }
}

QVariant FleetListModel::sortValue(const FleetListEntry &e, int column) const
{
    switch (column) {
    case LastSeen: return msecs(e.lastSeen);
    case LastCalibration: return msecs(e.lastCalibration);
    case NextDue: return msecs(e.nextDue);
    // Every other column, Due included, sorts by its display text.
    default: return text(e, column);
    }
}

QVariant FleetListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles get no value from this model.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The names follow the order of the Column enum.
    static const char *const names[Columns] = {"Serial",   "Model",     "Station",
                                               "User",     "Last seen", "Last calibration",
                                               "Next due", "Due",       "Alarm function"};
    return section >= 0 && section < Columns ? QString::fromLatin1(names[section]) : QVariant();
}
