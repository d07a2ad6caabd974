#include "ModelOracle.h"

#include "model/SettingsJson.h"
#include "model/clsInstrument.h"

#include <QJsonObject>

#include <cstring>

void ModelOracle::copy(clsInstrument &to, const clsInstrument &from)
{
    to = from;
}

bool ModelOracle::equal(const clsInstrument &a, const clsInstrument &b)
{
    // Byte for byte first: a copy shares its texts, so an untouched model is the same bytes, and a
    // NaN the decoder stored equals itself there (operator== says it differs, which would send
    // every later comparison to the JSON). Bytes that differ (padding, a text set anew) only fall
    // through to the member comparison.
    return std::memcmp(static_cast<const void *>(&a), static_cast<const void *>(&b), sizeof a) == 0 || a == b;
}

bool ModelOracle::same(const clsInstrument &a, const clsInstrument &b)
{
    return equal(a, b) || SettingsJson::toJson(a) == SettingsJson::toJson(b);
}
