/*
 * Marks the locations of an azimuthal trend on a map with filled squares whose colour tells
 * whether a location has entries, choosing the trend again at each paint.
 */
#include "Graphics/PR_MoveoutTrendAzimuthLocations.h"

#include "Graphics/PR_MoveoutTrendTools.h"
#include "Refraction/MoveoutTrend_Azimuth.h"
#include "Refraction/MoveoutTrend_Azimuth_Location.h"

#include <algorithm>

namespace Velmora {

using namespace PR_MoveoutTrendTools;

PR_MoveoutTrendAzimuthLocations::PR_MoveoutTrendAzimuthLocations(std::shared_ptr<Program_Merge> merge)
    : m_color(Red), m_merge(std::move(merge))
{
}

PR_MoveoutTrendAzimuthLocations::PR_MoveoutTrendAzimuthLocations(std::shared_ptr<MoveoutTrend_Azimuth> trend)
    : m_color(Red), m_trend(std::move(trend))
{
}

void PR_MoveoutTrendAzimuthLocations::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                                        std::shared_ptr<Painter_ColorArray>, int)
{
    // A held merge decides even when its trend is null: m_trend is not a fallback then, and
    // nothing is drawn.
    const auto trend = trendOf(m_merge, m_trend);
    if (!trend || !viewport)
        return;
    for (int i = 0; i < int(trend->m_locations.size()); ++i) {
        const auto l = trend->get(i);
        // The half-size 6 gives squares 13 pixels wide at any zoom.
        if (l)
            square(painter, *viewport, l->m_x, l->m_y, 6, QBrush(l->m_entries.empty() ? Yellow : Green));
    }
}

} // namespace Velmora
