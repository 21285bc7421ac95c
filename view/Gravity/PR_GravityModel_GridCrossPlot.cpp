/*
 * Plots the values of one grid against those of another for the nodes in a square window round a
 * centre point. The constructor picks the nodes once, keeping those valid in both grids; the
 * bounds and drawing passes then only walk that list. Both axes are therefore grid values, not map
 * positions. Values are read afresh on each pass, so the arrays must keep at least the size they
 * had at construction.
 */
#include "Gravity/PR_GravityModel_GridCrossPlot.h"

#include "Gravity/GravityModel_Grid.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

#include <algorithm>

namespace Velmora {

PR_GravityModel_GridCrossPlot::PR_GravityModel_GridCrossPlot(std::shared_ptr<GravityModel_Grid> first,
                                                             std::shared_ptr<GravityModel_Grid> second, double originX,
                                                             double originY, double spacing, double centreX,
                                                             double centreY, int halfWidth)
    : m_first(std::move(first)), m_second(std::move(second)), m_originX(originX), m_originY(originY),
      m_spacing(spacing), m_centreX(centreX), m_centreY(centreY), m_halfWidth(halfWidth)
{
    // Guards the divisions below; the node list stays empty, so nothing is drawn and no bounds
    // grow.
    if (m_spacing == 0)
        return;
    // Adding 0.5 before the cast picks the nearest node: origin 1000, spacing 100 and centre 1260
    // give 2.6 + 0.5 = 3.1, so column 3.
    m_centreColumn = int((m_centreX - m_originX) / m_spacing + 0.5);
    m_centreRow = int((m_centreY - m_originY) / m_spacing + 0.5);
    if (!m_first || !m_second || !m_first->readOk() || !m_second->readOk())
        return;
    // Column and row are checked against both grids, so no read leaves either array even when
    // the two grids differ in size.
    const int columns = std::min(m_first->m_values->m_length1, m_second->m_values->m_length1);
    const int rows = std::min(m_first->m_values->m_length2, m_second->m_values->m_length2);
    // The window has 2 × halfWidth + 1 nodes a side, so a half width of 2 takes up to 25 nodes.
    // Near an edge it is clipped, not shifted.
    for (int i = m_centreColumn - m_halfWidth; i <= m_centreColumn + m_halfWidth; ++i) {
        if (i < 0 || i >= columns)
            continue;
        for (int j = m_centreRow - m_halfWidth; j <= m_centreRow + m_halfWidth; ++j) {
            if (j < 0 || j >= rows)
                continue;
            if (m_first->valid(i, j) && m_second->valid(i, j))
                m_nodes.emplace_back(i, j);
        }
    }
}

void PR_GravityModel_GridCrossPlot::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!x || !y)
        return;
    // The grids need no null test here, because m_nodes has entries only when both passed the
    // constructor's checks.
    for (const auto& [i, j] : m_nodes) {
        x->expand(m_first->m_values->get(i, j));
        y->expand(m_second->m_values->get(i, j));
    }
}

void PR_GravityModel_GridCrossPlot::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                                   std::shared_ptr<Painter_ColorArray>, int)
{
    if (!viewport || !viewport->m_Valid)
        return;
    painter.setPen(Qt::NoPen);
    for (const auto& [i, j] : m_nodes) {
        const int px = PR_Pixels::x(*viewport, m_first->m_values->get(i, j));
        const int py = PR_Pixels::y(*viewport, m_second->m_values->get(i, j));
        // Starting 3 pixels back centres the 7-pixel square on the point.
        painter.fillRect(px - 3, py - 3, 7, 7, Qt::black);
    }
}

} // namespace Velmora
