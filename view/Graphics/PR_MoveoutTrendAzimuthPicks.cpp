/*
 * Plots the entries of the current azimuthal location by offset and folded azimuth, coloured by
 * time. The bounds methods widen the world and colour ranges, and the base paint then places the
 * entries through the viewport and colour array it is given. That paint also stores pixel
 * positions in the shared entries, so those positions belong to the latest paint.
 */
#include "Graphics/PR_MoveoutTrendAzimuthPicks.h"

#include "Gather/Gather.h"
#include "Graphics/PR_MoveoutTrendTools.h"
#include "Graphics/Painter_ColorArray.h"
#include "Refraction/MoveoutTrend_Azimuth.h"
#include "Refraction/MoveoutTrend_Azimuth_Entry.h"
#include "Refraction/MoveoutTrend_Azimuth_Location.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

using namespace PR_MoveoutTrendTools;

PR_MoveoutTrendAzimuthPicks::PR_MoveoutTrendAzimuthPicks(std::shared_ptr<Program_Merge> merge)
    : m_merge(std::move(merge))
{
}

std::shared_ptr<MoveoutTrend_Azimuth_Location> PR_MoveoutTrendAzimuthPicks::current() const
{
    if (!m_merge || !m_merge->m_moveoutTrendAzimuth)
        return nullptr;
    return m_merge->m_moveoutTrendAzimuth->m_current;
}

void PR_MoveoutTrendAzimuthPicks::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    // A gather of at most one trace leaves the bounds untouched, as does a missing current
    // location.
    if (!current() || !x || !y || !m_gather || m_gather->traceCount() <= 1)
        return;
    x->expand(m_gather->headerMaximum(WG::Trace, WG::Distance, 100));
    x->expand(0.0);
    y->expand(0.0);
    y->expand(Pi);
}

void PR_MoveoutTrendAzimuthPicks::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    const auto c = current();
    if (!c || !values)
        return;
    for (const auto& e : c->m_entries)
        if (e)
            values->expand(e->m_time + 100);
    values->expand(0.0);
}

void PR_MoveoutTrendAzimuthPicks::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                                 std::shared_ptr<Painter_ColorArray> colors, int)
{
    const auto c = current();
    if (!c || !viewport || !colors)
        return;
    const Viewport2D& v = *viewport;
    for (const auto& e : c->m_entries) {
        if (!e)
            continue;
        // Folding puts opposite directions at one height: -0.5 becomes -0.5 + Pi, about 2.64.
        const double a = foldAzimuth(e->m_azimuth);
        if (!std::isfinite(a)) {
            // Not drawn, so not found under the mouse either.
            e->m_pixelX = -999999;
            e->m_pixelY = -999999;
            continue;
        }
        // Stored before the brush is looked up, so an entry whose time gets no colour still has a
        // current pixel position.
        e->m_pixelX = PR_Pixels::x(v, e->m_offset);
        e->m_pixelY = PR_Pixels::y(v, a);
        bool drawn = false;
        const QBrush* brush = colors->brush(e->m_time, &drawn);
        if (drawn && brush)
            painter.fillRect(QRect(QPoint(e->m_pixelX - 4, e->m_pixelY - 4), QPoint(e->m_pixelX + 4, e->m_pixelY + 4)),
                             *brush);
    }
}

} // namespace Velmora
