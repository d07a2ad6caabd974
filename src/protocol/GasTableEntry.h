#pragma once

#include <QString>
#include <QtGlobal>

// One entry of the instrument's gas lists: the "LS" table (7 fields with the entry number) and the
// "LI" table (6 fields, no number). The linear coefficients of the model's tables never travel on
// the wire and are not part of an entry.
struct GasTableEntry
{
    qint16 number = 0; // "LS" only; written as "00" whatever it holds
    QString name;      // as received, not trimmed
    float fullScale = 0.0f;
    float digit = 0.0f; // resolution
    qint16 point = 0;   // decimal places of the resolution text
    QString unit;       // as received, not trimmed
    qint32 elemVol = 0; // "LS": 32-bit, "LI": 16-bit
    float ratio = 0.0f;

    friend bool operator==(const GasTableEntry &, const GasTableEntry &) = default;
};
