#pragma once

#include "fleet/FleetEvent.h"

#include <QDateTime>
#include <QList>
#include <QString>

// How each channel's sensor read the span gas before it was adjusted, over an instrument's span
// calibrations: a sensor wearing out reads less and less of the gas (its as-found falls away from
// the span concentration). Only runs that tell both numbers count; a channel whose gas or unit
// changed starts a line of its own, since its readings cannot be compared across.
namespace FleetDrift {

struct Point
{
    QDateTime time; // UTC
    double asFound = 0;
    double span = 0;
    double percent() const { return span != 0 ? asFound / span * 100.0 : 0; }
};

struct Line
{
    int channel = 0; // 1-5
    QString gas;
    QString unit;
    QList<Point> points;  // oldest first
    QString name() const; // "4: CO ppm": the channel number, never read as a gas
};

QList<Line> lines(const QList<FleetEvent> &history);

} // namespace FleetDrift
