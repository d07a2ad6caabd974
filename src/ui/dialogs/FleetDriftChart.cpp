/*
 * Builds the drift chart once, in its constructor. Each FleetDrift::Line becomes one line series,
 * with every point placed at its calibration time (milliseconds since the epoch) on a date axis
 * and at its as-found percentage on a value axis. Both axis ranges are worked out from all points
 * of all lines while the series are filled.
 */
#include "ui/dialogs/FleetDriftChart.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

FleetDriftChart::FleetDriftChart(const QList<FleetDrift::Line> &lines, QWidget *parent) : QChartView(parent)
{
    auto *chart = new QChart;
    auto *time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("yyyy-MM-dd"));
    time->setTitleText(QStringLiteral("Span calibration"));
    auto *percent = new QValueAxis;
    percent->setTitleText(QStringLiteral("As found, % of the span gas"));
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(percent, Qt::AlignLeft);
    // Both bounds start at 100, so the 100 % line stays in view even when every reading lies on
    // one side of it.
    double low = 100, high = 100;
    QDateTime first, last;
    for (const FleetDrift::Line &line : lines) {
        auto *series = new QLineSeries;
        series->setName(line.name());
        series->setPointsVisible(true);
        for (const FleetDrift::Point &p : line.points) {
            series->append(double(p.time.toMSecsSinceEpoch()), p.percent());
            low = std::min(low, p.percent());
            high = std::max(high, p.percent());
            if (!first.isValid() || p.time < first)
                first = p.time;
            if (!last.isValid() || p.time > last)
                last = p.time;
        }
        chart->addSeries(series);
        series->attachAxis(time);
        series->attachAxis(percent);
    }
    // first is invalid only when no line has a point; the time axis then keeps its default range.
    if (first.isValid()) {
        // A single calibration still gets a visible span of time around it.
        time->setRange(first.toLocalTime().addDays(-1), last.toLocalTime().addDays(1));
    }
    // Rounds out to tens and adds ten on each side. Example: readings from 93.5 to 104 give
    // floor(9.35)*10-10 = 80 and ceil(10.4)*10+10 = 120, an axis from 80 to 120.
    percent->setRange(std::floor(low / 10) * 10 - 10, std::ceil(high / 10) * 10 + 10);
    // The title appears only when there are no lines at all; a line without points still counts as
    // a line.
    chart->setTitle(lines.isEmpty()
                        ? QStringLiteral("No span calibration with its as-found reading on record")
                        : QString());
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
}
