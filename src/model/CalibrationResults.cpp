/*
 * Records each channel's state before a calibration, judges every channel once the calibration has
 * ended, and turns the known outcomes into report rows. takeBefore has to run before judge. judge
 * treats a channel's history as written by the instrument only if the history read afterwards
 * differs from the date, as-found or as-left value saved by takeBefore. The outcome then depends
 * on how the exchange ended and on the status string, which holds one character per channel, with
 * '0' meaning pass. allPassed, anyUnknown and rows only look at calibrated channels.
 */
#include "model/CalibrationResults.h"

#include "app/NumberText.h"
#include "model/GasValues.h"
#include "model/clsInstrument.h"

#include <algorithm>

void CalibrationResults::takeBefore(const clsInstrument &gasData, const clsInstrument &history)
{
    for (int ch = 0; ch < Channels; ++ch) {
        gas[std::size_t(ch)] = gasData.GasName(ch).trimmed();
        unit[std::size_t(ch)] = gasData.GasUnit(ch).trimmed();
        points[std::size_t(ch)] = gasData.GasPoint(ch);
        datesBefore[std::size_t(ch)] = history.CalibDate(ch);
        foundBefore[std::size_t(ch)] = history.CalibBefore(ch);
        leftBefore[std::size_t(ch)] = history.CalibAfter(ch);
    }
}

namespace {

// Special reading values become empty, so the report shows no number for them.
std::optional<float> reading(float value)
{
    return SpecialReadingText(value) ? std::nullopt : std::optional<float>(value);
}

} // namespace

void CalibrationResults::judge(Ending ending, const QString &status, const clsInstrument *historyAfter)
{
    finished = QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
    std::array<bool, Channels> written{};
    for (int ch = 0; ch < Channels; ++ch) {
        const auto i = std::size_t(ch);
        // A channel counts as written only when it was calibrated, a history was read afterwards
        // and at least one of its three history values changed. With no historyAfter, no channel
        // counts as written.
        written[i] = calibrated[i] && historyAfter &&
                     (!(historyAfter->CalibDate(ch) == datesBefore[i]) ||
                      historyAfter->CalibBefore(ch) != foundBefore[i] ||
                      historyAfter->CalibAfter(ch) != leftBefore[i]);
        if (written[i]) {
            asFound[i] = reading(historyAfter->CalibBefore(ch));
            asLeft[i] = reading(historyAfter->CalibAfter(ch));
        }
    }
    const bool anyWritten = std::any_of(written.begin(), written.end(), [](bool w) { return w; });
    // Only a status of exactly Channels characters gives a verdict. For example, "00100" passes
    // channels 0, 1, 3 and 4 and fails channel 2. Any other length gives no verdict.
    const bool hasStatus = status.size() == Channels;
    for (int ch = 0; ch < Channels; ++ch) {
        const auto i = std::size_t(ch);
        CalibrationOutcome &o = outcome[i];
        const CalibrationOutcome verdict =
            hasStatus && status.at(ch) == u'0' ? CalibrationOutcome::Pass : CalibrationOutcome::Fail;
        // An uncalibrated channel is NotRun whatever the ending.
        if (!calibrated[i]) {
            o = CalibrationOutcome::NotRun;
            continue;
        }
        switch (ending) {
        case Ending::Refused: o = CalibrationOutcome::Refused; break;
        case Ending::Cancelled: o = CalibrationOutcome::Cancelled; break;
        case Ending::LineLost: o = CalibrationOutcome::Unknown; break;
        case Ending::Answered:
            if (hasStatus) {
                o = verdict;
                break;
            }
            // Answered without a status is judged like InDoubt and NotAnswered.
            [[fallthrough]]; // confirmed without its results: judged by the history
        case Ending::InDoubt:
        case Ending::NotAnswered:
            // A written channel without a status counts as passed. NotAnswered is given only when
            // a history was read and no channel at all changed; otherwise the result is Unknown.
            if (written[i])
                o = hasStatus ? verdict : CalibrationOutcome::Pass;
            else if (ending == Ending::NotAnswered && historyAfter && !anyWritten)
                o = CalibrationOutcome::NotAnswered;
            else
                o = CalibrationOutcome::Unknown;
            break;
        }
    }
}

bool CalibrationResults::allPassed() const
{
    // When no channel was calibrated, this returns true.
    for (int ch = 0; ch < Channels; ++ch)
        if (calibrated[std::size_t(ch)] && outcome[std::size_t(ch)] != CalibrationOutcome::Pass)
            return false;
    return true;
}

bool CalibrationResults::anyUnknown() const
{
    // Only calibrated channels whose outcome CalibrationOutcomes::known rejects make this true.
    for (int ch = 0; ch < Channels; ++ch)
        if (calibrated[std::size_t(ch)] && !CalibrationOutcomes::known(outcome[std::size_t(ch)]))
            return true;
    return false;
}

QString CalibrationResults::valueText(float value, qint16 points)
{
    if (SpecialReadingText(value))
        return {};
    return FormatDecimals(value, points);
}

QList<CalibrationRecord::Row> CalibrationResults::rows() const
{
    QList<CalibrationRecord::Row> list;
    for (int ch = 0; ch < Channels; ++ch) {
        const auto i = std::size_t(ch);
        // Uncalibrated channels and unknown outcomes produce no row.
        if (!calibrated[i] || !CalibrationOutcomes::known(outcome[i]))
            continue;
        CalibrationRecord::Row r;
        r.time = started;
        r.serialNo = serialNo.trimmed();
        r.user = user;
        r.channel = ch + 1;
        r.calibration = zero ? QStringLiteral("Zero") : QStringLiteral("Span");
        r.gas = gas[i];
        // A zero calibration reports a concentration of 0.
        r.concentration = valueText(zero ? 0.0f : concentration[i], points[i]);
        // The before and after readings stay empty unless judge found the channel written and its
        // reading was not special.
        r.readingBefore = asFound[i] ? valueText(*asFound[i], points[i]) : QString();
        r.readingAfter = asLeft[i] ? valueText(*asLeft[i], points[i]) : QString();
        r.passed = outcome[i] == CalibrationOutcome::Pass;
        list.append(r);
    }
    return list;
}
