/*
 * A small round status lamp with a fixed size policy. setLook chooses fill and border colours for
 * the Ok, Off and Error looks; setColors stores them and schedules a repaint; paintEvent draws the
 * circle. A new lamp starts Off.
 */
#include "ui/main/StatusLamp.h"

#include <QPainter>

StatusLamp::StatusLamp(QWidget *parent) : QWidget(parent)
{
    setLook(Look::Off);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusLamp::setColors(const QColor &fill, const QColor &border)
{
    m_fill = fill;
    m_border = border;
    update();
}

void StatusLamp::setLook(Look look)
{
    m_look = look;
    switch (look) {
    case Look::Ok: setColors(QColor(0, 255, 0), QColor(0, 192, 0)); break;
    case Look::Off: setColors(QColor(160, 160, 160), QColor(128, 128, 128)); break;
    case Look::Error: setColors(QColor(254, 0, 0), QColor(192, 0, 0)); break;
    }
}

QSize StatusLamp::sizeHint() const
{
    // One line of the widget's font high and wide.
    const int d = fontMetrics().height();
    return {d, d};
}

void StatusLamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Three pixels smaller than the shorter side, so the 2-pixel border stays inside the widget;
    // the circle is centred.
    const int d = qMin(width(), height()) - 3;
    p.setPen(QPen(m_border, 2));
    p.setBrush(m_fill);
    p.drawEllipse(QRectF((width() - d) / 2.0, (height() - d) / 2.0, d, d));
}
