#pragma once

#include "fleet/FleetDrift.h"

#include <QChartView>

// One instrument's sensor drift: for each channel, what it read of the span gas before adjustment
// (as found, in % of the span concentration) at each of its span calibrations, one line per
// channel with a point per calibration; 100 % is a sensor that needed no adjustment.
class FleetDriftChart : public QChartView
{
    Q_OBJECT

public:
    explicit FleetDriftChart(const QList<FleetDrift::Line> &lines, QWidget *parent = nullptr);
};
