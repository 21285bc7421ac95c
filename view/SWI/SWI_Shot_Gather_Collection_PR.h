#pragma once

// A shot-map renderable that holds the project and draws nothing; the curve-picker map adds it.

#include "Graphics/PRInterface.h"

#include <memory>

namespace Velmora {

class SWI_Model;

class SWI_Shot_Gather_Collection_PR : public PRInterface {
    Q_OBJECT
public:
    SWI_Shot_Gather_Collection_PR() = default;

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    std::shared_ptr<SWI_Model> m_project;
};

} // namespace Velmora
