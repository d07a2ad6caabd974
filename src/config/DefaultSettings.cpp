/*
 * Holds the default instrument model and resets it together with Config.
 */
#include "config/DefaultSettings.h"

clsInstrument DefaultSettings;

void ResetAppConfig()
{
    ResetConfig();
    DefaultSettings = clsInstrument();
}
