/*
 * Draws a regular grid of model nodes, placing each from the origin and spacing held here, since
 * the positions are not read from the grid object. The passes that read the arrays go through
 * usable() first and do nothing when it fails. Colour bounds and node squares cover the same
 * nodes, so each coloured value lies within the range it contributed to. The valid array shapes
 * only the outline.
 */
#include "Gravity/PR_GravityModel_Grid.h"

#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityOutline.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

namespace Velmora {

namespace {

bool usable(const std::shared_ptr<GravityModel_Grid>& g)
{
    // The order matters: the pointer and readOk() are tested before the arrays are dereferenced
    // for their sizes. Equal sizes let the outline use the same node positions as the squares.
    return g && g->readOk() && g->m_values->m_length1 == g->m_valid->m_length1 &&
           g->m_values->m_length2 == g->m_valid->m_length2;
}

} // namespace

PR_GravityModel_Grid::PR_GravityModel_Grid(std::shared_ptr<GravityModel_Grid> grid, double originX, double originY,
                                           double spacing)
    : m_grid(std::move(grid)), m_originX(originX), m_originY(originY), m_spacing(spacing),
      m_outlinePen(PR_Pixels::pen(Qt::black, 1))
{
}

std::shared_ptr<PR_GravityModel_Grid> PR_GravityModel_Grid::instance(std::shared_ptr<GravityModel_Grid> grid,
                                                                     double originX, double originY, double spacing)
{
    return std::make_shared<PR_GravityModel_Grid>(std::move(grid), originX, originY, spacing);
}

int PR_GravityModel_Grid::cellSize(double scaleX) const
{
    // The added pixel makes up for truncation, so neighbours meet without gaps and a far
    // zoomed-out node still covers one pixel. A spacing of 20 at scale 1.27 gives 25 + 1 = 26.
    return int(m_spacing * scaleX) + 1;
}

void PR_GravityModel_Grid::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!usable(m_grid) || !x || !y)
        return;
    x->expand(m_originX);
    // The upper bound lies one spacing past the last node: 50 nodes from 1000 at spacing 100 end
    // at 5900, and the bound is 6000.
    x->expand(m_originX + m_grid->m_values->m_length1 * m_spacing);
    y->expand(m_originY);
    y->expand(m_originY + m_grid->m_values->m_length2 * m_spacing);
}

void PR_GravityModel_Grid::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (!m_visible || !usable(m_grid) || !values)
        return;
    const auto& a = *m_grid->m_values;
    // The valid flags are not consulted because pri_RenderBase() colours invalid nodes too;
    // leaving them out could put drawn values outside the scale.
    for (int32_t i = 0; i < a.m_length1; ++i)
        for (int32_t j = 0; j < a.m_length2; ++j)
            values->expand(a.m_data[i][j]);
}

void PR_GravityModel_Grid::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                          std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!m_visible || !usable(m_grid) || !viewport || !viewport->m_Valid || !colors)
        return;
    const int size = cellSize(viewport->m_ScaleX);
    // The square is shifted back by half its side to centre it on the node; with an even side it
    // reaches one pixel further on the low side.
    const int half = size / 2;
    const auto& a = *m_grid->m_values;
    painter.setPen(Qt::NoPen);
    for (int32_t i = 0; i < a.m_length1; ++i) {
        const int px = PR_Pixels::x(*viewport, m_originX + i * m_spacing) - half;
        for (int32_t j = 0; j < a.m_length2; ++j) {
            bool drawn = false;
            QBrush* brush = colors->brush(a.m_data[i][j], &drawn);
            if (!drawn || !brush)
                continue;
            painter.fillRect(px, PR_Pixels::y(*viewport, m_originY + j * m_spacing) - half, size, size, *brush);
        }
    }
}

void PR_GravityModel_Grid::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                             std::shared_ptr<Painter_ColorArray>, int)
{
    // Independent of m_visible, so the outline can be laid over another grid with this one's
    // squares hidden.
    if (!m_outline || !usable(m_grid) || !viewport || !viewport->m_Valid)
        return;
    const auto& v = *m_grid->m_valid;
    const double ox = m_originX, oy = m_originY, s = m_spacing;
    // The callback returns node positions, and half a spacing is the distance from a node to the
    // edge of its cell.
    const auto lines = gravityOutlineSegments(
        v.m_length1, v.m_length2, [&v](int i, int j) { return v.m_data[i][j]; },
        [ox, oy, s](int i, int j, double& x, double& y) {
            x = ox + i * s;
            y = oy + j * s;
        },
        m_spacing / 2, *viewport);
    painter.setPen(m_outlinePen);
    painter.drawLines(lines.data(), int(lines.size()));
}

} // namespace Velmora
