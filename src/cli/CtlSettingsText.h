#pragma once

#include <QString>

class clsInstrument;

// The text `tq5000ctl read` prints: the settings under the captions the window and the settings
// record use ("Alarm pattern", "Cal.Interval(Days)"), with values as the window shows them (ON/OFF,
// Latch/Reset, "-----" for a value that is not used), channels numbered 1 to 5. Settings the window
// does not show keep their property names. `model` is the model the instrument named.
QString CtlSettingsText(const clsInstrument &instrument, const QString &model);
