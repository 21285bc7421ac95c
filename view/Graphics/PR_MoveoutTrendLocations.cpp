/*
 * Marks the locations of a moveout trend on a map as filled squares, then puts a cross over the
 * current one. The trend is chosen first, and a held merge with a null trend draws nothing, even
 * if m_trend is set.
 */
#include "Graphics/PR_MoveoutTrendLocations.h"

#include "Graphics/PR_MoveoutTrendTools.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrendData_Location.h"

#include <algorithm>

namespace Velmora {

using namespace PR_MoveoutTrendTools;

PR_MoveoutTrendLocations::PR_MoveoutTrendLocations(std::shared_ptr<Program_Merge> merge)
    : m_color(Red), m_merge(std::move(merge))
{
}

PR_MoveoutTrendLocations::PR_MoveoutTrendLocations(std::shared_ptr<MoveoutTrendData> trend)
    : m_color(Red), m_trend(std::move(trend))
{
}

void PR_MoveoutTrendLocations::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                                 std::shared_ptr<Painter_ColorArray>, int)
{
    const auto trend = trendOf(m_merge, m_trend);
    if (!trend || !viewport)
        return;
    const Viewport2D& v = *viewport;
    for (int i = 0; i < int(trend->m_locations.size()); ++i) {
        const auto l = trend->get(i);
        if (l)
            square(painter, v, l->m_x, l->m_y, 6, QBrush(l->m_offsets.empty() ? Yellow : Green));
    }
    // Drawn after the squares so that it stays on top. Its arms reach 8 pixels from the centre
    // against the squares' 6, so they stick out on each side.
    if (const auto c = trend->m_current) {
        const int px = PR_Pixels::x(v, c->m_x), py = PR_Pixels::y(v, c->m_y);
        painter.setPen(PR_Pixels::pen(Magenta, 3));
        painter.drawLine(px - 8, py, px + 8, py);
        painter.drawLine(px, py - 8, px, py + 8);
    }
}

} // namespace Velmora
