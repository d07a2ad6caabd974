#pragma once

#include "app/CalibrationOutcome.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

// The calibration certificate of one calibration session, a page a customer can sign: its number,
// the instrument, the technician and bench, the span gas, and one row per channel 1-5 with gas and
// unit, the session's zero and span each with its own time, as-found and as-left and result.
// The rules of the verdict live here (overall(), nextDue()); the data comes from the fleet record.
//
// writePdf needs a QGuiApplication (fonts and the PDF writer).
class CalibrationCertificate
{
public:
    static constexpr int Channels = 5;

    // One zero or span of one channel in the session; NotRun when the session holds none.
    struct Check
    {
        CalibrationOutcome result = CalibrationOutcome::NotRun;
        QDateTime time; // UTC
        std::optional<double> spanConcentration;
        std::optional<double> asFound;
        std::optional<double> asLeft;
    };

    struct Channel
    {
        bool fitted = false; // a sensor is fitted (the session calibrated or was asked to calibrate it)
        QString gas;
        QString unit;
        Check zero;
        Check span;
    };

    struct Data
    {
        QString number;
        QString model;
        QString serialNo;
        QString manufactureNo;
        QString technician;
        QString bench;
        QString cylinderLot;  // optional, entered by the technician
        QDateTime issued;     // UTC: the session's last calibration
        int intervalDays = 0; // the instrument's calibration interval; 0: not known
        std::array<Channel, Channels> channels;
    };

    enum class Overall {
        Pass,       // every fitted channel passed its zero and its span
        Fail,       // some fitted channel failed its zero or span: not fit for use
        Incomplete, // not every fitted channel was calibrated with a verdict in the session
    };

    static Overall overall(const Data &data);
    // The issue date plus the calibration interval, only for a certificate that passed and an
    // interval that is known.
    static std::optional<QDate> nextDue(const Data &data);

    static QString html(const Data &data);

    // Writes the certificate as a PDF (replacing the file only when complete). False with the
    // reason in `error` when the file cannot be written.
    static bool writePdf(const QString &path, const Data &data, QString *error = nullptr);
};
