/*
 * Paints a single world-space segment in the overlay and measures how far a world point lies from
 * it, in world units rather than pixels.
 */
#include "Graphics/PR_LineSegment.h"

#include "Graphics/PR_Pixels.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Velmora {

PR_LineSegment::PR_LineSegment()
    : m_pen(PR_Pixels::pen(QColor(0, 0, 0), 2)), m_selectedPen(PR_Pixels::pen(QColor(0, 0, 255), 3))
{
}

PR_LineSegment::PR_LineSegment(double x1, double y1, double x2, double y2, QColor colour, float width)
    : m_pen(PR_Pixels::pen(colour, width)), m_selectedPen(PR_Pixels::pen(QColor(0, 0, 255), 3)), m_x1(x1), m_y1(y1),
      m_x2(x2), m_y2(y2)
{
}

double PR_LineSegment::pointToSegment(double x, double y, double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1, L = dx * dx + dy * dy;
    // L is the squared length, so 0.01 stands for a length of 0.1; leaving here also keeps the
    // division by L away from zero.
    if (L < 0.01)
        return std::hypot(x - x1, y - y1);
    // The projection is clamped to the ends. On (0, 0)–(10, 0), the point (3, 4) gives t = 0.3 and
    // distance 4, while (13, 4) clamps to t = 1 and gives 5.
    const double t = std::clamp(((x - x1) * dx + (y - y1) * dy) / L, 0.0, 1.0);
    return std::hypot(x - (x1 + t * dx), y - (y1 + t * dy));
}

double PR_LineSegment::distanceFromLine(double x, double y)
{
    return pointToSegment(x, y, m_x1, m_y1, m_x2, m_y2);
}

void PR_LineSegment::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                       std::shared_ptr<Painter_ColorArray>, int)
{
    if (!viewport)
        return;
    const Viewport2D& v = *viewport;
    painter.setPen(m_selected ? m_selectedPen : m_pen);
    painter.drawLine(PR_Pixels::x(v, m_x1), PR_Pixels::y(v, m_y1), PR_Pixels::x(v, m_x2), PR_Pixels::y(v, m_y2));
}

} // namespace Velmora
