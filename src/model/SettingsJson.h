#pragma once

#include <QJsonObject>
#include <QStringList>

class clsInstrument;

// The settings model as one JSON object, both ways, with one key per property named exactly as the
// property ("SerialNo", "Warning", "C1_lel_zero", "LS_Name" ...). Indexed properties are arrays:
// 5 entries per channel property and level, 128 for StationList, 10 for AnalogValue, 2 for LS_*,
// 31 for LI_*. Numbers are JSON numbers (singles with their 7 significant digits, so 0.1f is 0.1),
// texts strings, GasEnabled booleans, dates ISO 8601 local time ("2024-01-15T09:30:12") with the
// "no date" value -101 as null. A single-precision value of -101 ("not used": a level, reading or
// calibration value that is absent) is null too; fromJson takes null or -101 for it. SysDateOffset is the instrument clock minus the PC clock in days.
//
// Keys marked read-only carry the instrument's state (RomNumber, SUM, SysDate, SysDateOffset,
// AnalogValue, CalibDate/Before/After, the sensor identity CN/OG/VG/V2): fromJson never stores them,
// so a document written by toJson can be given back unchanged.
namespace SettingsJson {

QJsonObject toJson(const clsInstrument &model);

struct Result
{
    QStringList stored;   // keys stored through the setters (their change flags are raised)
    QStringList readOnly; // keys present but not stored
    QStringList errors;   // "Key: reason" for unknown keys and values of the wrong type or range
    QStringList changed;  // stored keys of which at least one value differed from the model's
};

enum class Store {
    All,        // every value goes through its setter (its change flag rises)
    ChangedOnly // only values that differ from the model's go through their setters
};
// Stores every writable key of `json` into `model` through its setters. A key whose value is of the
// wrong type, out of range, or an array longer than the property is reported in errors and nothing
// of it is stored; a shorter array stores its entries only.
Result fromJson(const QJsonObject &json, clsInstrument &model, Store store = Store::All);

// Every key in the order toJson writes them.
QStringList keys();
bool isReadOnly(const QString &key);
// A key holding one value per gas channel (GasName, Warning, CalibDate ...).
bool isPerChannel(const QString &key);

} // namespace SettingsJson
