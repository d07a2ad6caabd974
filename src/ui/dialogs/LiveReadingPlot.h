#pragma once

#include <QChartView>
#include <QColor>
#include <QList>
#include <QString>

#include <array>

class QChart;
class QLineSeries;
class QValueAxis;

// The live readings of the gas channels over the last minutes, one line per channel in the
// channel's graph colour, named with its gas and unit, so the technician sees when a reading has
// settled.
//
// It has no timer: it changes only when addReadings() brings a reading. A reading that did not
// arrive (the code -101 or any other special code) leaves a gap in its line. While a value stays the
// same, its last point is moved along instead of adding points, so an idle instrument costs one
// small repaint a second and no memory growth.
class LiveReadingPlot : public QChartView
{
    Q_OBJECT

public:
    static constexpr int Channels = 5;
    static constexpr qint64 DefaultSpanMs = qint64{3} * 60 * 1000;

    explicit LiveReadingPlot(QWidget *parent = nullptr);

    // Name ("CO (ppm)") and colour of a channel's line.
    void setChannel(int channel, const QString &name, const QColor &color);
    // Shown channels; hidden ones keep collecting their readings.
    void setChannelVisible(int channel, bool visible);
    bool channelVisible(int channel) const;

    // One reading per channel taken at `msecsSinceEpoch`.
    void addReadings(const std::array<float, Channels> &values, qint64 msecsSinceEpoch);

    // The plotted points of a channel (x in seconds since the first reading; all segments, oldest
    // first) and the number of segments
    // (one more after each gap).
    QList<QPointF> points(int channel) const;
    int segmentCount(int channel) const;

    qint64 spanMs() const { return m_spanMs; }
    void setSpanMs(qint64 ms) { m_spanMs = ms; }

private:
    struct Line
    {
        QString name;
        QColor color;
        bool visible = true;
        bool gap = true; // the next reading starts a new segment
        QList<QLineSeries *> segments;
    };

    static bool isMissing(float value);
    void appendPoint(Line &line, double x, double y);
    QLineSeries *newSegment(Line &line);
    void dropOldPoints(Line &line, double oldest);
    void updateAxes(double now);

    QChart *m_chart;
    QValueAxis *m_axisX;
    QValueAxis *m_axisY;
    std::array<Line, Channels> m_lines;
    qint64 m_spanMs = DefaultSpanMs;
    qint64 m_origin = -1; // time of the first reading: x = 0
};
