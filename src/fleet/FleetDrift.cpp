/*
 * Collects span runs' as-found readings into one line per channel, gas and unit, each point
 * holding its time, the as-found value and the span concentration, ordered by time.
 */
#include "fleet/FleetDrift.h"

#include <algorithm>

QString FleetDrift::Line::name() const
{
    return QStringLiteral("%1: %2 %3").arg(channel).arg(gas, unit);
}

QList<FleetDrift::Line> FleetDrift::lines(const QList<FleetEvent> &history)
{
    QList<Line> out;
    for (const FleetEvent &e : history) {
        if (e.kind != FleetEventKind::Span)
            continue;
        for (const FleetEvent::Channel &c : e.channels) {
            // A point needs an as-found value and a positive span concentration; other channels
            // are skipped.
            if (!c.asFound || !c.spanConcentration || *c.spanConcentration <= 0)
                continue;
            // A change of gas or unit on the same channel starts a separate line.
            auto line = std::find_if(out.begin(), out.end(), [&c](const Line &l) {
                return l.channel == c.channel && l.gas == c.gas && l.unit == c.unit;
            });
            if (line == out.end()) {
                out.append({c.channel, c.gas, c.unit, {}});
                line = out.end() - 1;
            }
            line->points.append({c.time.isValid() ? c.time : e.time, *c.asFound, *c.spanConcentration});
        }
    }
    for (Line &l : out)
        std::sort(l.points.begin(), l.points.end(),
                  [](const Point &a, const Point &b) { return a.time < b.time; });
    // stable_sort keeps the lines of one channel in first-seen order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Line &a, const Line &b) { return a.channel < b.channel; });
    return out;
}
