#pragma once

#include "app/AppConfig.h"
#include "model/clsInstrument.h"

// Default instrument values ("DefaultValue1", "DefaultValue2", "Gas Inst"): a second settings model,
// separate from the connected instrument's. The main window fills it; the calibration dialog reads it.
extern clsInstrument DefaultSettings;

// Puts Config and DefaultSettings back to their start-up values. Tests call it between cases.
void ResetAppConfig();
