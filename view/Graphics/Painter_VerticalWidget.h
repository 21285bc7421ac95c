#pragma once

// The band left of a plot that labels world y through its axis renderers. A drag along it asks
// for a zoom to the dragged range (upper row first), a click for an unzoom, the wheel for a shift.

#include "Graphics/Painter_AxisBandWidget.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>

#include <memory>
#include <vector>

namespace Velmora {

class Painter_VerticalWidgetInterface;
class Viewport2D;

class Painter_VerticalWidget : public Painter_AxisBandWidget {
    Q_OBJECT
public:
    Painter_VerticalWidget(QWidget* parent, std::shared_ptr<Viewport2D> viewport);

    void addPVI(std::shared_ptr<Painter_VerticalWidgetInterface> renderer);

    std::vector<std::shared_ptr<Painter_VerticalWidgetInterface>> m_renderers;
    QColor m_backgroundColor;
    bool m_solidBackground = false;
    QColor m_selectionColor;
    QString m_title = "Vertical axis";
    QPen m_titlePen;
    QFont m_titleFont;

protected:
    void paintEvent(QPaintEvent* event) override;
    int along(const QPoint& pos) const override;
    double worldAt(int pixel) const override;
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace Velmora
