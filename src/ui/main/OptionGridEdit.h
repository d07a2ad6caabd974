#pragma once

#include <QString>

#include <optional>

class clsInstrument;

// The options grid's rules for a value typed into a cell, and the check that runs before a write.
// No widgets: the main window's grid handlers call these with the model they edit.

// Applies `text` typed into value column `column` (2 Warning, 3 Alarm, 4 STEL, 5 TWA, 6 Auto Cal.)
// of channel `channel` (0..4) to `model`. Returns the text the cell then shows, or nothing when the
// value is refused (the model is unchanged then; `refusal` gets the rule it broke, with the allowed
// range where the rule has one).
// - Empty (blanks only): the value becomes -101 ("not used") and the cell shows "-----".
// - Not a number, negative, or too large to snap: refused.
// - Columns 2..5: snapped to the channel's resolution and checked with the level range rule.
// - Column 6: 0 <= value <= full scale and at the channel's warning level (at or below it for
//   oxygen), then snapped.
// The stored value is read back and shown with the channel's decimal places.
std::optional<QString> ApplyOptionGridEdit(clsInstrument &model, int channel, int column, const QString &text,
                                           QString *refusal = nullptr);

// Why the value column `column` of `channel` shows in red (range or order of the pair); empty when
// it does not.
QString OptionCellProblem(const clsInstrument &model, int channel, int column);

// True when the Warning and Alarm of channel `channel` may be written: the pair in the right order
// and each value the grid shows as a number within its range. Values shown as text ("-----" for
// not used) are not range-checked, as the grid does not colour them either.
bool LevelsWritable(const clsInstrument &model, int channel);
