/*
 * Draws a list of (x, y) points through one routine shared by the base and overlay passes. Each
 * pass has its own flag, so with both set the points are painted twice. Callers fill m_points and
 * the style fields directly, and pixels are computed afresh at each render, so a change shows at
 * the next one.
 */
#include "Graphics/PR_Points.h"

#include "Graphics/PR_Pixels.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

#include <iostream>

namespace Velmora {

PR_Points::PR_Points()
    : m_circleColor(255, 0, 255), m_pen(PR_Pixels::pen(QColor(0, 0, 255), 2)), m_markerColor(0, 0, 0)
{
}

std::shared_ptr<PR_Points> PR_Points::instance()
{
    return std::make_shared<PR_Points>();
}

void PR_Points::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    // Points drawn only in the overlay add nothing to the world range.
    if (m_points.empty() || !m_drawBase)
        return;
    // A fixed range replaces the points' x extent and ignores the pad; y still follows the points.
    if (m_fixedXRange) {
        x->expand(m_xMin);
        x->expand(m_xMax);
    } else {
        for (const auto& p : m_points) {
            x->expand(p.first - m_xPad);
            x->expand(p.first + m_xPad);
        }
    }
    if (m_boundsY)
        for (const auto& p : m_points)
            y->expand(p.second);
}

void PR_Points::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                               std::shared_ptr<Painter_ColorArray>, int)
{
    if (m_drawBase && viewport)
        draw(painter, *viewport);
}

void PR_Points::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                  std::shared_ptr<Painter_ColorArray>, int)
{
    if (m_drawOverlay && viewport)
        draw(painter, *viewport);
}

void PR_Points::draw(QPainter& painter, const Viewport2D& v)
{
    if (m_points.empty())
        return;
    painter.setPen(m_pen);
    if (m_trace)
        for (const auto& p : m_points)
            std::cout << "PR_Points::draw " << " p.first " << p.first << " p.second " << p.second << " pixX "
                      << PR_Pixels::x(v, p.first) << " pixY " << PR_Pixels::y(v, p.second) << std::endl;
    // Integer half: size 9 gives h = 4, so a square covers px - 4 to px + 4. An even size 8 also
    // gives 4 and covers px - 4 to px + 3, off centre.
    const int h = m_markerSize / 2, s = m_markerSize;
    if (m_drawCircles) {
        painter.setBrush(QBrush(m_circleColor, Qt::SolidPattern));
        painter.setPen(PR_Pixels::pen(m_circleColor, 2));
        for (const auto& p : m_points)
            painter.drawEllipse(PR_Pixels::x(v, p.first) - h, PR_Pixels::y(v, p.second) - h, s, s);
        // Circles exclude markers and joining lines, whatever their flags say.
        return;
    }
    if (m_drawMarkers) {
        for (const auto& p : m_points) {
            const int px = PR_Pixels::x(v, p.first), py = PR_Pixels::y(v, p.second);
            if (!m_crossMarkers) {
                painter.fillRect(px - h, py - h, s, s, m_markerColor);
            } else {
                // Crosses take their colour from m_pen; m_markerColor applies to filled squares
                // only.
                painter.drawLine(px - h, py - h, px + h, py + h);
                painter.drawLine(px + h, py - h, px - h, py + h);
            }
        }
    }
    if (m_drawLines)
        for (size_t i = 1; i < m_points.size(); ++i)
            painter.drawLine(PR_Pixels::x(v, m_points[i - 1].first), PR_Pixels::y(v, m_points[i - 1].second),
                             PR_Pixels::x(v, m_points[i].first), PR_Pixels::y(v, m_points[i].second));
}

void PR_Points::tie(double)
{
    if (m_points.empty())
        return;
    double sum = 0;
    for (const auto& p : m_points)
        sum += p.second;
    const double mean = sum / double(m_points.size());
    // Rewrites the points in place: y values 1, 2, 6 have mean 3 and become -2, -1, 3. The
    // original level is not kept.
    for (auto& p : m_points)
        p.second -= mean;
}

} // namespace Velmora
