/*
 * Collects the names of every change flag raised on a clsInstrument, in a fixed order, so a test
 * can compare them against an expected QStringList. Scalar flags come first, in table order. Then
 * come the indexed station-list and log-data flags. Last come the per-channel flags, grouped by
 * flag name and each checked over all channels.
 */
#pragma once

#include "model/clsInstrument.h"

#include <QString>
#include <QStringList>

#include <utility>

// Names of every raised change flag of `m`.
inline QStringList raisedFlags(const clsInstrument &m)
{
    using C = clsInstrument;
    // Each row pairs the printed name with a pointer to a const getter that takes no argument, so
    // one loop handles them all; a new scalar flag needs only a new row here.
    const std::pair<const char *, bool (C::*)() const> scalar[] = {
        {"UserID", &C::Change_UserID},
        {"StationID", &C::Change_StationID},
        {"SerialNo", &C::Change_SerialNo},
        {"DummySerial", &C::Change_DummySerial},
        {"HCMode", &C::Change_HCMode},
        {"AlarmMode", &C::Change_AlarmMode},
        {"Interval", &C::Change_Interval},
        {"DispCalLimit", &C::Change_DispCalLimit},
        {"CalLimit", &C::Change_CalLimit},
        {"CalCheck", &C::Change_CalCheck},
        {"Confirmation", &C::Change_Confirmation},
        {"LogOverWrite", &C::Change_LogOverWrite},
        {"LcdBackLight", &C::Change_LcdBackLight},
        {"autoBackLight", &C::Change_autoBackLight},
        {"AlarmOnOff", &C::Change_AlarmOnOff},
        {"StelTwaOnOff", &C::Change_StelTwaOnOff},
        {"BumpTime", &C::Change_BumpTime},
        {"LcBhMode", &C::Change_LcBhMode},
        {"AlarmO2", &C::Change_AlarmO2},
        {"AutoZero", &C::Change_AutoZero},
        {"DemandZero", &C::Change_DemandZero},
        {"SpecType", &C::Change_SpecType},
        {"SpecNo", &C::Change_SpecNo},
        {"FlowLevel", &C::Change_FlowLevel},
        {"pressOffset", &C::Change_pressOffset},
        {"C2", &C::Change_C2},
        {"C8", &C::Change_C8},
    };
    QStringList out;
    for (const auto &[name, get] : scalar)
        if ((m.*get)())
            out << QString::fromLatin1(name);
    // Indexed flags carry their index in the name, e.g. a raised station 3 flag gives
    // "StationList(3)".
    for (int i = 0; i < clsInstrument::Stations; ++i)
        if (m.Change_StationList(i))
            out << QStringLiteral("StationList(%1)").arg(i);
    for (int e = 0; e < clsInstrument::LSEntries; ++e)
        if (m.Change_LSData(e))
            out << QStringLiteral("LSData(%1)").arg(e);
    const std::pair<const char *, bool (C::*)(int) const> channel[] = {
        {"GasPoint", &C::Change_GasPoint}, {"GasEnable", &C::Change_GasEnable}, {"Warn", &C::Change_Warn},
        {"Alarm", &C::Change_Alarm},       {"Stel", &C::Change_Stel},           {"Twa", &C::Change_Twa},
        {"Zero", &C::Change_Zero},         {"OverScale", &C::Change_OverScale},
    };
    // The outer loop runs over flags and the inner one over channels, so Warn(0) and Warn(1) come
    // before Alarm(0).
    for (const auto &[name, get] : channel)
        for (int i = 0; i < clsInstrument::Channels; ++i)
            if ((m.*get)(i))
                out << QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
    return out;
}
