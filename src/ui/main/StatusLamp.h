#pragma once

#include <QColor>
#include <QWidget>

// A round status lamp with a fill and a border colour (the shpStatus lamps of the main window).
class StatusLamp : public QWidget
{
    Q_OBJECT

public:
    // The three looks of the main window's lamps.
    enum class Look { Ok, Off, Error };

    explicit StatusLamp(QWidget *parent = nullptr);

    QColor fillColor() const { return m_fill; }
    QColor borderColor() const { return m_border; }
    void setColors(const QColor &fill, const QColor &border);
    void setLook(Look look);
    Look look() const { return m_look; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
    Look m_look = Look::Off;
};
