#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class clsInstrument;

// Conversions of gas values shared by the windows, the decoder and the settings files: the special
// reading codes and their texts, formatting and parsing readings, gas labels, storing a gas record
// into a channel and the warning-level test. Free functions without state; those that need gas data
// read the settings model passed in.

// The text of a special reading code (56797/-121 "*****", 65287/-118 "?????", 65535/-101 "-----",
// -102 "NORMAL" ... -107 "OVER", -130.. "Fail(...)", -170.. "CAL ON" ...), or nullopt for a value
// that is a measurement.
std::optional<QString> SpecialReadingText(float value);

// A reading for display: its special text, else the value (times `convParam` when `convert` is
// set, the configuration's "Conv Param") with 1, 2 or 3 decimals as `points` says, any other
// count none. FormatReading(-101, 2, ...) "-----"; FormatReading(12.345, 2, false, 1) "12.35".
QString FormatReading(float value, qint16 points, bool convert, float convParam);

// A reading or level typed or stored as text: a number gives its value, a status word its code
// ("ALR..." -104, "OVE..." -107 ...), anything else -101. Never fails.
float ReadingFromText(const QString &text);

// "NAME(<full scale><unit>)" without blanks, the full scale with `points` decimals (0 to 9); a blank
// name gives "----(---)", a full scale of -1 leaves it out: "NAME(unit)". GasLabel("CO", "ppm", 500,
// 0) "CO(500ppm)".
QString GasLabel(const QString &name, const QString &unit, float fullScale, qint16 points);
// The label of channel `channel` of the model; the full scale is shown only when `withFullScale` is
// set and the channel is not 4.
QString GasLabel(const clsInstrument &model, int channel, bool withFullScale);

// Stores one 25-character gas record into channel `channel` through the model's setters (25
// asterisks: the channel without a sensor). Returns false and stores nothing when the field is no
// valid gas record; the caller treats that as a failed answer or line.
bool ApplyGasInfoField(const QString &field, clsInstrument &model, int channel);

// True when `reading` reaches the channel's warning level: at or above it, for an oxygen channel
// (name "O2" or "OXY") at or below it. The level is the channel's Warning, or a built-in one when
// Warning is negative (channel 0 10.0, 1 19.5, 2 10.0, 3 25.0, others 0); with AlarmO2 2 an oxygen
// channel always uses the built-in one. A negative reading is always True. Channel 0..5; another
// index throws TqError(SubscriptOutOfRange) like the model's Warning().
bool IsWarningLevel(const clsInstrument &model, int channel, float reading);
