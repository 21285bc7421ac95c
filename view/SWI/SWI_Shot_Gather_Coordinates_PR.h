#pragma once

// On a shot map: every shot gather of the project as a 5 x 5 pixel square coloured by its trace
// count (at the source, or at the midpoint with m_use_source off) in the base layer, and in the
// overlay a red line from source to receiver for each trace of the processed active gather.

#include "Graphics/PRInterface.h"

#include <memory>

namespace Velmora {

class SWI_Model;

class SWI_Shot_Gather_Coordinates_PR : public PRInterface {
    Q_OBJECT
public:
    SWI_Shot_Gather_Coordinates_PR() = default;

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    std::shared_ptr<SWI_Model> m_project;
    bool m_use_source = true;
};

} // namespace Velmora
