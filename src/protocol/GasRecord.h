#pragma once

#include <QString>
#include <QtGlobal>

// One gas channel as the 25-character gas record carries it ("GJ" answers and requests, the "GJ"
// line of settings files). A channel without a sensor travels as 25 asterisks and reads back as
// noSensor(): no name, disabled, full scale and point count -101 (no value), resolution 0.
struct GasRecord
{
    bool enabled = false;
    QString name;
    float fullScale = -101.0f;
    float resolution = 0.0f; // the model's GasDesit
    qint16 points = -101;    // decimal places, taken from the resolution text on reading
    QString unit;

    static GasRecord noSensor() { return {}; }
    friend bool operator==(const GasRecord &, const GasRecord &) = default;
};
