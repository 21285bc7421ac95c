/*
 * Plots each sample of an uphole location as a circle at corrected time and depth.
 * pri_WorldBounds() grows the bounds over the same values that pri_RenderBase() later converts to
 * pixels.
 */
#include "Uphole/PR_UpholeLocation_Time.h"

#include "Graphics/PR_Pixels.h"
#include "Shared/Base/Bounds.h"
#include "Uphole/UpholeSurvey.h"

#include <QPainter>

namespace Velmora {

void PR_UpholeLocation_Time::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    // Without samples the bounds stay untouched, not even widened to zero.
    if (!m_location || m_location->count() < 1 || !x || !y)
        return;
    x->expand(0.0);
    y->expand(0.0);
    for (int i = 0; i < m_location->count(); ++i) {
        x->expand(m_location->time_corrected(i));
        y->expand(m_location->depth(i));
    }
}

void PR_UpholeLocation_Time::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                            std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_location || m_location->count() < 1 || !viewport || !viewport->m_Valid)
        return;
    const Viewport2D& v = *viewport;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(PR_Pixels::pen(QColor(0, 0, 0), m_penWidth));
    for (int i = 0; i < m_location->count(); ++i) {
        const int px = PR_Pixels::x(v, m_location->time_corrected(i));
        const int py = PR_Pixels::y(v, m_location->depth(i));
        // QRect includes both corners, so the box is 5 pixels wide and high, centred on the sample
        // and independent of zoom.
        painter.drawEllipse(QRect(QPoint(px - 2, py - 2), QPoint(px + 2, py + 2)));
    }
}

} // namespace Velmora
