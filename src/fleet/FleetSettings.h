#pragma once

#include "fleet/FleetLocation.h"

#include <QString>

// The per-user settings of the fleet record, shared by the window and tq5000ctl: the technician's
// name (asked once; never the login name), the bench's name (default: the computer's name) and the
// database (a service shop's PostgreSQL server; default: the per-user SQLite file). Kept in
// fleet.ini in the per-user configuration folder (TQ5000AlarmOnOff/).
namespace FleetSettings {

QString technician();
void setTechnician(const QString &name);
QString bench();
void setBench(const QString &name);
// Where the record lives ("database": an SQLite file or a postgresql:// URL); the default file when
// the entry is empty or not a place (`why` then says why, never repeating a password).
FleetLocation location(QString *why = nullptr);

} // namespace FleetSettings
