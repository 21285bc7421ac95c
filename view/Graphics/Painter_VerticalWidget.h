#pragma once

// The band left of a plot that labels world y through its axis renderers. A drag along it asks
// for a zoom to the dragged range (upper row first), a click for an unzoom, the wheel for a shift.

#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace Velmora {

class Painter_VerticalWidgetInterface;
class Viewport2D;

class Painter_VerticalWidget : public QWidget {
    Q_OBJECT
public:
    Painter_VerticalWidget(QWidget* parent, std::shared_ptr<Viewport2D> viewport);

    void addPVI(std::shared_ptr<Painter_VerticalWidgetInterface> renderer);

    std::vector<std::shared_ptr<Painter_VerticalWidgetInterface>> m_renderers;
    std::shared_ptr<Viewport2D> m_viewport;
    QPen m_axisPen;
    QFont m_axisFont;
    QColor m_backgroundColor;
    bool m_solidBackground = false;
    QColor m_selectionColor;
    QString m_title = "Vertical axis";
    bool m_dragging = false;
    int m_dragStart = 0;
    int m_dragCurrent = 0;
    QPen m_titlePen;
    QFont m_titleFont;

signals:
    void unzoom();
    void zoom(double top, double bottom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent*) override {}
    void keyReleaseEvent(QKeyEvent*) override {}
    void enterEvent(QEvent*) override {}
};

} // namespace Velmora
