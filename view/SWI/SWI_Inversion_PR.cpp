#include "SWI/SWI_Inversion_PR.h"

#include "SWI/SWI_LayerProfile.h"
#include "SWI/SWI_Inversion.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"

namespace Velmora {

namespace {
SWI_LayerProfile::Layers layersOf(const SWI_Inversion& d)
{
    return {d.N, d.H, d.Vp, d.Vs};
}
} // namespace

void SWI_Inversion_PR::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (m_data && x && y)
        SWI_LayerProfile::bounds(layersOf(*m_data), m_factor, m_show_vp, *x, *y);
}

void SWI_Inversion_PR::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport, std::shared_ptr<Painter_ColorArray>,
                          int)
{
    if (m_data && viewport)
        SWI_LayerProfile::draw(layersOf(*m_data), m_factor, m_show_vp, m_vs_color, m_vp_color, m_pen_width, painter,
                               *viewport);
}

} // namespace Velmora
