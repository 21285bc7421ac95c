/*
 * Fills a closed world polygon in the overlay pass, converting its vertices to pixels at each
 * render.
 */
#include "Graphics/PR_Polygon.h"

#include "Graphics/PR_Pixels.h"
#include "Shared/Geometry/Polygon.h"

#include <QPainter>
#include <QPainterPath>

namespace Velmora {

PR_Polygon::PR_Polygon(std::shared_ptr<Polygon> polygon)
    : m_polygon(polygon ? std::move(polygon) : std::make_shared<Polygon>()),
      m_brush(QColor(122, 122, 122, 115), Qt::SolidPattern)
{
}

void PR_Polygon::prepSquare(double x1, double y1, double x2, double y2)
{
    // Edits the shared polygon, so other holders see the new corners. They are added around the
    // perimeter; another order could cross the sides.
    m_polygon->clear();
    m_polygon->add(x1, y1);
    m_polygon->add(x2, y1);
    m_polygon->add(x2, y2);
    m_polygon->add(x1, y2);
}

void PR_Polygon::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                   std::shared_ptr<Painter_ColorArray>, int)
{
    const int n = m_polygon->size();
    if (!viewport || n < 3)
        return;
    const Viewport2D& v = *viewport;
    auto px = [&](int i) { return QPoint(PR_Pixels::x(v, m_polygon->x(i)), PR_Pixels::y(v, m_polygon->y(i))); };
    if (m_drawOutline) {
        painter.setPen(PR_Pixels::pen(QColor(0, 0, 0), 1));
        for (int i = 0; i < n; ++i)
            painter.drawLine(px(i), px((i + 1) % n));
    }
    QPainterPath path;
    path.moveTo(px(0));
    for (int i = 1; i < n; ++i)
        path.lineTo(px(i));
    // Filling comes after the outline, so the default translucent brush also tints it.
    painter.fillPath(path, m_brush);
}

} // namespace Velmora
