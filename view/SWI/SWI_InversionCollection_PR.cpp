/*
 * Turns one grid of the collection into a coloured cell map and paints the shot positions over it.
 * The constructor copies the grid once into a PR_Array2D, and the bounds and drawing methods pass
 * their work on to that object. m_cells is the one sign that there is something to show: while it
 * is null, these methods leave their arguments untouched.
 */
#include "SWI/SWI_InversionCollection_PR.h"

#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/SWI_Model.h"
#include "Graphics/PR_Array2D.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

namespace Velmora {

SWI_InversionCollection_PR::SWI_InversionCollection_PR(std::shared_ptr<SWI_Model> project,
                                                       std::shared_ptr<SWI_Inversion_Results_Collection> collection,
                                                       int plotType, int velocityLayer, int thicknessLayer)
    : m_project(std::move(project))
    , m_collection(std::move(collection))
    , m_plotType(plotType)
    , m_velocityLayer(velocityLayer)
    , m_thicknessLayer(thicknessLayer)
{
    if (!m_project || !m_collection || m_collection->ShotMap.empty() || !m_collection->GridsValid)
        return;
    const SWI_Inversion_Results_Collection& c = *m_collection;
    // The lookup uses find because the collection is const here. A missing index gives null, which
    // ends the constructor at the test below.
    const auto pick = [](const std::map<int32_t, std::shared_ptr<Array_Double_2D>>& grids, int k) {
        const auto g = grids.find(k);
        return g == grids.end() ? nullptr : g->second;
    };
    // The two ranges differ by one because the half-space has a velocity but no thickness. With N
    // = 3, velocity accepts 0 to 3 and thickness 0 to 2.
    if (m_plotType == 0 && m_velocityLayer >= 0 && m_velocityLayer <= c.N)
        m_grid = pick(c.GridsVs, m_velocityLayer);
    else if (m_plotType == 1 && m_thicknessLayer >= 0 && m_thicknessLayer < c.N)
        m_grid = pick(c.GridsH, m_thicknessLayer);
    if (!m_grid || !c.XRange || !c.YRange)
        return;
    auto values = Array_Float_2D::instance(m_grid->m_length1, m_grid->m_length2);
    auto mask = Array_Bool_2D::instance(m_grid->m_length1, m_grid->m_length2);
    for (int32_t i = 0; i < m_grid->m_length1; ++i)
        for (int32_t j = 0; j < m_grid->m_length2; ++j) {
            values->m_data[i][j] = float(m_grid->m_data[i][j]);
            mask->put(i, j, true);
        }
    // The values were written straight into m_data, so the array's range is marked as out of date.
    values->m_rangeStale = true;
    // PR_Array2D centres cell [i][j] on (x0 + i·s, y0 + j·s): the grid's nodes, so the lower-left
    // corner of the first cell lies half a cell below and left of the grid's minimum.
    const double s = c.CellSize;
    m_cells = std::make_shared<PR_Array2D>(values, c.XRange->m_min, c.YRange->m_min, s, s);
    m_cells->m_mask = mask;
}

SWI_InversionCollection_PR::~SWI_InversionCollection_PR() = default;

void SWI_InversionCollection_PR::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level)
{
    if (m_cells)
        m_cells->pri_WorldBounds(x, y, level);
}

void SWI_InversionCollection_PR::pri_ColorBounds(std::shared_ptr<Bounds> values, int level)
{
    if (m_cells)
        m_cells->pri_ColorBounds(values, level);
}

void SWI_InversionCollection_PR::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                                std::shared_ptr<Painter_ColorArray> colors, int level)
{
    if (!m_cells || !viewport)
        return;
    // The cells are painted first so that the dots lie on top of them.
    m_cells->pri_RenderBase(painter, viewport, colors, level);
    painter.save();
    painter.setPen(PR_Pixels::pen(QColor(0, 0, 0), 1));
    painter.setBrush(QColor(0, 0, 0));
    for (const auto& [id, shot] : m_collection->ShotMap) {
        const int px = PR_Pixels::x(*viewport, shot->X), py = PR_Pixels::y(*viewport, shot->Y);
        // A QRect built from two corner points includes both, so each dot is 7 pixels wide and
        // centred on its shot. The size is in pixels and does not grow with the zoom.
        painter.drawEllipse(QRect(QPoint(px - 3, py - 3), QPoint(px + 3, py + 3)));
    }
    painter.restore();
}

} // namespace Velmora
