#pragma once

#include "fleet/FleetEvent.h"

#include <QList>
#include <QString>

#include <optional>

// Two settings snapshots of one instrument (the settings its full reads found) compared setting by
// setting. The one rule behind the Fleet window's compare and "tq5000ctl fleet diff": arrays are
// compared by element (numbered from 1), numbers as the snapshot wrote them, and a setting one
// snapshot lacks differs from any value the other holds.
namespace FleetSnapshotDiff {

struct Row
{
    QString key;              // "StationID", "GasName[2]"
    QString setting;          // "GasName"
    int channel = 0;          // 1-5 for a setting with one value per gas channel, else 0
    QString channelName;      // "CH2 CO ppm"; "CH2 O2 % -> CO ppm" when the snapshots differ in it
    std::optional<QString> a; // nullopt: not in that snapshot
    std::optional<QString> b;

    bool changed() const { return a != b; }
    // A value as shown: "(not recorded)" for a setting the snapshot lacks, "(none)" for a value
    // the instrument did not have (a date or level not used).
    static QString shown(const std::optional<QString> &value);
};

// The full reads of `history` that hold a snapshot, oldest first; where a user picks one they are
// numbered from 1, the oldest.
QList<FleetEvent> snapshots(const QList<FleetEvent> &history);

// Every setting of either snapshot: the settings model's own ones in its order (an array's
// elements by number), then any other (a snapshot imported from an older settings record) by name.
QList<Row> compare(const FleetEvent &a, const FleetEvent &b);

// The rows that differ.
QList<Row> changes(const QList<Row> &rows);

// How a snapshot is named to a user: "2026-03-02 14:05:11, A. Tech, BENCH-1" (local time).
QString describe(const FleetEvent &snapshot);

} // namespace FleetSnapshotDiff
