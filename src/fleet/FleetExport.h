#pragma once

#include "fleet/FleetListEntry.h"

#include <QByteArray>
#include <QList>

// The fleet list as CSV (UTF-8, CR LF, a header first), for tq5000ctl and the Fleet window alike.
namespace FleetExport {

QByteArray csv(const QList<FleetListEntry> &entries);

} // namespace FleetExport
