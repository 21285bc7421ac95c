#pragma once

// What the two axis bands beside a plot share: a drag along the band asks for a zoom to the
// dragged range (the world value at the lower pixel first), a click for an unzoom. Each band says
// which pixel coordinate runs along it, and shifts the view on the wheel in its own direction.

#include <QFont>
#include <QPen>
#include <QWidget>

#include <memory>

namespace Velmora {

class Viewport2D;

class Painter_AxisBandWidget : public QWidget {
    Q_OBJECT
public:
    Painter_AxisBandWidget(QWidget* parent, std::shared_ptr<Viewport2D> viewport);

    std::shared_ptr<Viewport2D> m_viewport;
    QPen m_axisPen;
    QFont m_axisFont;
    bool m_dragging = false;
    int m_dragStart = 0;
    int m_dragCurrent = 0;

signals:
    void unzoom();
    void zoom(double low, double high);

protected:
    // Whether the band answers the mouse at all.
    virtual bool takesInput() const { return true; }
    // The pixel coordinate along the band.
    virtual int along(const QPoint& pos) const = 0;
    // The world value at a pixel along the band (the viewport is present).
    virtual double worldAt(int pixel) const = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent*) override {}
    void keyReleaseEvent(QKeyEvent*) override {}
    void enterEvent(QEvent*) override {}
};

} // namespace Velmora
