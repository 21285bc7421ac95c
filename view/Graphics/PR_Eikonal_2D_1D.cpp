/*
 * Turns the solver grid's first column into a list of step-profile cells and leaves bounds and
 * drawing to PR_StepProfile. Both overrides rebuild the list on every call, so nothing is cached
 * and a changed model shows at the next call.
 */
#include "Graphics/PR_Eikonal_2D_1D.h"

#include "Graphics/PR_StepProfile.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/KeyNames.h"
#include "VNS/Eikonal_2D.h"
#include "VNS/Eikonal_2D_1D.h"

namespace Velmora {

namespace {

// Cell i centred at the solver's top − i·spacing, usable where rays crossed it.
PR_StepProfile::Profile cellsOf(const Eikonal_2D_1D* model)
{
    PR_StepProfile::Profile profile;
    if (!model || !model->Profile)
        return profile;
    const Eikonal_2D& grid = *model->Profile;
    const double dz = profile.dz = grid.m_spacing;
    // Looked up, not made: asking the solver would add an array to it.
    const auto found = grid.m_data2d.find(WG::Slowness);
    // Without a slowness array the list keeps its full length, but no cell is usable.
    const auto slowness = found == grid.m_data2d.end() ? nullptr : found->second;
    const auto& rays = model->m_pickCount;
    for (int i = 0; i < grid.m_nodeCountZ; ++i) {
        PR_StepProfile::Cell c;
        c.centre = grid.m_maxZ - i * dz;
        // The order matters: each pointer and index is tested before the read that depends on it.
        c.usable = rays && uint64_t(i) < rays->length() && rays->m_data[i] > 0 && slowness &&
                   i < slowness->m_length2;
        if (c.usable)
            c.slowness = slowness->m_data[0][i];
        // Unusable cells are added too, which keeps the list index equal to the grid row. With top
        // 100 and spacing 10, entry 3 is centred at 70.
        profile.cells.push_back(c);
    }
    return profile;
}

} // namespace

PR_Eikonal_2D_1D::PR_Eikonal_2D_1D(std::shared_ptr<Eikonal_2D_1D> model) : m_color(0, 0, 255), m_model(std::move(model))
{
}

void PR_Eikonal_2D_1D::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    PR_StepProfile::bounds(cellsOf(m_model.get()), x, y, m_useVelocityRange, m_velocityMin, m_velocityMax);
}

void PR_Eikonal_2D_1D::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                      std::shared_ptr<Painter_ColorArray>, int)
{
    PR_StepProfile::draw(painter, viewport, cellsOf(m_model.get()), m_color, m_width);
}

} // namespace Velmora
