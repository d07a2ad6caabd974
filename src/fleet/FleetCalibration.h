#pragma once

#include "fleet/FleetEvent.h"
#include "model/CalibrationResults.h"

// A zero or span run (CalibrationResults) as an event of the fleet record.
namespace FleetCalibration {

FleetOutcome outcome(CalibrationOutcome outcome);
CalibrationOutcome calibrationOutcome(FleetOutcome outcome);

// One channel entry per asked channel (gas, unit, span gas concentration for a span, as-found and
// as-left when the instrument wrote them, its outcome, the time the outcome was known). The event's
// outcome is Pass only when every asked channel passed, Fail when one failed; otherwise the
// channels' common outcome, or Unknown when they differ.
FleetEvent event(const CalibrationResults &run, const FleetInstrument &instrument);

} // namespace FleetCalibration
