/*
 * Paints one filled square per entry of the sort's map, in pixel space. The sort supplies the
 * bounds and the counts, the viewport the scale, and the colour array turns each count into a
 * brush. With no sort map the methods return without touching their arguments.
 */
#include "Graphics/PR_DeltaX_DeltaY_Sort_Map.h"

#include "Graphics/Painter_ColorArray.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"
#include "Seismic/DeltaX_DeltaY_Sort_Map.h"

#include <QPainter>

namespace Velmora {

PR_DeltaX_DeltaY_Sort_Map::PR_DeltaX_DeltaY_Sort_Map(std::shared_ptr<DeltaX_DeltaY_Sort_Map> sortMap)
    : m_sortMap(std::move(sortMap))
{
}

void PR_DeltaX_DeltaY_Sort_Map::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_sortMap)
        return;
    m_sortMap->boundsX(x);
    m_sortMap->boundsY(y);
}

void PR_DeltaX_DeltaY_Sort_Map::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (m_sortMap)
        m_sortMap->boundsC(values);
}

void PR_DeltaX_DeltaY_Sort_Map::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                               std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!m_sortMap || !viewport || !colors)
        return;
    const Viewport2D& v = *viewport;
    const double bin = m_sortMap->m_binSize;
    // The x scale sizes the square both ways.
    const int c = int(bin * v.m_ScaleX) + 1, h = c / 2;
    for (const auto& [cell, count] : m_sortMap->m_map) {
        bool drawn = false;
        const QBrush* brush = colors->brush(double(count), &drawn);
        if (!drawn || !brush)
            continue;
        // The centre is converted to pixels before half the side comes off. With bin 25 and x
        // scale 0.25, c is 7 and h is 3, so cell 2 starts three pixels left of world x 50.
        const int left = PR_Pixels::x(v, cell.first * bin) - h;
        const int top = PR_Pixels::y(v, cell.second * bin) - h;
        painter.fillRect(left, top, c, c, *brush);
    }
}

} // namespace Velmora
