/*
 * Pairs a shared polygon with its fill style; prepSquare replaces the vertices and the overlay
 * pass paints them.
 */
#pragma once

// A filled, optionally outlined polygon in the overlay; the polygon is never null.

#include "Graphics/PRInterface.h"

#include <QBrush>

namespace Velmora {

class Polygon;

class PR_Polygon : public PRInterface {
    Q_OBJECT
public:
    explicit PR_Polygon(std::shared_ptr<Polygon> polygon);

    // Adds no world range, so the plot does not grow to fit the polygon.
    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    void prepSquare(double x1, double y1, double x2, double y2);

    // Rendering and prepSquare dereference this without a test, so a replacement must not be null.
    std::shared_ptr<Polygon> m_polygon;
    QBrush m_brush;
    bool m_drawOutline = true;
};

} // namespace Velmora
