#pragma once

#include <QStringList>

class clsInstrument;

// Copies the settings a technician edits in the full settings dialog from `source` into
// `destination`, through the destination's setters so that every group copied raises its change
// flag there (the next write then sends it).
//
// onlyChanged false: every setting of the dialog's reach (identity, configuration values, the 128
// station names, flow level, the "LI"/"LS" gas lists, the five channels' gas data and levels, the
// ROM number and the clock values). onlyChanged true: a group only when its change flag is set in
// `source` (station names entry by entry, channel groups channel by channel).
void CopySettings(clsInstrument &destination, const clsInstrument &source, bool onlyChanged);

// Clears every change flag of `model`, including those ClearChangeFlags leaves alone (HC mode,
// bump and backlight-mode groups, flow level, STEL/TWA, the calibration groups), so a working copy
// starts with nothing marked and only real edits travel back.
void ClearAllChangeFlags(clsInstrument &model);

// The settings of the catalogue whose change flag is raised in `model`: edited and not yet written
// (a read or a confirmed write lowers them). Keys in catalogue order, each once ("Warning").
QStringList UnwrittenSettings(const clsInstrument &model);
