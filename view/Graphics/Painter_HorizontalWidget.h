#pragma once

// The band above a plot that labels world x through its axis renderers. When interactive, a drag
// along it asks for a zoom to the dragged range, a click for an unzoom, the wheel for a 5 % shift.

#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace Velmora {

class Painter_HorizontalWidgetInterface;
class Viewport2D;

class Painter_HorizontalWidget : public QWidget {
    Q_OBJECT
public:
    Painter_HorizontalWidget(QWidget* parent, std::shared_ptr<Viewport2D> viewport);

    void addPHI(std::shared_ptr<Painter_HorizontalWidgetInterface> renderer);

    std::vector<std::shared_ptr<Painter_HorizontalWidgetInterface>> m_renderers;
    std::shared_ptr<Viewport2D> m_viewport;
    QPen m_axisPen;
    QFont m_axisFont;
    QColor m_selectionColor;
    QPen m_titlePen;
    QPen m_rightTitlePen;
    QFont m_titleFont;
    QString m_title;
    QString m_rightTitle;
    bool m_dragging = false;
    int m_dragStart = 0;
    int m_dragCurrent = 0;
    bool m_interactive = false;

signals:
    void unzoom();
    void zoom(double left, double right);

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
