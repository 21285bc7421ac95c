/*
 * Shades two translucent polygons over a gather, each bounded on one side by a straight line, time
 * = offset * 1000 / velocity + intercept, which is mapped to pixels with the viewport's own scale
 * and offset.
 */
#include "SWI/SWI_TaperZone_PR.h"

#include "SWI/SWI_SimpleTaperZone.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"

#include <QPainter>
#include <QPolygonF>

namespace Velmora {

void SWI_TaperZone_PR::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                         std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_taper_zone || !viewport)
        return;
    const Viewport2D& v = *viewport;
    const SWI_SimpleTaperZone& z = *m_taper_zone;
    const QColor colour(255, 0, 0, 120);
    painter.save();
    painter.setPen(PR_Pixels::pen(colour, 0));
    painter.setBrush(colour);
    const double left = v.m_ScaleX * v.m_ViewXMin + v.m_OffsetX, right = v.m_ScaleX * v.m_ViewXMax + v.m_OffsetX;
    // Gives the pixel row of such a line at offset x. With a velocity of 2000 and an intercept of
    // 50, offset 400 lies at 400 * 1000 / 2000 + 50 = 250 ms.
    const auto row = [&](double x, double velocity, double intercept) {
        return v.m_ScaleY * (x * 1000 / velocity + intercept) + v.m_OffsetY;
    };
    // The late side is shaded down to the plot's bottom edge, however tall the plot is.
    const double bottom = v.m_Height;
    // A velocity of 10 or less counts as not set, which also keeps zero out of the division in
    // row().
    if (z.SlowVelocity > 10)
        painter.drawPolygon(QPolygonF({QPointF(left, row(v.m_ViewXMin, z.SlowVelocity, z.SlowTime)),
                                       QPointF(right, row(v.m_ViewXMax, z.SlowVelocity, z.SlowTime)),
                                       QPointF(right, bottom), QPointF(0, bottom)}));
    // The early side is closed along pixel row 0, the top of the plot.
    if (z.FastVelocity > 10)
        painter.drawPolygon(QPolygonF({QPointF(left, row(v.m_ViewXMin, z.FastVelocity, z.FastTime)),
                                       QPointF(right, row(v.m_ViewXMax, z.FastVelocity, z.FastTime)),
                                       QPointF(right, 0), QPointF(0, 0)}));
    painter.restore();
}

} // namespace Velmora
