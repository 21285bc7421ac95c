/*
 * Walks the project's pick lists, looks up the gather stored under the same id, and marks its
 * midpoint in pixel coordinates on the overlay layer. The active gather is marked last, on top of
 * the dots and whether or not it has picks.
 */
#include "SWI/SWI_ShotPickLocations_PR.h"

#include "SWI/SWI_Model.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shot_Gather.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"

#include <QPainter>

namespace Velmora {

void SWI_ShotPickLocations_PR::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                                 std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_project || !viewport)
        return;
    const Viewport2D& v = *viewport;
    painter.save();
    painter.setPen(PR_Pixels::pen(QColor(0, 0, 0), 1));
    for (const auto& [id, list] : m_project->PickLists) {
        const auto g = m_project->Gathers.find(id);
        if (list->m_picks.empty() || g == m_project->Gathers.end())
            continue;
        const int x = PR_Pixels::x(v, g->second->m_midpointEasting), y = PR_Pixels::y(v, g->second->m_midpointNorthing);
        painter.setBrush(QColor(0, 0, 0));
        // A QRect built from two corner points includes both, so this black disc's rectangle is 7
        // pixels wide (x - 3 to x + 3). The cyan one is 5, which leaves a black rim.
        painter.drawEllipse(QRect(QPoint(x - 3, y - 3), QPoint(x + 3, y + 3)));
        painter.setBrush(QColor(0, 255, 255));
        painter.drawEllipse(QRect(QPoint(x - 2, y - 2), QPoint(x + 2, y + 2)));
    }
    if (const auto& a = m_project->ActiveGather) {
        const int x = PR_Pixels::x(v, a->m_midpointEasting), y = PR_Pixels::y(v, a->m_midpointNorthing);
        painter.setPen(PR_Pixels::pen(QColor(0, 0, 0), 3));
        painter.drawLine(x - 8, y, x + 8, y);
        painter.drawLine(x, y - 8, x, y + 8);
    }
    painter.restore();
}

} // namespace Velmora
