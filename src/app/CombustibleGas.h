#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// One entry of the combustible-gas table: a gas the user may put on a sensor channel, with its
// display definition and alarm points. The main window fills the defaults, the configuration file
// keeps the table ("ChgGas" lines), applying a gas copies an entry into the settings model.
// -101 in a level field means "not used".
struct CombustibleGas
{
    bool enabled = false;
    QString name;
    bool locked = false;
    QString unit;
    float fullScale = 0.0f;
    float digit = 0.0f; // resolution, for example 0.1
    qint16 points = 0;  // decimal places
    float warning = 0.0f;
    float alarm = 0.0f;
    float stel = 0.0f;
    float twa = 0.0f;
    float ratio = 0.0f;
    float autoCalib = 0.0f;
    qint16 zero = 0;

    friend bool operator==(const CombustibleGas &, const CombustibleGas &) = default;
};

// 6 sensor kinds (channels 0..5) x 17 gas entries (0..16), indexed [kind][entry].
inline constexpr int CombustibleKinds = 6;
inline constexpr int CombustibleEntries = 17;
using CombustibleGasTable = std::array<std::array<CombustibleGas, CombustibleEntries>, CombustibleKinds>;
