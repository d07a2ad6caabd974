#pragma once

#include "app/CalibrationRecord.h"
#include "app/OleDate.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>

class clsInstrument;

// What one zero or span calibration did, channel by channel, for the calibration history. Filled
// by whoever ran it (the calibration window, tq5000ctl), turned into history rows here.
struct CalibrationResults
{
    static constexpr int Channels = 5;

    bool zero = true;
    QDateTime started;
    QString serialNo;
    QString user;
    std::array<bool, Channels> calibrated{}; // the channel was asked to calibrate
    std::array<bool, Channels> passed{};     // the instrument confirmed it
    std::array<float, Channels> concentration{};
    std::array<QString, Channels> gas;
    std::array<qint16, Channels> points{};
    // The instrument's calibration dates before the run; an entry that changed was written by it.
    std::array<OleDate, Channels> datesBefore{};

    // Gas names, decimal places and the calibration dates before the run, from `model`.
    void takeBefore(const clsInstrument &gasData, const clsInstrument &history);

    // One row per calibrated channel. The readings before and after come from `history` (the
    // instrument's calibration history read after the run) when the channel passed and its entry
    // changed; otherwise they are missing.
    QList<CalibrationRecord::Row> rows(const clsInstrument &history) const;

    // A value for the record: its text with `points` decimals, "" for a missing or special value.
    static QString valueText(float value, qint16 points);
};
