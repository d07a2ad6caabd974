#pragma once

#include "model/CalibrationResults.h"

#include <QString>

class clsInstrument;
class uclKdif;

// A zero or span calibration from start to record, the same for the calibration window and
// tq5000ctl: first what the record needs (who the instrument is, its gases, its calibration
// interval and history), then the run, then each channel's outcome judged from what the link could
// tell and from the history read afterwards (CalibrationResults::judge).
namespace CalibrationRun {

// Reads the identity (serial number, model data), the calibration interval and the history into
// `settings` and the gas data into `gas`, and fills the run's gas data and dates before; a zero
// (run.zero) keeps only the fitted channels of run.calibrated. False
// with the reason in `why` when any of it could not be read: nothing should be calibrated then.
bool prepare(uclKdif &link, clsInstrument &settings, clsInstrument &gas, CalibrationResults &run,
             QString *why);

// Runs the zero ("11111": every channel) and judges the asked ones (run.calibrated); the history
// read afterwards goes to `settings`.
void zero(uclKdif &link, clsInstrument &settings, CalibrationResults &run);

// The same for a span: `request` is the text behind "S2,W," (flags and concentrations).
void span(uclKdif &link, clsInstrument &settings, CalibrationResults &run, const QString &request);

// Why the run has no verdict, naming the command ("the instrument refused \"SZ,W\""); "" when
// every asked channel has one.
QString failureText(const uclKdif &link, const CalibrationResults &run);

} // namespace CalibrationRun
