#pragma once

#include <QString>

class clsInstrument;

// A channel as the technician names it: "CH3 H2S ppm" (number 1..5, gas and unit), so that two
// channels of the same gas are told apart; "CH3" alone when the channel has no gas name.
QString ChannelText(const clsInstrument &model, int channel);
