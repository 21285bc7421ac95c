/*
 * Passes the bounds and the drawing of a layered model to SWI_LayerProfile with one shared unit
 * factor and P switch, so extent and staircase agree.
 */
#include "SWI/SWI_DepthProfile_PR.h"

namespace Velmora {

void SWI_DepthProfile_PR::layerBounds(const SWI_LayerProfile::Layers& layers, Bounds& x, Bounds& y) const
{
    SWI_LayerProfile::bounds(layers, m_factor, m_show_vp, x, y);
}

void SWI_DepthProfile_PR::drawLayers(const SWI_LayerProfile::Layers& layers, QPainter& painter,
                                     const Viewport2D& viewport) const
{
    SWI_LayerProfile::draw(layers, m_factor, m_show_vp, m_vs_color, m_vp_color, m_pen_width, painter, viewport);
}

} // namespace Velmora
