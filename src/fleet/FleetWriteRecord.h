#pragma once

#include "fleet/FleetEvent.h"

#include <QStringList>

class clsInstrument;

// A settings write as the fleet record keeps it, shared by the window and the command line: each
// setting the instrument confirmed with its value before and after; the ones it did not confirm are
// only named, so the record never states a change that may not have happened.
namespace FleetWriteRecord {

// The settings (settings JSON keys) whose values differ between `before` and `after`.
QStringList changedKeys(const clsInstrument &before, const clsInstrument &after);

// Which of `changed` a write of `flagged` sends: those whose change flags are raised, and those
// without a flag of their own (they travel with their group).
QStringList sentKeys(const QStringList &changed, const clsInstrument &flagged);

// Which of `changed` the instrument confirmed, judged by the change flags a write left on `written`:
// all of them after a write that succeeded; after a failed one, those whose own flags it cleared (a
// setting without a flag of its own, or one whose flag stays set, counts as not confirmed).
QStringList confirmedKeys(const QStringList &changed, const clsInstrument &written, bool succeeded);

// The write event: Confirmed when every changed setting was confirmed, else Unconfirmed with the
// others named in the detail.
FleetEvent event(const FleetInstrument &who, const QStringList &changed, const QStringList &confirmed,
                 const clsInstrument &before, const clsInstrument &after);

} // namespace FleetWriteRecord
