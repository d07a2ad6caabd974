#include "ModelOracle.h"

#include "model/SettingsJson.h"
#include "model/clsInstrument.h"

#include <QJsonObject>

void ModelOracle::copy(clsInstrument &to, const clsInstrument &from)
{
    to = from;
}

bool ModelOracle::equal(const clsInstrument &a, const clsInstrument &b)
{
    return a == b;
}

bool ModelOracle::same(const clsInstrument &a, const clsInstrument &b)
{
    return a == b || SettingsJson::toJson(a) == SettingsJson::toJson(b);
}
