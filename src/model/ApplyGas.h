#pragma once

#include "app/CombustibleGas.h"

class clsInstrument;

// Puts gas `gas` on channel `channel` of `model`, through the model's setters so the channel's
// change flags rise and the next write sends the new gas.
//
// The definition (name, decimal places, unit, resolution, full scale, ratio) comes from the
// instrument's own lists when `instrumentLists` is set and the channel is 0 or 4 (gas 15: the
// channel's special-gas "LS" entry, 0 for channel 0 and 1 for channel 4; any other gas: the "LI"
// entry 15 x (channel 4 ? 1 : 0) + gas + 1); otherwise from `table`[channel][gas]. The alarm points,
// auto-calibration value and zero always come from `table`[channel][row], row being 0 for the
// special gas of the instrument's lists and `gas` otherwise.
//
// Each step stands alone: a channel or gas outside the tables skips the steps that need them and
// the properties concerned keep their values. The channel is marked enabled in every case.
void ApplyGas(clsInstrument &model, const CombustibleGasTable &table, int channel, int gas,
              bool instrumentLists);
