/*
 * Grids the velocities of the matching picks at their shots' midpoints and paints the result as
 * square cells. The constructor does all the gridding; the drawing methods only read m_values, so
 * a change of picks, mode or frequency needs a new object. m_hasData ties them together: until a
 * pick has matched, no bounds are reported and nothing is painted.
 */
#include "SWI/SWI_PickedTime_PR.h"

#include "SWI/SWI_Math.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_Pick.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shot_Gather.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Grids/Interpolator_SimpleGrid.h"

#include <QPainter>

#include <cmath>
#include <iostream>

namespace Velmora {

SWI_PickedTime_PR::SWI_PickedTime_PR(std::shared_ptr<SWI_Model> project, std::shared_ptr<SWI_Math> workspace,
                                     int mode, double frequency)
    : m_project(std::move(project))
    , m_workspace(std::move(workspace))
    , m_mode(mode)
    , m_frequency(frequency)
    , m_xRange(Bounds::instance())
    , m_yRange(Bounds::instance())
{
    // Returning here leaves m_grid and m_values null, which is why the methods below test
    // m_hasData first.
    if (!m_project || !m_workspace || m_project->PickLists.empty())
        return;
    // Set before the loops because it is both the margin around the shots and the grid step.
    m_cellSize = m_project->m_units == "Feet" ? 300 : 100;
    // Every gather counts, picked or not, so the area is the same for each mode and frequency. The
    // margin gives even a lone shot some width: easting 1000 with a cell of 100 spans 900 to 1100.
    for (const auto& [id, g] : m_project->Gathers) {
        m_xRange->expand(g->m_midpointEasting - m_cellSize);
        m_xRange->expand(g->m_midpointEasting + m_cellSize);
        m_yRange->expand(g->m_midpointNorthing - m_cellSize);
        m_yRange->expand(g->m_midpointNorthing + m_cellSize);
    }
    m_grid = Interpolator_SimpleGrid::instance(m_cellSize, m_xRange, m_yRange);
    int orphans = 0;
    for (const auto& [id, list] : m_project->PickLists) {
        const auto g = m_project->Gathers.find(id);
        if (g == m_project->Gathers.end()) {
            ++orphans;
            continue;
        }
        // The match is strict and less than one step either way: at 10 with a step of 0.5, picks
        // at 9.6 and 10.4 are taken and one at 10.5 is not. A pick lying between two listed
        // frequencies thus appears on both maps.
        for (const auto& p : list->m_picks)
            if (p->m_mode == m_mode && std::fabs(p->m_frequency - m_frequency) < m_workspace->m_frequencyStep) {
                m_grid->add(g->second->m_midpointEasting, g->second->m_midpointNorthing, float(p->m_velocity), 1.0f);
                m_hasData = true;
            }
    }
    // Pick lists of shots the project no longer holds are a routine state of old projects: one
    // line per map, not a report per list that could end the process.
    if (orphans > 0)
        std::cout << "SWI_PickedTime_PR::SWI_PickedTime_PR BAD ID " << orphans << " pick lists without a shot gather"
                  << std::endl;
    // The grid is finished only if something was added to it.
    if (m_hasData) {
        m_values = m_grid->finish(20, false);
        m_values->m_rangeStale = true;
    }
}

SWI_PickedTime_PR::~SWI_PickedTime_PR() = default;

void SWI_PickedTime_PR::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_hasData || !x || !y)
        return;
    x->expand(m_xRange);
    y->expand(m_yRange);
}

void SWI_PickedTime_PR::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (!m_hasData || !values || !m_values)
        return;
    values->expand(m_values->min());
    values->expand(m_values->max());
}

void SWI_PickedTime_PR::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                       std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!m_hasData || !viewport || !colors || !m_values)
        return;
    const Viewport2D& v = *viewport;
    // The + 1 makes up for the truncation, so neighbouring cells overlap rather than leave gaps:
    // 12.3 pixels become 13. The x scale sets both sides.
    const int s = int(v.m_ScaleX * m_cellSize) + 1;
    for (int i = 0; i < m_values->m_length1; ++i)
        for (int j = 0; j < m_values->m_length2; ++j) {
            // The first index runs along easting and the second along northing, and each cell is
            // centred on its node: with m_xMin 900 and a cell of 100, i = 2 is centred at 1100.
            const int px = PR_Pixels::x(v, m_grid->m_xMin + i * m_cellSize);
            const int py = PR_Pixels::y(v, m_grid->m_yMin + j * m_cellSize);
            bool drawn = false;
            const QBrush* brush = colors->brush(double(m_values->m_data[i][j]), &drawn);
            // A value for which the colour array gives no brush leaves its cell unpainted.
            if (brush)
                painter.fillRect(px - s / 2, py - s / 2, s, s, *brush);
        }
}

} // namespace Velmora
