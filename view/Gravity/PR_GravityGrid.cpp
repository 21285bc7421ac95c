/*
 * Draws a binned grid in separate passes: world bounds, colour bounds, cells, then outline. The
 * colour, cell and outline passes first ask usable(), and read only after it has matched the sizes
 * of the value and valid arrays. Colour bounds and cells both skip invalid cells, so the colour
 * scale covers just what can be drawn. Hiding the grid stops those two passes but neither the
 * world bounds nor the outline.
 */
#include "Gravity/PR_GravityGrid.h"

#include "Gravity/GravityGrid.h"
#include "Gravity/GravityOutline.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

#include <algorithm>
#include <iostream>

namespace Velmora {

namespace {

// Whether the grid holds both arrays with matching sizes, so the cell loops stay inside them.
bool usable(const std::shared_ptr<GravityGrid>& g)
{
    return g && g->m_array && g->m_valid && g->m_array->m_length1 == g->m_valid->m_length1 &&
           g->m_array->m_length2 == g->m_valid->m_length2;
}

} // namespace

PR_GravityGrid::PR_GravityGrid() : m_outlinePen(PR_Pixels::pen(Qt::black, 1)) {}

int PR_GravityGrid::cellSize(double scaleX) const
{
    if (!m_fillCells || !m_grid)
        return 3;
    // The 2 extra pixels let neighbouring squares overlap, so rounding leaves no gaps. An odd side
    // gives the square a middle pixel for the cell centre. A bin of 100 at scale 0.065 gives 6 + 2
    // = 8, raised to 9, with 4 pixels on either side of the centre.
    int size = std::max(3, int(m_grid->m_binSize * scaleX) + 2);
    if (size % 2 == 0)
        ++size;
    return size;
}

void PR_GravityGrid::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_grid || !x || !y)
        return;
    std::cout << "PR_GravityGrid::pri_WorldBounds m_grid->Size " << m_grid->m_binSize << std::endl;
    // Visibility is not tested, so hiding the grid does not change the extent of the plot.
    m_grid->worldValidRange(x, y);
    std::cout << "PR_GravityGrid bx " << (x->m_valid ? 1 : 0) << std::endl;
    std::cout << "PR_GravityGrid by " << (y->m_valid ? 1 : 0) << std::endl;
}

void PR_GravityGrid::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (!m_grid || !values)
        return;
    std::cout << "PR_GravityGrid::pri_ColorBounds m_grid->Size " << m_grid->m_binSize << std::endl;
    // A hidden grid must not stretch the colour scale of what remains visible.
    if (!m_visible || !usable(m_grid))
        return;
    const auto& a = *m_grid->m_array;
    const auto& v = *m_grid->m_valid;
    for (int32_t i = 0; i < a.m_length1; ++i)
        for (int32_t j = 0; j < a.m_length2; ++j)
            if (v.m_data[i][j])
                values->expand(a.m_data[i][j]);
}

void PR_GravityGrid::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                    std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!m_visible || !usable(m_grid) || !viewport || !viewport->m_Valid || !colors)
        return;
    const int size = cellSize(viewport->m_ScaleX);
    const int half = size / 2;
    const auto& a = *m_grid->m_array;
    const auto& v = *m_grid->m_valid;
    painter.setPen(Qt::NoPen);
    for (int32_t i = 0; i < a.m_length1; ++i) {
        // The column position depends on i alone, so it is worked out once per column.
        const int px = PR_Pixels::x(*viewport, m_grid->coordX(i)) - half;
        for (int32_t j = 0; j < a.m_length2; ++j) {
            if (!v.m_data[i][j])
                continue;
            bool drawn = false;
            QBrush* brush = colors->brush(a.m_data[i][j], &drawn);
            // A value for which the colours report nothing to draw leaves the background showing.
            if (!drawn || !brush)
                continue;
            painter.fillRect(px, PR_Pixels::y(*viewport, m_grid->coordY(j)) - half, size, size, *brush);
        }
    }
}

void PR_GravityGrid::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                       std::shared_ptr<Painter_ColorArray>, int)
{
    // m_visible is left out on purpose of the test: the outline has its own switch and can stand
    // without the cells.
    if (!m_outline || !usable(m_grid) || !viewport || !viewport->m_Valid)
        return;
    const auto& v = *m_grid->m_valid;
    const auto grid = m_grid;
    const auto lines = gravityOutlineSegments(
        v.m_length1, v.m_length2, [&v](int i, int j) { return v.m_data[i][j]; },
        [grid](int i, int j, double& x, double& y) {
            x = grid->coordX(i);
            // The callback gives cell centres, so half a bin is passed along as the distance from
            // a centre to the cell's edge.
            y = grid->coordY(j);
        },
        m_grid->m_binSize / 2, *viewport);
    painter.setPen(m_outlinePen);
    painter.drawLines(lines.data(), int(lines.size()));
}

} // namespace Velmora
