#include "SWI/SWI_VelocityGuide_PR.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"

#include <QPainter>
#include <QPolygonF>

namespace Velmora {

void SWI_VelocityGuide_PR::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                             std::shared_ptr<Painter_ColorArray>, int)
{
    // A frequency or velocity that is not positive gives no period or moveout: nothing to draw
    // (and the band loop would never end).
    if (!m_visible || !viewport || !(m_frequency > 0) || !(m_velocity > 0))
        return;
    const Viewport2D& v = *viewport;
    const QColor colour(0, 0, 255, 60);
    painter.save();
    painter.setPen(PR_Pixels::pen(colour, 0));
    painter.setBrush(colour);
    const double period = 1000 / m_frequency;
    const double left = v.m_ViewXMin, right = v.m_ViewXMax;
    const double moveout = (right - left) * 1000 / m_velocity;
    const auto px = [&](double x, double t) { return QPointF(v.m_ScaleX * x + v.m_OffsetX, v.m_ScaleY * t + v.m_OffsetY); };
    for (double t = v.m_ViewYMin; t < v.m_ViewYMax; t += 2 * period)
        painter.drawPolygon(QPolygonF({px(left, t), px(left, t + period), px(right, t + period + moveout),
                                       px(right, t + moveout)}));
    painter.restore();
}

} // namespace Velmora
