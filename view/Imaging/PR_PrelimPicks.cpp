/*
 * Marks the stored preliminary peaks of a stack on top of its section. Each trace's inline and
 * crossline headers decide whether it belongs to the section and which picks it has. Its screen
 * column comes from m_screenX, so the wiggle display must have laid out the gather before this
 * overlay is painted.
 */
#include "Imaging/PR_PrelimPicks.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/Viewport2D.h"
#include "Imaging/Image_Pick.h"
#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/Image_Trace_Picks.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Volumes/Grid3D.h"

#include <QPainter>

namespace Velmora {

void PR_PrelimPicks::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                       std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_stack || !m_gather || !viewport || !viewport->m_Valid)
        return;
    GatherDictionary& headers = *m_gather->m_dictionary;
    const int32_t slotInline = headers.index("Trace", "Inline", DataType::Int32);
    const int32_t slotCrossline = headers.index("Trace", "Crossline", DataType::Int32);
    const int32_t half = m_size / 2;
    // Gives the square a middle pixel: 6 becomes 7, and 7 stays.
    m_size = 2 * half + 1;
    const int32_t firstInline = m_stack->m_grid ? m_stack->m_grid->m_inlineMin : 0;
    const int32_t firstCrossline = m_stack->m_grid ? m_stack->m_grid->m_crosslineMin : 0;
    const Viewport2D& v = *viewport;
    for (int i = 0; i < m_gather->traceCount(); ++i) {
        const auto trace = m_gather->getTrace(i, false);
        if (!trace)
            continue;
        const int32_t il = trace->getHeader_Int32(slotInline);
        const int32_t xl = trace->getHeader_Int32(slotCrossline);
        bool member = false;
        if (m_inlineSection)
            member = il == m_inline;
        else if (m_crosslineSection)
            member = xl == m_crossline;
        if (!member || !trace->m_drawn)
            continue;
        // Picks are looked up by offsets from the grid's first lines: inline 105 on a grid
        // starting at 100 is 5.
        const int32_t ii = il - firstInline;
        const int32_t ic = xl - firstCrossline;
        if (!m_stack->picks_prelim_peak_exists(ii, ic))
            continue;
        const auto picks = m_stack->picks_prelim_peak_get(ii, ic);
        if (!picks)
            continue;
        const float time0 = trace->m_initialTime0 + trace->m_timeShift;
        for (const auto& pick : picks->m_picks) {
            // Sample position to vertical world position, then to pixel: position 100 at interval
            // 40 from a start of 0 is 4000 before the viewport is applied.
            const int y = int((pick->m_peakPosition * trace->m_sampleInterval + time0) * v.m_ScaleY + 0.5 +
                              v.m_OffsetY);
            painter.fillRect(trace->m_screenX - half, y - half, m_size, m_size, m_brush);
        }
    }
}

} // namespace Velmora
