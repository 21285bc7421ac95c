/*
 * Draws a thinned set of grid lines over the plot: it takes the grid from the merge, turns node
 * indices into world positions through the grid, and those into pixels through the viewport.
 */
#include "Graphics/PR_ModelGrid.h"

#include "Graphics/PR_Pixels.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Grids/ModelGrid.h"

#include <QPainter>

#include <algorithm>

namespace Velmora {

PR_ModelGrid::PR_ModelGrid(std::shared_ptr<Program_Merge> merge) : m_color(0, 0, 0, 128), m_merge(std::move(merge)) {}

void PR_ModelGrid::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                     std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_merge || !viewport || !m_drawLines)
        return;
    const auto grid = m_merge->grid_get();
    if (!grid)
        return;
    const Viewport2D& v = *viewport;
    painter.setPen(PR_Pixels::pen(m_color, m_width));
    const int nu = grid->m_nodeCountX, nv = grid->m_nodeCountY;
    // A step below 1 would never advance.
    const int step = std::max(1, m_lineStep);
    // Takes node indices, not world coordinates. Both indices go into each world coordinate, so
    // lines need not run parallel to the plot axes.
    const auto line = [&](double u1, double v1, double u2, double v2) {
        painter.drawLine(PR_Pixels::x(v, grid->nodeX(u1, v1)), PR_Pixels::y(v, grid->nodeY(u1, v1)),
                         PR_Pixels::x(v, grid->nodeX(u2, v2)), PR_Pixels::y(v, grid->nodeY(u2, v2)));
    };
    // Counting starts at node 0: with 50 rows and a step of 20, rows 0, 20 and 40 are drawn.
    for (int j = 0; j < nv; j += step)
        line(0, j, nu - 1, j);
    for (int i = 0; i < nu; i += step)
        line(i, 0, i, nv - 1);
}

} // namespace Velmora
