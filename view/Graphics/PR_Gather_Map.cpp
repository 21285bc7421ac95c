/*
 * Marks both ends of every trace on a map. Bounds and drawing each walk the gather with a fresh
 * iterator, so they cover the same positions and neither depends on the other having run.
 */
#include "Graphics/PR_Gather_Map.h"

#include "Gather/Gather_Iterator.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

namespace Velmora {

PR_Gather_Map::PR_Gather_Map(std::shared_ptr<Gather> gather) : m_gather(std::move(gather)) {}

void PR_Gather_Map::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_gather || !x || !y)
        return;
    Gather_Iterator it(m_gather);
    // next() has to succeed before the coordinate fields are read, so an empty gather leaves the
    // bounds untouched.
    while (it.next()) {
        x->expand(it.m_shotX);
        x->expand(it.m_stationX);
        y->expand(it.m_shotY);
        y->expand(it.m_stationY);
    }
}

void PR_Gather_Map::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                   std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_gather || !viewport)
        return;
    const Viewport2D& v = *viewport;
    // These members keep the transform of the last render; the positions below come from the
    // viewport itself.
    m_scaleX = v.m_ScaleX;
    m_offsetX = v.m_OffsetX;
    m_scaleY = v.m_ScaleY;
    m_offsetY = v.m_OffsetY;
    const QPen red = PR_Pixels::pen(QColor(255, 0, 0), 3), blue = PR_Pixels::pen(QColor(0, 0, 255), 3);
    Gather_Iterator it(m_gather);
    while (it.next()) {
        const int sx = PR_Pixels::x(v, it.m_shotX), sy = PR_Pixels::y(v, it.m_shotY);
        painter.setPen(red);
        // The arms are five pixels long whatever the zoom.
        painter.drawLine(sx - 5, sy - 5, sx + 5, sy + 5);
        painter.drawLine(sx + 5, sy - 5, sx - 5, sy + 5);
        // Drawn after the shot, so the station's mark lies on top where the two coincide.
        const int rx = PR_Pixels::x(v, it.m_stationX), ry = PR_Pixels::y(v, it.m_stationY);
        painter.setPen(blue);
        painter.drawLine(rx - 5, ry, rx + 5, ry);
        painter.drawLine(rx, ry - 5, rx, ry + 5);
    }
}

} // namespace Velmora
