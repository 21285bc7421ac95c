/*
 * Paints each node of the grid as a point in one colour and widens the plot's world bounds to take
 * in the grid's corners. Both passes first ask usable(), so absent, invalid or empty extents
 * neither change the bounds nor paint.
 */
#include "Graphics/PR_GridExtents.h"

#include "Graphics/PR_Pixels.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Grids/GridExtents.h"

#include <QPainter>
#include <QPolygon>

namespace Velmora {

PR_GridExtents::PR_GridExtents() : m_color(0, 0, 0) {}

bool PR_GridExtents::usable() const
{
    return m_extents && m_extents->valid() && m_extents->m_countU > 0 && m_extents->m_countV > 0;
}

void PR_GridExtents::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!usable() || !x || !y)
        return;
    const int n = m_extents->m_countU, m = m_extents->m_countV;
    // The far corners take the counts themselves as indices: with 3 by 2 nodes the last one drawn
    // is (2, 1), while the bounds reach (3, 2). Either coordinate may depend on both indices, so
    // two opposite corners would not be enough.
    for (auto [i, j] : {std::pair<int, int>{0, 0}, {n, 0}, {0, m}, {n, m}}) {
        x->expand(m_extents->getX(i, j));
        y->expand(m_extents->getY(i, j));
    }
}

void PR_GridExtents::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                    std::shared_ptr<Painter_ColorArray>, int)
{
    if (!usable() || !viewport || !viewport->m_Valid)
        return;
    const Viewport2D& v = *viewport;
    QPolygon points;
    for (int i = 0; i < m_extents->m_countU; ++i)
        for (int j = 0; j < m_extents->m_countV; ++j)
            points << QPoint(PR_Pixels::x(v, m_extents->getX(i, j)), PR_Pixels::y(v, m_extents->getY(i, j)));
    painter.setPen(QPen(m_color));
    painter.drawPoints(points);
}

} // namespace Velmora
