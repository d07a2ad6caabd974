#pragma once

#include <QString>

// How one channel's zero or span calibration ended. Only Pass and Fail are the instrument's own
// verdict; the others say why there is none. Unknown: the run may have happened but its answer was
// lost, so it must never be shown or counted as Pass or Fail.
enum class CalibrationOutcome { NotRun, Pass, Fail, Refused, Cancelled, NotAnswered, Unknown };

namespace CalibrationOutcomes {

// "Pass", "Fail", "Refused", "Cancelled", "Not answered", "Unknown"; "" for NotRun.
inline QString caption(CalibrationOutcome outcome)
{
    switch (outcome) {
    case CalibrationOutcome::Pass: return QStringLiteral("Pass");
    case CalibrationOutcome::Fail: return QStringLiteral("Fail");
    case CalibrationOutcome::Refused: return QStringLiteral("Refused");
    case CalibrationOutcome::Cancelled: return QStringLiteral("Cancelled");
    case CalibrationOutcome::NotAnswered: return QStringLiteral("Not answered");
    case CalibrationOutcome::Unknown: return QStringLiteral("Unknown");
    case CalibrationOutcome::NotRun: break;
    }
    return {};
}

// The instrument gave its verdict (Pass or Fail).
inline bool known(CalibrationOutcome outcome)
{
    return outcome == CalibrationOutcome::Pass || outcome == CalibrationOutcome::Fail;
}

} // namespace CalibrationOutcomes
