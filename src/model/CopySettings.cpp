#include "model/CopySettings.h"

#include "model/clsInstrument.h"

#include <QString>

#include <array>

namespace {

// One scalar group: copied when `all` is set or its flag is raised in the source.
template <typename Get, typename Set, typename Flag>
void copyGroup(clsInstrument &d, const clsInstrument &s, bool all, Get get, Set set, Flag flag)
{
    if (all || (s.*flag)())
        (d.*set)((s.*get)());
}

void copyIdentity(clsInstrument &d, const clsInstrument &s, bool all)
{
    using C = clsInstrument;
    copyGroup(d, s, all, &C::UserID, &C::setUserID, &C::Change_UserID);
    copyGroup(d, s, all, &C::StationID, &C::setStationID, &C::Change_StationID);
    copyGroup(d, s, all, &C::SerialNo, &C::setSerialNo, &C::Change_SerialNo);
    copyGroup(d, s, all, &C::DummySerial, &C::setDummySerial, &C::Change_DummySerial);
}

void copyConfiguration(clsInstrument &d, const clsInstrument &s, bool all)
{
    using C = clsInstrument;
    copyGroup(d, s, all, &C::HcMode, &C::setHcMode, &C::Change_HCMode);
    copyGroup(d, s, all, &C::AlarmMode, &C::setAlarmMode, &C::Change_AlarmMode);
    copyGroup(d, s, all, &C::DispCalLimit, &C::setDispCalLimit, &C::Change_DispCalLimit);
    copyGroup(d, s, all, &C::CalLimit, &C::setCalLimit, &C::Change_CalLimit);
    copyGroup(d, s, all, &C::CalCheck, &C::setCalCheck, &C::Change_CalCheck);
    copyGroup(d, s, all, &C::Confirmation, &C::setConfirmation, &C::Change_Confirmation);
    copyGroup(d, s, all, &C::LogOverWrite, &C::setLogOverWrite, &C::Change_LogOverWrite);
    copyGroup(d, s, all, &C::LcdBackLight, &C::setLcdBackLight, &C::Change_LcdBackLight);
    copyGroup(d, s, all, &C::autoBackLight, &C::setautoBackLight, &C::Change_autoBackLight);
    copyGroup(d, s, all, &C::AlarmOnOff, &C::setAlarmOnOff, &C::Change_AlarmOnOff);
    copyGroup(d, s, all, &C::StelTwaOnOff, &C::setStelTwaOnOff, &C::Change_StelTwaOnOff);
    copyGroup(d, s, all, &C::BumpTime, &C::setBumpTime, &C::Change_BumpTime);
    copyGroup(d, s, all, &C::BumpThreshold, &C::setBumpThreshold, &C::Change_BumpThreshold);
    copyGroup(d, s, all, &C::BumpFailAfter, &C::setBumpFailAfter, &C::Change_BumpFailAfter);
    copyGroup(d, s, all, &C::BumpFailCalTime, &C::setBumpFailCalTime, &C::Change_BumpFailCalTime);
    copyGroup(d, s, all, &C::LcBhMode, &C::setLcBhMode, &C::Change_LcBhMode);
    copyGroup(d, s, all, &C::BhTime, &C::setBhTime, &C::Change_BhTime);
    copyGroup(d, s, all, &C::LcBuzzer, &C::setLcBuzzer, &C::Change_LcBuzzer);
}

void copyStations(clsInstrument &d, const clsInstrument &s, bool all)
{
    for (int i = 0; i < clsInstrument::Stations; ++i)
        if (all || s.Change_StationList(i))
            d.setStationList(i, s.StationList(i));
}

void copyMoreConfiguration(clsInstrument &d, const clsInstrument &s, bool all)
{
    using C = clsInstrument;
    copyGroup(d, s, all, &C::FlowLevel, &C::setFlowLevel, &C::Change_FlowLevel);
    copyGroup(d, s, all, &C::AlarmO2, &C::setAlarmO2, &C::Change_AlarmO2);
    copyGroup(d, s, all, &C::SpecType, &C::setSpecType, &C::Change_SpecType);
    copyGroup(d, s, all, &C::SpecNo, &C::setSpecNo, &C::Change_SpecNo);
    copyGroup(d, s, all, &C::AutoZero, &C::setAutoZero, &C::Change_AutoZero);
    copyGroup(d, s, all, &C::DemandZero, &C::setDemandZero, &C::Change_DemandZero);
}

using LinearGet = double (clsInstrument::*)(int) const;
using LinearSet = void (clsInstrument::*)(int, double);
struct Linear
{
    LinearGet get;
    LinearSet set;
};

// The eight linear coefficients of one "LS" or "LI" entry.
template <size_t N>
void copyLinear(clsInstrument &d, const clsInstrument &s, int e, const std::array<Linear, N> &fields)
{
    for (const Linear &f : fields)
        (d.*f.set)(e, (s.*f.get)(e));
}

void copyLsEntry(clsInstrument &d, const clsInstrument &s, int e)
{
    using C = clsInstrument;
    static const std::array<Linear, 8> fields{{{&C::LS_Linear1_a, &C::setLS_Linear1_a},
                                               {&C::LS_Linear1_b, &C::setLS_Linear1_b},
                                               {&C::LS_Linear1_c, &C::setLS_Linear1_c},
                                               {&C::LS_Linear1_d, &C::setLS_Linear1_d},
                                               {&C::LS_Linear2_a, &C::setLS_Linear2_a},
                                               {&C::LS_Linear2_b, &C::setLS_Linear2_b},
                                               {&C::LS_Linear2_c, &C::setLS_Linear2_c},
                                               {&C::LS_Linear2_d, &C::setLS_Linear2_d}}};
    d.ApplyLSEntry(e, s.LSEntry(e));
    copyLinear(d, s, e, fields);
}

void copyLiEntry(clsInstrument &d, const clsInstrument &s, int e)
{
    using C = clsInstrument;
    static const std::array<Linear, 8> fields{{{&C::LI_Linear1_a, &C::setLI_Linear1_a},
                                               {&C::LI_Linear1_b, &C::setLI_Linear1_b},
                                               {&C::LI_Linear1_c, &C::setLI_Linear1_c},
                                               {&C::LI_Linear1_d, &C::setLI_Linear1_d},
                                               {&C::LI_Linear2_a, &C::setLI_Linear2_a},
                                               {&C::LI_Linear2_b, &C::setLI_Linear2_b},
                                               {&C::LI_Linear2_c, &C::setLI_Linear2_c},
                                               {&C::LI_Linear2_d, &C::setLI_Linear2_d}}};
    d.ApplyLIEntry(e, s.LIEntry(e));
    copyLinear(d, s, e, fields);
}

// The "LI" list has no flag of its own: it travels with the "LS" data it belongs to.
void copyGasLists(clsInstrument &d, const clsInstrument &s, bool all)
{
    bool anyLs = false;
    for (int e = 0; e < clsInstrument::LSEntries; ++e) {
        if (!all && !s.Change_LSData(e))
            continue;
        anyLs = true;
        copyLsEntry(d, s, e);
    }
    if (!all && !anyLs)
        return;
    for (int e = 0; e < clsInstrument::LIEntries; ++e)
        copyLiEntry(d, s, e);
}

void copyChannel(clsInstrument &d, const clsInstrument &s, int i, bool all)
{
    if (all) {
        d.setGasName(i, s.GasName(i));
        d.setGasDesit(i, s.GasDesit(i));
        d.setGasUnit(i, s.GasUnit(i));
        d.setGasFullScale(i, s.GasFullScale(i));
    }
    if (all || s.Change_GasPoint(i))
        d.setGasPoint(i, s.GasPoint(i));
    if (all || s.Change_GasEnable(i))
        d.setGasEnabled(i, s.GasEnabled(i));
    if (all || s.Change_Warn(i))
        d.setWarning(i, s.Warning(i));
    if (all || s.Change_Alarm(i))
        d.setAlarm(i, s.Alarm(i));
    if (all || s.Change_Stel(i))
        d.setStel(i, s.Stel(i));
    if (all || s.Change_Twa(i))
        d.setTwa(i, s.Twa(i));
    if (all || s.Change_AutoCal(i))
        d.setAutoCalib(i, s.AutoCalib(i));
    if (all || s.Change_Zero(i))
        d.setZero(i, s.Zero(i));
    if (all || s.Change_OverScale(i))
        d.setOverScale(i, s.OverScale(i));
}

} // namespace

void CopySettings(clsInstrument &destination, const clsInstrument &source, bool onlyChanged)
{
    const bool all = !onlyChanged;
    copyIdentity(destination, source, all);
    copyConfiguration(destination, source, all);
    copyStations(destination, source, all);
    copyMoreConfiguration(destination, source, all);
    copyGasLists(destination, source, all);
    for (int i = 0; i < clsInstrument::Channels; ++i)
        copyChannel(destination, source, i, all);
    if (all) {
        destination.setRomNumber(source.RomNumber());
        destination.setSysDate(source.SysDate());
        destination.setSysDateOffset(source.SysDateOffset());
    }
}

void ClearAllChangeFlags(clsInstrument &model)
{
    model.SetChangeFlags(false, false);
    model.setChange_HCMode(false);
    model.setChange_Interval(false);
    model.setChange_StelTwaOnOff(false);
    model.setChange_BumpTime(false);
    model.setChange_BumpThreshold(false);
    model.setChange_BumpFailAfter(false);
    model.setChange_BumpFailCalTime(false);
    model.setChange_LcBhMode(false);
    model.setChange_BhTime(false);
    model.setChange_LcBuzzer(false);
    model.setChange_FlowLevel(false);
    model.setChange_AutoZero(false);
    for (const char *code : {"C1", "C2", "C8", "CW", "CY", "CV", "CX", "CB", "CE", "CK", "CC", "CF", "CM",
                             "CA", "CD", "CL", "C3", "C4", "C5"})
        model.setChange_Calib(QString::fromLatin1(code), false);
    for (int i = 0; i < clsInstrument::Channels; ++i) {
        model.setChange_Stel(i, false);
        model.setChange_Twa(i, false);
    }
}
