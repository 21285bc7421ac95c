/*
 * Maps two world corners to pixels and fills the rectangle between them.
 */
#include "Graphics/PR_Rectangle.h"

#include "Graphics/PR_Pixels.h"

#include <QPainter>

#include <algorithm>

namespace Velmora {

PR_Rectangle::PR_Rectangle() : m_brush(QColor(200, 255, 200), Qt::SolidPattern) {}

void PR_Rectangle::prepSquare(double x1, double y1, double x2, double y2)
{
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
}

void PR_Rectangle::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                  std::shared_ptr<Painter_ColorArray>, int)
{
    if (!viewport)
        return;
    const Viewport2D& v = *viewport;
    // The rows are sorted below because a negative y scale, or corners given in reverse, puts m_y1
    // under m_y2.
    const int ya = PR_Pixels::y(v, m_y1), yb = PR_Pixels::y(v, m_y2);
    // QRect includes both corner points, hence the - 1: x pixels 10 and 20 fill columns 10 to 19.
    const QRect r(QPoint(PR_Pixels::x(v, m_x1), std::min(ya, yb)),
                  QPoint(PR_Pixels::x(v, m_x2) - 1, std::max(ya, yb) - 1));
    painter.fillRect(r, m_brush);
}

} // namespace Velmora
