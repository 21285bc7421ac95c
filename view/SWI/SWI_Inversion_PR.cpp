/*
 * Each call reads the layers from the inversion in m_data afresh, so bounds and drawing follow
 * what it holds at that moment; without data or a target, nothing happens.
 */
#include "SWI/SWI_Inversion_PR.h"

#include "SWI/SWI_Inversion.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"

namespace Velmora {

void SWI_Inversion_PR::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (m_data && x && y)
        layerBounds(layersOf(*m_data), *x, *y);
}

void SWI_Inversion_PR::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                      std::shared_ptr<Painter_ColorArray>, int)
{
    if (m_data && viewport)
        drawLayers(layersOf(*m_data), painter, *viewport);
}

} // namespace Velmora
