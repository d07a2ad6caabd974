#pragma once

#include "app/CalibrationRecord.h"

#include <QList>
#include <QString>

// The one-page calibration certificate of an instrument, made from its calibration history: the
// instrument, its serial number, the date and technician of the latest calibration, and per
// channel the gas, the span gas concentration, the readings before and after and pass/fail of the
// latest zero and span, with the date the next calibration is due.
//
// Needs a QGuiApplication (fonts and the PDF writer).
class CalibrationCertificate
{
public:
    struct Instrument
    {
        QString model;
        QString serialNo;
        int calLimitDays = 0; // days between calibrations; 0 or less: no due date
    };

    // The rows of `history` that belong to `serialNo` (trimmed compare).
    static QList<CalibrationRecord::Row> rowsOf(const QList<CalibrationRecord::Row> &history,
                                                const QString &serialNo);

    // The certificate as HTML; empty when `history` holds no row.
    static QString html(const Instrument &instrument, const QList<CalibrationRecord::Row> &history);

    // Writes the certificate as a PDF (replacing the file only when complete). False with the
    // reason in `error` when there is nothing to certify or the file cannot be written.
    static bool writePdf(const QString &path, const Instrument &instrument,
                         const QList<CalibrationRecord::Row> &history, QString *error = nullptr);

private:
    static const CalibrationRecord::Row *latest(const QList<CalibrationRecord::Row> &rows, int channel,
                                                const QString &calibration);
};
