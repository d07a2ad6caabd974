/*
 * Turns a calibration run into a fleet event with one channel entry for each calibrated channel.
 * Outcomes are mapped between the two enums in both directions, and the event's outcome is summed
 * up from the channel results.
 */
#include "fleet/FleetCalibration.h"

namespace {

// An empty value stays empty; a present float is widened to double.
std::optional<double> number(const std::optional<float> &v)
{
    return v ? std::optional<double>(double(*v)) : std::nullopt;
}

} // namespace

namespace FleetCalibration {

FleetOutcome outcome(CalibrationOutcome outcome)
{
    switch (outcome) {
    case CalibrationOutcome::Pass: return FleetOutcome::Pass;
    case CalibrationOutcome::Fail: return FleetOutcome::Fail;
    case CalibrationOutcome::Refused: return FleetOutcome::Refused;
    case CalibrationOutcome::Cancelled: return FleetOutcome::Cancelled;
    case CalibrationOutcome::NotAnswered: return FleetOutcome::NotAnswered;
    // Unknown and NotRun have no fleet counterpart and end at FleetOutcome::Unknown.
    case CalibrationOutcome::Unknown:
    case CalibrationOutcome::NotRun: break;
    }
    return FleetOutcome::Unknown;
}

CalibrationOutcome calibrationOutcome(FleetOutcome outcome)
{
    switch (outcome) {
    case FleetOutcome::Pass: return CalibrationOutcome::Pass;
    case FleetOutcome::Fail: return CalibrationOutcome::Fail;
    case FleetOutcome::Refused: return CalibrationOutcome::Refused;
    case FleetOutcome::Cancelled: return CalibrationOutcome::Cancelled;
    case FleetOutcome::NotAnswered: return CalibrationOutcome::NotAnswered;
    // Confirmed, Unconfirmed and Unknown have no calibration counterpart and give
    // CalibrationOutcome::Unknown.
    case FleetOutcome::Unknown:
    case FleetOutcome::Confirmed:
    case FleetOutcome::Unconfirmed: break;
    }
    return CalibrationOutcome::Unknown;
}

FleetEvent event(const CalibrationResults &run, const FleetInstrument &instrument)
{
    FleetEvent e = FleetEvent::create(run.zero ? FleetEventKind::Zero : FleetEventKind::Span, instrument,
                                      FleetOutcome::Unknown);
    // Without a valid finish time, the event keeps the time set by create().
    if (run.finished.isValid())
        e.time = run.finished;
    e.technician = run.user;
    std::optional<FleetOutcome> common;
    bool anyFail = false;
    bool mixed = false;
    for (int ch = 0; ch < CalibrationResults::Channels; ++ch) {
        const auto i = std::size_t(ch);
        if (!run.calibrated[i])
            continue;
        FleetEvent::Channel c;
        c.channel = ch + 1;
        c.gas = run.gas[i];
        c.unit = run.unit[i];
        // A concentration is kept only for span runs and only when it is not negative; in every
        // other case spanConcentration stays unset.
        if (!run.zero && run.concentration[i] >= 0)
            c.spanConcentration = double(run.concentration[i]);
        c.asFound = number(run.asFound[i]);
        c.asLeft = number(run.asLeft[i]);
        c.result = outcome(run.outcome[i]);
        c.time = e.time;
        e.channels.append(c);
        anyFail = anyFail || c.result == FleetOutcome::Fail;
        // common holds the first channel's result; mixed turns true as soon as any later result
        // differs from it.
        mixed = mixed || (common && *common != c.result);
        common = common.value_or(c.result);
    }
    // Any Fail makes the event Fail. Otherwise one shared result is used: Pass, Pass gives Pass,
    // while Pass, Cancelled or no calibrated channel leaves Unknown.
    if (anyFail)
        e.outcome = FleetOutcome::Fail;
    else if (common && !mixed)
        e.outcome = *common;
    if (!run.failedCommand.isEmpty())
        e.detail = QStringLiteral("failed command %1").arg(run.failedCommand);
    return e;
}

} // namespace FleetCalibration
