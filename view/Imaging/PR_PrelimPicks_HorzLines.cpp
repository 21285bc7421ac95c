/*
 * Draws one line for each pick of a single location, turning the pick's m_time into a pixel row
 * through the viewport.
 */
#include "Imaging/PR_PrelimPicks_HorzLines.h"

#include "Graphics/Viewport2D.h"
#include "Imaging/Image_Pick.h"
#include "Imaging/Image_Trace_Picks.h"

#include <QPainter>

namespace Velmora {

PR_PrelimPicks_HorzLines::PR_PrelimPicks_HorzLines()
    : m_pen(QBrush(QColor(255, 0, 0, 128), Qt::SolidPattern), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin)
{
}

void PR_PrelimPicks_HorzLines::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                                 std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_picks || !viewport || !viewport->m_Valid)
        return;
    painter.setPen(m_pen);
    for (const auto& pick : m_picks->m_picks) {
        const int y = int(pick->m_time * viewport->m_ScaleY + viewport->m_OffsetY);
        // The ends are painter pixels, not world positions, so horizontal zoom does not move them.
        painter.drawLine(0, y, 3000, y);
    }
}

} // namespace Velmora
