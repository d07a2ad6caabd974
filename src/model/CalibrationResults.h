#pragma once

#include "app/CalibrationOutcome.h"
#include "app/CalibrationRecord.h"
#include "app/OleDate.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class clsInstrument;

// What one zero or span calibration did, channel by channel. Filled by whoever ran it (the
// calibration window, tq5000ctl): the channels asked, the gas data and history dates before the
// run; judge() then decides each channel's outcome from what the link could tell and from the
// instrument's history read afterwards. Turned into the CSV history rows here and into the fleet
// record's event by the fleet layer.
struct CalibrationResults
{
    static constexpr int Channels = 5;

    // How the run's exchanges ended, as far as the link could tell.
    enum class Ending {
        Answered,    // the instrument confirmed the run (its five status characters: statusText)
        Refused,     // it refused the command: nothing was calibrated
        Cancelled,   // the user cancelled (Cancel, Ctrl+C) before the results came
        InDoubt,     // the command went out, its answer was lost or garbled: it may have run
        NotAnswered, // no answer to the command nor to the status query
        LineLost,    // the line went: nothing more can be learnt
    };

    bool zero = true;
    QDateTime started;  // local time, for the CSV rows
    QDateTime finished; // UTC, when the outcome was known
    QString serialNo;
    QString user;
    std::array<bool, Channels> calibrated{}; // asked to calibrate (and fitted)
    std::array<CalibrationOutcome, Channels> outcome{};
    std::array<float, Channels> concentration{}; // span gas; ignored for a zero
    std::array<QString, Channels> gas;
    std::array<QString, Channels> unit;
    std::array<qint16, Channels> points{};
    // The instrument's history entries before the run (date, reading before and after); an entry
    // that changed was written by it (two runs in one second differ by their readings).
    std::array<OleDate, Channels> datesBefore{};
    std::array<float, Channels> foundBefore{};
    std::array<float, Channels> leftBefore{};
    // From the history read after the run, for channels whose entry the run wrote.
    std::array<std::optional<float>, Channels> asFound{};
    std::array<std::optional<float>, Channels> asLeft{};
    QString failedCommand; // the command whose exchange failed ("SZ,W"), "" when none did

    // Gas names, units, decimal places and the calibration dates before the run.
    void takeBefore(const clsInstrument &gasData, const clsInstrument &history);

    // Each asked channel's outcome. `status`: the five status characters ("0" = calibrated) when
    // they came; `historyAfter`: the instrument's history read after the run, or null when it could
    // not be read. The instrument writes a history entry only for a channel it calibrated, so a
    // run in doubt is judged by it: a written entry passed; with no entry written anywhere an
    // unanswered run is NotAnswered; anything else stays Unknown, never Pass or Fail.
    void judge(Ending ending, const QString &status, const clsInstrument *historyAfter);

    // True when every asked channel passed.
    bool allPassed() const;
    // True when some asked channel has an outcome other than Pass or Fail.
    bool anyUnknown() const;

    // One CSV row per asked channel whose outcome is Pass or Fail (the CSV knows no other result:
    // a run that did not happen or whose outcome is unknown is not written there).
    QList<CalibrationRecord::Row> rows() const;

    // A value for the record: its text with `points` decimals, "" for a missing or special value.
    static QString valueText(float value, qint16 points);
};
