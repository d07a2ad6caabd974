#pragma once

#include <QString>

class clsInstrument;

// The rules a channel's alarm points must keep before they are written: each point within its
// range, warning and alarm in the right order. Shared by the options grid (red cells, the check
// before "Update") and the command line's write check (its messages). Free functions that read the
// settings model passed in.

// Alarm point kinds, in the options grid's column order.
enum class LevelKind { Warning, Alarm, Stel, Twa };

// The range of a point of `kind` for a channel (0..4): combustible %LEL a warning of 0 or more and
// an alarm up to 60% of the full scale; oxygen by its alarm type (0: 18..25, 1: 18..20.9, 2:
// warning up to the alarm, alarm from the warning up to the full scale, others none); the toxic
// channels and combustible vol% 0..full scale. STEL and TWA only on channels 2 to 4. The bounds are
// compared in single precision, as the instrument does. Empty when `value` passes, else why not.
QString LevelRangeProblem(const clsInstrument &model, int channel, LevelKind kind, float value);
bool LevelInRange(const clsInstrument &model, int channel, LevelKind kind, float value);

// Warning and alarm of the channel in the right order: a falling oxygen alarm (channel 1, alarm
// type 1) warns above its alarm, every other channel below it. A pair with a negative ("not used")
// member is in order. Empty when in order, else why not.
QString LevelOrderProblem(const clsInstrument &model, int channel);
bool LevelsConsistent(const clsInstrument &model, int channel);
