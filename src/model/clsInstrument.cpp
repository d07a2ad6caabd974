#include "model/clsInstrument.h"

clsInstrument::clsInstrument() = default;
