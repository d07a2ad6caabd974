#pragma once

#include <QSqlDatabase>
#include <QString>

// The fleet record's tables, one list of steps for both engines. Step N brings a database from
// version N-1 to N; each runs in one transaction together with the new version number, so a
// database is always at one whole version. Steps are only ever added, never changed.
class FleetSchema
{
public:
    static constexpr int Current = 4;

    // The version stored in `db`: 0 for a database without the fleet record's tables, -1 (with
    // `error`) when it cannot be read.
    static int version(QSqlDatabase &db, QString *error);

    // Runs the steps from the stored version up to `target` under the engine's writer lock (another
    // program opening the same record at once waits, then finds the work done). A database newer
    // than `target` is left untouched and refused.
    static bool migrate(QSqlDatabase &db, int target, QString *error);

    // Why a database of schema `found` is not used by a program that knows up to `known`.
    static QString newerRefusal(int found, int known);

private:
    static bool runStep(QSqlDatabase &db, int step, QString *error);
};
