#include "fleet/FleetInstrument.h"

#include "model/clsInstrument.h"

namespace {

// A field the instrument left blank reads as a row of dashes.
QString known(const QString &text)
{
    QString t = text.trimmed();
    for (QChar c : t)
        if (c != u'-')
            return t;
    return {};
}

} // namespace

bool FleetInstrument::identified() const
{
    return !known(serial).isEmpty();
}

FleetInstrument FleetInstrument::fromModel(const clsInstrument &model, const QString &modelName)
{
    FleetInstrument i;
    i.serial = known(model.SerialNo());
    i.model = modelName.trimmed();
    i.manufactureNo = known(model.DummySerial());
    i.station = known(model.StationID());
    i.user = known(model.UserID());
    i.rom = model.RomNumber();
    i.calibrationIntervalDays = model.CalLimit() > 0 ? model.CalLimit() : 0;
    return i;
}
