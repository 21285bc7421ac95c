#pragma once

// On a shot map: a cyan dot at the midpoint of every shot that has picks, and a black cross at
// the active shot.

#include "Graphics/PRInterface.h"

#include <memory>

namespace Velmora {

class SWI_Model;

class SWI_ShotPickLocations_PR : public PRInterface {
    Q_OBJECT
public:
    SWI_ShotPickLocations_PR() = default;

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    std::shared_ptr<SWI_Model> m_project;
};

} // namespace Velmora
