/*
 * Reports the map's extent and colour range from the project's gathers, then paints them with the
 * viewport and colour array it is handed. The base layer needs only each gather's coordinates and
 * trace count, while the overlay reads the trace headers of the processed gather. Without a
 * project or a needed argument each step does nothing.
 */
#include "SWI/SWI_Shot_Gather_Coordinates_PR.h"

#include "SWI/SWI_Model.h"
#include "SWI/SWI_Shot_Gather.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

namespace Velmora {

namespace {
// An entry whose m_gather is null counts as 0 traces, and this same count feeds both the colour
// range and the colour lookup, so the two agree.
int traceCount(const SWI_Shot_Gather& g)
{
    return g.m_gather ? g.m_gather->traceCount() : 0;
}
} // namespace

void SWI_Shot_Gather_Coordinates_PR::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_project || !x || !y)
        return;
    for (const auto& [id, g] : m_project->Gathers) {
        // Source and midpoint both go in, whatever m_use_source says, so switching it does not
        // change the extent reported here.
        x->expand(g->m_midpointEasting);
        x->expand(g->m_shotEasting);
        y->expand(g->m_midpointNorthing);
        y->expand(g->m_shotNorthing);
    }
}

void SWI_Shot_Gather_Coordinates_PR::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (!m_project || !values)
        return;
    for (const auto& [id, g] : m_project->Gathers)
        values->expand(traceCount(*g));
}

void SWI_Shot_Gather_Coordinates_PR::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                                    std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!m_project || !viewport || !colors)
        return;
    const Viewport2D& v = *viewport;
    for (const auto& [id, g] : m_project->Gathers) {
        const int x = PR_Pixels::x(v, m_use_source ? g->m_shotEasting : g->m_midpointEasting);
        const int y = PR_Pixels::y(v, m_use_source ? g->m_shotNorthing : g->m_midpointNorthing);
        bool drawn = false;
        // A null brush leaves the gather undrawn. The square starts 2 pixels up and left of the
        // point and is 5 wide, so it covers x - 2 to x + 2 and is centred.
        if (const QBrush* brush = colors->brush(double(traceCount(*g)), &drawn))
            painter.fillRect(x - 2, y - 2, 5, 5, *brush);
    }
}

void SWI_Shot_Gather_Coordinates_PR::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                                       std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_project || !viewport || !m_project->ProcessedGather || !m_project->ProcessedGather->m_gather)
        return;
    const Viewport2D& v = *viewport;
    const auto& gather = m_project->ProcessedGather->m_gather;
    // All four slots come from the processed gather's own dictionary: the stream may have
    // rebuilt it, so the active gather's slots need not match.
    auto& d = *gather->m_dictionary;
    const int32_t sx = d.index_if_exists("Shot", "Easting"), sy = d.index_if_exists("Shot", "Northing");
    const int32_t rx = d.index_if_exists("Station", "Easting"), ry = d.index_if_exists("Station", "Northing");
    // A negative slot means that the header is absent. A line needs both coordinates of both ends,
    // so one absent header drops all the lines.
    if (sx < 0 || sy < 0 || rx < 0 || ry < 0)
        return;
    painter.save();
    painter.setPen(PR_Pixels::pen(QColor(255, 0, 0), 1));
    for (int i = 0; i < gather->traceCount(); ++i) {
        auto t = gather->getTrace(i, false);
        painter.drawLine(PR_Pixels::x(v, t->getHeader_Double(sx)), PR_Pixels::y(v, t->getHeader_Double(sy)),
                         PR_Pixels::x(v, t->getHeader_Double(rx)), PR_Pixels::y(v, t->getHeader_Double(ry)));
    }
    painter.restore();
}

} // namespace Velmora
