#pragma once

#include "app/OleDate.h"
#include "model/SettingsRules.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The main window's rules that need no widget: date texts, which panels take input, the identifier
// fields' character rules, the pump code, the A/D converter checks and the options grid's cell
// texts and colour rules. Kept apart so they can be tested as plain functions.

// Colours of the message log.
namespace LogColor {
inline const QColor Progress{0, 192, 0}; // progress and success
inline const QColor Failure{255, 0, 0};
inline const QColor Instrument{0, 0, 192}; // messages from the instrument
inline const QColor Connection{0, 0, 255};
inline const QColor AdList{0, 128, 64};
} // namespace LogColor

// The "General Date" text of a date and time: the locale's short date and the time with seconds.
QString GeneralDateText(const QDateTime &when);

// An elapsed time in milliseconds as "hh:nn:ss" (hours may pass 23).
QString ElapsedText(qint64 ms);

// The instrument's clock as the PC computes it from the offset read from the instrument (its clock
// minus the PC's at reading): `now` plus `offset` days. Empty when `offset` is not a usable date
// value (NaN, out of range).
std::optional<QDateTime> InstrumentClock(const QDateTime &now, OleDate offset);

// Which controls take input, from the link's Connected and "the model holds data" (ImportFlag or
// CommFlags set).
struct PanelEnable
{
    bool dataInputs;    // txtOption(0..2), cmbInterval
    bool readCommands;  // cmdDown 1, 2, 4, 5 and cmdFRAMDump
    bool linkCommands;  // cmdOption 1, 3, 4, 5, 6, 8
    bool writeCommands; // cmdOption 0, 2, 7
    bool suffix;        // txtSuffix
    bool grid;          // vfgOption
    // cmdFactorySetting, cmdImportSetting and cmdExportSetting are always enabled.
};
PanelEnable PanelEnableRule(bool connected, bool hasData);

// Identifier fields txtOption(0..2): serial number, station and user identifiers, by the settings
// catalogue's rules for SerialNo, StationID and UserID (20, 16 and 16 characters; letters, digits,
// blank, "*" and "-"). The station identifier may also hold the characters of station names, but
// only when chosen from the station list: the field takes what can be typed.
bool IdentifierTextAllowed(const QString &text, int index);

// The pump code sent by the pump box: "10" on at level Lo, "01" on at level Hi, "00" off.
QString PumpCode(bool on, bool levelHi);

// One channel of the A/D converter check: its 14-character label and its bounds in millivolts
// (lower -1: not checked).
struct AdLimit
{
    const char *label;
    qint16 lower;
    qint16 upper;
};
inline constexpr int AdChannels = 10;
const std::array<AdLimit, AdChannels> &AdLimitTable();
bool AdInRange(int channel, qint16 millivolts);
// "ch6 BATT.     \t: 1180mV"
QString AdLine(int channel, qint16 millivolts);

// Options grid (its range and order rules are in model/SettingsRules.h).
// A level or auto-calibration value as the grid shows it: "-----" for -101 (not used), else the
// value with the channel's decimal places.
QString GridValueText(float value, qint16 points);
// True when the grid cell (channel 0..4, column 1..6) takes no input: no data at all; STEL and TWA
// of channels 0 and 1; the levels of channel 4; the Enable box of a locked channel.
bool GridCellUnavailable(bool hasData, int channel, int column, bool locked);
