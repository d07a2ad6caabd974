/*
 * Carries out ApplyGas as separate steps. The definition step picks the instrument's lists or the
 * combustible-gas table and returns the table row for the alarm points. The alarm-point step then
 * reads that row. tableEntry checks the range before any table access. The list and alarm-point
 * steps catch TqError, so an entry that is missing or out of range leaves the properties concerned
 * unchanged.
 */
#include "model/ApplyGas.h"

#include "app/TextFilters.h"
#include "app/TqError.h"
#include "model/clsInstrument.h"

namespace {

const CombustibleGas *tableEntry(const CombustibleGasTable &table, int channel, int gas)
{
    // A null result makes ApplyGas skip the step that needed the entry, both for the definition
    // and for the alarm points.
    if (channel < 0 || channel >= CombustibleKinds || gas < 0 || gas >= CombustibleEntries)
        return nullptr;
    return &table[std::size_t(channel)][std::size_t(gas)];
}

void setDefinition(clsInstrument &m, int channel, const GasTableEntry &e)
{
    m.setGasName(channel, TrimBlanks(e.name));
    m.setGasPoint(channel, e.point);
    m.setGasUnit(channel, e.unit);
    m.setGasDesit(channel, e.digit);
    m.setGasFullScale(channel, e.fullScale);
    m.setRatio(channel, e.ratio);
}

// The definition from the instrument's lists; returns the table row of the alarm points, or -1 when
// the entry does not exist (nothing is changed then).
int applyInstrumentList(clsInstrument &m, int channel, int gas)
{
    try {
        // Gas 15 takes the special-gas entry, and its alarm points come from table row 0.
        if (gas == 15) {
            setDefinition(m, channel, m.LSEntry(channel == 0 ? 0 : 1));
            return 0;
        }
        // For example, channel 4 with gas 2 gives entry 15 + 2 + 1 = 18, and channel 0 with gas 0
        // gives entry 1.
        const int entry = 15 * (channel == 4 ? 1 : 0) + gas + 1;
        if (gas < 0 || entry >= clsInstrument::LIEntries)
            return -1;
        setDefinition(m, channel, m.LIEntry(entry));
        return gas;
    } catch (const TqError &) {
        return -1;
    }
}

void applyTableDefinition(clsInstrument &m, const CombustibleGas &g, int channel)
{
    m.setGasName(channel, g.name);
    m.setGasPoint(channel, g.points);
    m.setGasUnit(channel, g.unit);
    m.setGasDesit(channel, g.digit);
    m.setGasFullScale(channel, g.fullScale);
    m.setRatio(channel, g.ratio);
}

void applyAlarmPoints(clsInstrument &m, const CombustibleGas &g, int channel)
{
    // If a level setter throws, the return also skips auto-calibration and zero, which are set
    // only after all four levels have gone through.
    try {
        m.setWarning(channel, g.warning);
        m.setAlarm(channel, g.alarm);
        m.setStel(channel, g.stel);
        m.setTwa(channel, g.twa);
    } catch (const TqError &) {
        return; // a channel beyond the level slots
    }
    m.setAutoCalib(channel, g.autoCalib);
    m.setZero(channel, g.zero);
}

} // namespace

void ApplyGas(clsInstrument &model, const CombustibleGasTable &table, int channel, int gas,
              bool instrumentLists)
{
    model.setGasEnabled(channel, true);
    int row = gas;
    if (instrumentLists && (channel == 0 || channel == 4)) {
        // row may come back as -1 here, or as 0 for gas 15.
        row = applyInstrumentList(model, channel, gas);
    } else if (const CombustibleGas *g = tableEntry(table, channel, gas)) {
        applyTableDefinition(model, *g, channel);
    }
    if (const CombustibleGas *points = tableEntry(table, channel, row))
        applyAlarmPoints(model, *points, channel);
}
