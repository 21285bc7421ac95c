/*
 * Plots the current location of a moveout trend against offset. The bounds and base calls first
 * have the location recompute its velocities and delay times, then use them for the step curves
 * that are switched on. The overlay reads the stored offsets and times instead, so it needs no
 * recomputation. All three get their location from one helper, which yields null when there is
 * nothing to plot.
 */
#include "Graphics/PR_MoveoutTrendSelectedLocation.h"

#include "Graphics/PR_MoveoutTrendTools.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrendData_Location.h"
#include "Shared/Base/Bounds.h"

#include <algorithm>

namespace Velmora {

using namespace PR_MoveoutTrendTools;

PR_MoveoutTrendSelectedLocation::PR_MoveoutTrendSelectedLocation(std::shared_ptr<Program_Merge> merge, bool delayTime,
                                                                 bool velocity, bool picks)
    : m_color(Red), m_drawVelocity(velocity), m_drawDelayTime(delayTime), m_drawPicks(picks), m_merge(std::move(merge))
{
}

PR_MoveoutTrendSelectedLocation::PR_MoveoutTrendSelectedLocation(std::shared_ptr<MoveoutTrendData> trend,
                                                                 bool delayTime, bool velocity, bool picks)
    : m_color(Red), m_drawVelocity(velocity), m_drawDelayTime(delayTime), m_drawPicks(picks), m_trend(std::move(trend))
{
}

// Takes the same arguments in the same order as the merge constructor; no instance is shared, so
// each call gives a new object.
std::shared_ptr<PR_MoveoutTrendSelectedLocation> PR_MoveoutTrendSelectedLocation::instance(
    std::shared_ptr<Program_Merge> merge, bool delayTime, bool velocity, bool picks)
{
    return std::make_shared<PR_MoveoutTrendSelectedLocation>(merge, delayTime, velocity, picks);
}

std::shared_ptr<MoveoutTrendData_Location> PR_MoveoutTrendSelectedLocation::location() const
{
    const auto trend = trendOf(m_merge, m_trend);
    // A current location without offsets counts as none, which spares the callers a separate test
    // for empty data.
    if (!trend || !trend->m_current || trend->m_current->m_offsets.empty())
        return nullptr;
    return trend->m_current;
}

// The enabled curves alone widen the bounds; the picks add nothing of their own, so with both
// curves off the ranges stay as they were.
void PR_MoveoutTrendSelectedLocation::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    const auto l = location();
    if (!l || !x || !y)
        return;
    l->computeVelocityDelayTime();
    const size_t n = std::min(l->m_offsets.size(), l->m_delayTimes.size());
    if (m_drawDelayTime) {
        x->expand(0.0);
        for (size_t i = 0; i < n; ++i) {
            x->expand(l->m_offsets[i]);
            // Leaves a margin of 10 on either side: a delay time of 40 widens y to 30 and 50.
            for (double t : {l->m_delayTimes[i], l->m_delayTimes[i] + 10, l->m_delayTimes[i] - 10})
                y->expand(t);
        }
    }
    if (m_drawVelocity) {
        x->expand(0.0);
        for (size_t i = 0; i < n; ++i) {
            x->expand(l->m_offsets[i]);
            // The same idea with a margin of 500: a velocity of 5000 widens y to 4500 and 5500.
            for (double s : {l->m_velocities[i], l->m_velocities[i] - 500, l->m_velocities[i] + 500})
                y->expand(s);
        }
    }
}

void PR_MoveoutTrendSelectedLocation::drawSteps(QPainter& painter, const Viewport2D& v, const std::vector<double>& d,
                                                const std::vector<double>& values)
{
    // The shorter list sets the count, so unequal lengths cannot run past either end.
    const size_t n = std::min(d.size(), values.size());
    for (size_t i = 0; i < n; ++i) {
        // Each value holds from the previous distance up to its own. Distances 100, 300 with
        // values 5, 8 give a level at 5 from 0 to 100, a riser at 100 and a level at 8 to 300.
        const double from = i == 0 ? 0.0 : d[i - 1];
        painter.drawLine(PR_Pixels::x(v, from), PR_Pixels::y(v, values[i]), PR_Pixels::x(v, d[i]),
                         PR_Pixels::y(v, values[i]));
        if (i + 1 < n)
            painter.drawLine(PR_Pixels::x(v, d[i]), PR_Pixels::y(v, values[i]), PR_Pixels::x(v, d[i]),
                             PR_Pixels::y(v, values[i + 1]));
    }
}

void PR_MoveoutTrendSelectedLocation::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                                     std::shared_ptr<Painter_ColorArray>, int)
{
    const auto l = location();
    if (!l || !viewport)
        return;
    // Repeated here so that the curves do not depend on a bounds call having come first.
    l->computeVelocityDelayTime();
    if (m_drawDelayTime) {
        painter.setPen(PR_Pixels::pen(Red, 3));
        drawSteps(painter, *viewport, l->m_offsets, l->m_delayTimes);
    }
    if (m_drawVelocity) {
        painter.setPen(PR_Pixels::pen(Blue, 3));
        drawSteps(painter, *viewport, l->m_offsets, l->m_velocities);
    }
}

void PR_MoveoutTrendSelectedLocation::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                                        std::shared_ptr<Painter_ColorArray>, int)
{
    const auto l = location();
    if (!l || !viewport || !m_drawPicks)
        return;
    const Viewport2D& v = *viewport;
    const auto& d = l->m_offsets;
    const auto& t = l->m_times;
    const size_t n = std::min(d.size(), t.size());
    // The joining line uses the recorded times, so it is left out when the squares are moved to
    // reduced or flattened times.
    if (!m_reducedTime && !m_flatten) {
        painter.setPen(PR_Pixels::pen(Green, 2));
        for (size_t i = 1; i < n; ++i)
            painter.drawLine(PR_Pixels::x(v, d[i]), PR_Pixels::y(v, t[i]), PR_Pixels::x(v, d[i - 1]),
                             PR_Pixels::y(v, t[i - 1]));
    }
    for (size_t i = 0; i < n; ++i) {
        double y = t[i];
        // Reduced time wins over flattening when both are set. With offset 5000, velocity 10000
        // and time 700, the square goes to 700 - 500 = 200. A zero velocity would divide by zero,
        // so the time is then left as it is.
        if (m_reducedTime)
            y = m_reductionVelocity != 0 ? t[i] - 1000 * d[i] / m_reductionVelocity : t[i];
        else if (m_flatten)
            y = 0;
        square(painter, v, d[i], y, 6, QBrush(Green));
    }
}

} // namespace Velmora
