/*
 * Marks the locations of a merge on a map, each as a small filled square with its name beside it,
 * reading the list afresh at every paint so that changes in the merge show at the next one.
 */
#include "Graphics/PR_Location_Map.h"

#include "Graphics/PR_Pixels.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Geometry/Location.h"
#include "Shared/Utf8.h"

#include <QPainter>

namespace Velmora {

PR_Location_Map::PR_Location_Map(std::shared_ptr<Program_Merge> merge)
    : m_merge(std::move(merge)), m_pen(QBrush(QColor(0, 0, 0), Qt::SolidPattern), 1), m_font("Courier", 10)
{
}

void PR_Location_Map::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                        std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_merge || !viewport)
        return;
    painter.setFont(m_font);
    painter.setPen(m_pen);
    const int n = m_merge->location_count();
    for (int i = 0; i < n; ++i) {
        const auto location = m_merge->location_get(i);
        if (!location)
            continue;
        const int px = PR_Pixels::x(*viewport, location->m_x), py = PR_Pixels::y(*viewport, location->m_y);
        // A QRect made from two corner points includes both, so px - 4 to px + 4 covers nine
        // pixels centred on the location.
        painter.fillRect(QRect(QPoint(px - 4, py - 4), QPoint(px + 4, py + 4)), QColor(0, 0, 0));
        painter.drawText(px + 4, py - 4, Utf8::toQt(location->m_name));
    }
}

} // namespace Velmora
