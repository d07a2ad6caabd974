#pragma once

#include <QString>

class clsInstrument;

// Who an event is about, as the instrument told it at the time. Empty texts and zero numbers are
// "not known": recording them never overwrites what the record already knows.
struct FleetInstrument
{
    QString serial;
    QString model;
    QString manufactureNo;
    QString station;
    QString user;
    qint32 rom = 0;
    int calibrationIntervalDays = 0;

    // False for a serial number that names nobody (blank, or the dashes of a blank field): such an
    // event is refused rather than recorded for an unknown instrument.
    bool identified() const;

    // The identity part of a settings model that has been read from the instrument.
    static FleetInstrument fromModel(const clsInstrument &model, const QString &modelName);

    bool operator==(const FleetInstrument &) const = default;
};
