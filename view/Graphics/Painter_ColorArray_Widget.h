#pragma once

// The colour bar beside or below a plot. It owns the plot's colour array and is the user's handle
// on it: drag a value range to lock it, type a range, shift a locked range with the wheel, share
// it through the process-wide global range and choose a named colour scale. Every change ends
// with colorsModified.

#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>
#include <QWidget>

#include <memory>

namespace Velmora {

class Painter_ColorArray;

class Painter_ColorArray_Widget : public QWidget {
    Q_OBJECT
public:
    explicit Painter_ColorArray_Widget(QWidget* parent);

    std::shared_ptr<Painter_ColorArray> m_colorArray;
    bool m_paintedHorizontal = false;
    bool m_paintedVertical = false;
    double m_cellSize = 0.0;
    int m_thickness = 20;
    double m_valueOffset = 0.0;
    double m_valueScale = 1.0;
    QPen m_tickPen;
    QFont m_tickFont;
    QColor m_deadColor;
    QColor m_dragColor;
    QFont m_titleFont;
    QPen m_titlePen;
    QString m_title;
    // Off: the upright bar labels every tick. On: its labels keep 4 pixels apart and only whole
    // ones are drawn, for bars too short for every label.
    bool m_keepLabelsApart = false;
    bool m_dragging = false;
    int m_dragStart = 0;
    int m_dragEnd = 0;

signals:
    void justPainted();
    void deadModified();
    void colorsModified(Painter_ColorArray_Widget* sender);

public slots:
    void clearDeadZones();
    void rangeLock();
    void rangeUnlock();
    void handleColorScale();
    void reloadColorScales();
    void buffer_copy_to_buffer();
    void buffer_copy_from_buffer();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void paintVertical(QPainter& painter);
    void paintHorizontal(QPainter& painter);
    void lockTo(double lo, double hi);
};

} // namespace Velmora
