#include "Graphics/PR_CursorTrack.h"

#include "Graphics/PR_Pixels.h"

#include <QPainter>

namespace Velmora {

PR_CursorTrack::PR_CursorTrack() : m_pen(PR_Pixels::pen(QColor(88, 88, 88), 1)) {}

void PR_CursorTrack::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                       std::shared_ptr<Painter_ColorArray>, int)
{
    if (!viewport || !viewport->m_Valid)
        return;
    const Viewport2D& v = *viewport;
    painter.setPen(m_pen);
    if (m_drawVertical) {
        const int px = PR_Pixels::x(v, m_x);
        painter.drawLine(px, 0, px, v.m_Height);
    }
    if (m_drawHorizontal) {
        const int py = PR_Pixels::y(v, m_y);
        painter.drawLine(0, py, v.m_Width, py);
    }
}

} // namespace Velmora
