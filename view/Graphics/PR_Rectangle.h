/*
 * Keeps two world corners and a brush for the base pass, and reports no world bounds, so the
 * plot's range must come from elsewhere.
 */
#pragma once

// A filled world rectangle in the base layer.

#include "Graphics/PRInterface.h"

#include <QBrush>

namespace Velmora {

class PR_Rectangle : public PRInterface {
    Q_OBJECT
public:
    PR_Rectangle();

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    // Takes the corners point by point, while the fields below are declared x first, then y. The y
    // values may come in either order.
    void prepSquare(double x1, double y1, double x2, double y2);

    double m_x1 = 1.0;
    double m_x2 = 2.0;
    double m_y1 = 1.0;
    double m_y2 = 2.0;
    QBrush m_brush;
};

} // namespace Velmora
