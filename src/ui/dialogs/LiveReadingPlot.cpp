/*
 * Keeps a rolling plot of five channels and has no timer of its own. Each addReadings call turns
 * its time into seconds since the first reading, extends or breaks the line of each named channel,
 * drops points older than the span, and refits both axes. A channel's line is a list of
 * QLineSeries segments: a missing reading sets the gap flag, the next good reading opens a new
 * segment, and only each channel's first segment shows in the legend.
 */
#include "ui/dialogs/LiveReadingPlot.h"

#include "model/GasValues.h"

#include <QChart>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

#include <cmath>
#include <limits>

// The chart takes ownership of the axes when they are added, and the view takes the chart through
// setChart; updateAxes(0) gives the empty plot its first span.
LiveReadingPlot::LiveReadingPlot(QWidget *parent)
    : QChartView(parent), m_chart(new QChart), m_axisX(new QValueAxis), m_axisY(new QValueAxis)
{
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    // Seconds since the first reading: the technician reads how long a value has been steady.
    m_axisX->setLabelFormat(QStringLiteral("%.0f s"));
    m_axisX->setTickCount(7);
    m_axisY->setLabelFormat(QStringLiteral("%.1f"));
    m_axisY->setRange(0, 1);
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);
    setChart(m_chart);
    setRenderHint(QPainter::Antialiasing, false);
    setMinimumSize(320, 220);
    updateAxes(0);
}

void LiveReadingPlot::setChannel(int channel, const QString &name, const QColor &color)
{
    // A channel outside 0 to Channels - 1 is ignored without error.
    if (channel < 0 || channel >= Channels)
        return;
    Line &line = m_lines[std::size_t(channel)];
    line.name = name;
    line.color = color;
    for (QLineSeries *s : line.segments) {
        s->setName(name);
        s->setColor(color);
    }
    if (line.segments.isEmpty())
        newSegment(line); // the legend shows the channel before its first reading
}

void LiveReadingPlot::setChannelVisible(int channel, bool visible)
{
    if (channel < 0 || channel >= Channels)
        return;
    Line &line = m_lines[std::size_t(channel)];
    line.visible = visible;
    for (int i = 0; i < line.segments.size(); ++i) {
        line.segments.at(i)->setVisible(visible);
        // One legend entry per channel, however many segments its gaps made.
        for (QLegendMarker *m : m_chart->legend()->markers(line.segments.at(i)))
            m->setVisible(visible && i == 0);
    }
}

bool LiveReadingPlot::channelVisible(int channel) const
{
    return channel >= 0 && channel < Channels && m_lines[std::size_t(channel)].visible;
}

bool LiveReadingPlot::isMissing(float value)
{
    // NaN, the infinities and any value that SpecialReadingText names all count as missing.
    return !std::isfinite(value) || SpecialReadingText(value).has_value();
}

void LiveReadingPlot::addReadings(const std::array<float, Channels> &values, qint64 msecsSinceEpoch)
{
    // The first call fixes x = 0. m_origin is never reset, so every later reading counts from it.
    if (m_origin < 0)
        m_origin = msecsSinceEpoch;
    // Example: a first reading at 1 000 000 ms and the next at 1 002 500 ms give the next one x =
    // 2.5.
    const double x = double(msecsSinceEpoch - m_origin) / 1000.0;
    for (int ch = 0; ch < Channels; ++ch) {
        Line &line = m_lines[std::size_t(ch)];
        if (line.name.isEmpty())
            continue; // a channel without a sensor has no line
        if (isMissing(values[std::size_t(ch)]))
            line.gap = true;
        else
            appendPoint(line, x, values[std::size_t(ch)]);
        // Old points are dropped even after a missing reading, so a channel that stopped reading
        // still drains out of the window.
        dropOldPoints(line, x - double(m_spanMs) / 1000.0);
    }
    updateAxes(x);
}

void LiveReadingPlot::appendPoint(Line &line, double x, double y)
{
    // A new segment is opened when there is none, or when a gap came and the last segment already
    // has points. An empty last segment, such as the one setChannel makes for the legend, is
    // reused.
    QLineSeries *s = line.segments.isEmpty() ? nullptr : line.segments.last();
    if (line.gap && s && s->count() > 0)
        s = newSegment(line);
    else if (!s)
        s = newSegment(line);
    line.gap = false;
    const int n = s->count();
    // A steady value moves its last point along rather than adding one.
    if (n >= 2 && s->at(n - 1).y() == y && s->at(n - 2).y() == y)
        s->replace(n - 1, x, y);
    else
        s->append(x, y);
}

QLineSeries *LiveReadingPlot::newSegment(Line &line)
{
    // Parented to the chart and added with addSeries; dropOldPoints later removes and deletes it.
    auto *s = new QLineSeries(m_chart);
    s->setName(line.name);
    m_chart->addSeries(s); // applies the theme's colour, so the channel's own comes after
    s->setColor(line.color);
    s->attachAxis(m_axisX);
    s->attachAxis(m_axisY);
    line.segments.append(s);
    // Only a channel's first segment shows a legend marker, so gaps add no legend entries.
    const bool first = line.segments.size() == 1;
    s->setVisible(line.visible);
    for (QLegendMarker *m : m_chart->legend()->markers(s))
        m->setVisible(line.visible && first);
    return s;
}

void LiveReadingPlot::dropOldPoints(Line &line, double oldest)
{
    // Whole front segments are dropped while a later segment exists and the front one's last point
    // lies before the window. An empty front segment stops the loop.
    while (line.segments.size() > 1 && line.segments.first()->count() > 0 &&
           line.segments.first()->at(line.segments.first()->count() - 1).x() < oldest) {
        QLineSeries *old = line.segments.takeFirst();
        m_chart->removeSeries(old);
        delete old;
        // The segment that is now first takes over the channel's legend entry.
        for (QLegendMarker *m : m_chart->legend()->markers(line.segments.first()))
            m->setVisible(line.visible);
    }
    QLineSeries *s = line.segments.isEmpty() ? nullptr : line.segments.first();
    int drop = 0;
    // Keep one point left of the window so the line enters from the edge.
    while (s && drop + 1 < s->count() && s->at(drop + 1).x() < oldest)
        ++drop;
    if (drop > 0)
        s->removePoints(0, drop);
}

void LiveReadingPlot::updateAxes(double now)
{
    // Until a full span has passed, the x axis shows 0 to the span (0 to 180 s by default); after
    // that it slides, so at x = 200 it shows 20 to 200.
    m_axisX->setRange(std::max(0.0, now - double(m_spanMs) / 1000.0),
                      std::max(now, double(m_spanMs) / 1000.0));
    // The y range covers only the points of visible channels, so hiding a channel can shrink it.
    double lo = std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::lowest();
    for (const Line &line : m_lines) {
        if (!line.visible)
            continue;
        for (const QLineSeries *s : line.segments) {
            for (const QPointF &p : s->points()) {
                lo = std::min(lo, p.y());
                hi = std::max(hi, p.y());
            }
        }
    }
    // With no visible point, lo stays above hi, and the range falls back to 0 to 1 before the
    // margin is added, which ends as -1 to 2.
    if (lo > hi) {
        lo = 0;
        hi = 1;
    }
    // The margin is a tenth of the spread, at least 0.5, and the bounds are then rounded out to
    // whole numbers. Example: points from 10 to 20 give margin 1 and a range of 9 to 21; a flat 5
    // gives 4 to 6.
    const double margin = std::max((hi - lo) * 0.1, 0.5);
    const double newLo = std::floor(lo - margin);
    const double newHi = std::ceil(hi + margin);
    // The range is set only when a bound moves, so an unchanged range is not set again.
    if (m_axisY->min() != newLo || m_axisY->max() != newHi)
        m_axisY->setRange(newLo, newHi);
}

QList<QPointF> LiveReadingPlot::points(int channel) const
{
    QList<QPointF> all;
    if (channel < 0 || channel >= Channels)
        return all;
    // Segments are kept in the order they were made, so the points run oldest first, with the gaps
    // joined and no marker between them.
    for (const QLineSeries *s : m_lines[std::size_t(channel)].segments)
        all += s->points();
    return all;
}

int LiveReadingPlot::segmentCount(int channel) const
{
    if (channel < 0 || channel >= Channels)
        return 0;
    int n = 0;
    for (const QLineSeries *s : m_lines[std::size_t(channel)].segments)
        n += s->count() > 0 ? 1 : 0;
    return n;
}
