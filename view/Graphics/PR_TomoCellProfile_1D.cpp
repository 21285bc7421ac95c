/*
 * Turns a 1-D model's slowness into step-profile cells and leaves bounds and drawing to the shared
 * functions. The cells are rebuilt on every call, so a changed model shows at the next paint
 * without any notice.
 */
#include "Graphics/PR_TomoCellProfile_1D.h"

#include "Graphics/PR_StepProfile.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/KeyNames.h"
#include "VNS/TomoCellProfile.h"
#include "VNS/TomoCellProfile_1D.h"

namespace Velmora {

namespace {

// Cell i centred at the profile's bottom + i·cell size; every cell with a slowness is usable.
PR_StepProfile::Profile cellsOf(const TomoCellProfile_1D* model)
{
    PR_StepProfile::Profile profile;
    // The shared functions return at once on an empty profile.
    if (!model || !model->Profile)
        return profile;
    const TomoCellProfile& p = *model->Profile;
    const double dz = profile.dz = p.CellSize;
    const auto found = p.Data2D.find(WG::Slowness);
    const auto slowness = found == p.Data2D.end() ? nullptr : found->second;
    for (int i = 0; i < p.CellCountZ; ++i) {
        PR_StepProfile::Cell c;
        // With the bottom at −100 and dz = 10, cell 3 is centred at −70.
        c.centre = p.BottomZ + i * dz;
        // A cell without a stored slowness is still added, as unusable, so the staircase breaks
        // there and draw does not join the cells on either side.
        c.usable = slowness && i < slowness->m_length2;
        if (c.usable)
            c.slowness = slowness->m_data[0][i];
        profile.cells.push_back(c);
    }
    return profile;
}

} // namespace

PR_TomoCellProfile_1D::PR_TomoCellProfile_1D(std::shared_ptr<TomoCellProfile_1D> model)
    : m_color(0, 0, 255), m_model(std::move(model))
{
}

void PR_TomoCellProfile_1D::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    PR_StepProfile::bounds(cellsOf(m_model.get()), x, y, m_useVelocityRange, m_velocityMin, m_velocityMax);
}

void PR_TomoCellProfile_1D::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                           std::shared_ptr<Painter_ColorArray>, int)
{
    PR_StepProfile::draw(painter, viewport, cellsOf(m_model.get()), m_color, m_width);
}

} // namespace Velmora
