/*
 * Collects points through add and draws them as bars over the map in the overlay pass; the base
 * pass and the bounds calls do nothing. Each drawing finds the largest per cent again, so one
 * added point can shorten the others.
 */
#include "VNS/PR_HTIVectors.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace Velmora {

PR_HTIVectors::PR_HTIVectors() : m_pen(PR_Pixels::pen(QColor(200, 0, 200), 2)) {}

void PR_HTIVectors::add(double x, double y, double azimuth, double percent)
{
    // Written as a negated test so that a per cent that is not a number is refused too.
    if (!(percent > 0) || !std::isfinite(percent) || !std::isfinite(azimuth) || !std::isfinite(x) ||
        !std::isfinite(y))
        return;
    m_vectors.push_back({x, y, azimuth, percent});
}

void PR_HTIVectors::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                      std::shared_ptr<Painter_ColorArray>, int)
{
    // The length is a divisor below, hence the lower limit of 1.
    if (!viewport || !viewport->m_Valid || m_vectors.empty() || m_length < 1)
        return;
    const Viewport2D& v = *viewport;
    double largest = 0;
    for (const Vector& p : m_vectors)
        largest = std::max(largest, p.percent);
    painter.save();
    painter.setPen(m_pen);
    painter.setRenderHint(QPainter::Antialiasing, true);
    std::set<std::pair<int, int>> taken;
    for (const Vector& p : m_vectors) {
        const double cx = PR_Pixels::x(v, p.x);
        const double cy = PR_Pixels::y(v, p.y);
        // floor keeps squares equal in size across zero: with length 21, -5 falls in square -1,
        // where a cast alone would put it in 0.
        const auto square = std::make_pair(static_cast<int>(std::floor(cx / m_length)),
                                           static_cast<int>(std::floor(cy / m_length)));
        if (!taken.insert(square).second)
            continue;
        // The direction through the viewport's scales, so that the map's axes (flipped, scaled
        // apart) turn the bar as they turn the map.
        const double dx = v.m_ScaleX * std::cos(p.azimuth);
        const double dy = v.m_ScaleY * std::sin(p.azimuth);
        const double norm = std::hypot(dx, dy);
        if (!(norm > 0))
            continue;
        // Dividing by norm makes the length independent of the map scale. With length 21, 4 per
        // cent beside a largest of 8 gives a bar 10.5 pixels long.
        const double half = 0.5 * m_length * p.percent / largest / norm;
        painter.drawLine(QPointF(cx - dx * half, cy - dy * half), QPointF(cx + dx * half, cy + dy * half));
    }
    painter.restore();
}

} // namespace Velmora
