/*
 * Paints a chain of points as joined straight pieces and finds the shortest distance from a world
 * point to the chain, handing each consecutive pair of points to the single-segment distance
 * routine.
 */
#include "Graphics/PR_LineSegments.h"

#include "Graphics/PR_LineSegment.h"
#include "Graphics/PR_Pixels.h"

#include <QPainter>

#include <algorithm>

namespace Velmora {

PR_LineSegments::PR_LineSegments()
    : m_pen(PR_Pixels::pen(QColor(0, 0, 0), 2)), m_selectedPen(PR_Pixels::pen(QColor(0, 0, 255), 3))
{
}

PR_LineSegments::PR_LineSegments(std::vector<std::pair<double, double>> points, QColor colour, float width)
    : m_pen(PR_Pixels::pen(colour, width)), m_selectedPen(PR_Pixels::pen(QColor(0, 0, 255), 3)),
      m_points(std::move(points))
{
}

double PR_LineSegments::distanceFromLine(double x, double y)
{
    // Stands for "nothing near": it is returned unchanged when there are fewer than two points, so
    // such a polyline loses to one at an ordinary distance.
    double best = 1e20;
    for (size_t i = 1; i < m_points.size(); ++i)
        best = std::min(best, PR_LineSegment::pointToSegment(x, y, m_points[i - 1].first, m_points[i - 1].second,
                                                             m_points[i].first, m_points[i].second));
    return best;
}

void PR_LineSegments::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                        std::shared_ptr<Painter_ColorArray>, int)
{
    if (!viewport || m_points.size() < 2)
        return;
    const Viewport2D& v = *viewport;
    painter.setPen(m_selected ? m_selectedPen : m_pen);
    // Starting at 1 pairs each point with its predecessor, so four points give three pieces and
    // the last is not joined to the first.
    for (size_t i = 1; i < m_points.size(); ++i)
        painter.drawLine(PR_Pixels::x(v, m_points[i - 1].first), PR_Pixels::y(v, m_points[i - 1].second),
                         PR_Pixels::x(v, m_points[i].first), PR_Pixels::y(v, m_points[i].second));
}

} // namespace Velmora
