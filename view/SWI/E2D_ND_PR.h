#pragma once

// The depth nodes of an elastic model as velocity-depth curves sampled every depth unit, linear between
// the nodes: S always, P on request; a definition of fewer than 2 nodes draws nothing.
// Only pri_WorldBounds and pri_RenderBase draw; the owner sets the data and the settings.

#include "SWI/SWI_DepthProfile_PR.h"

#include <memory>

namespace Velmora {

class Elastic2D_NodeDefinition;

class E2D_ND_PR : public SWI_DepthProfile_PR {
    Q_OBJECT
public:
    E2D_ND_PR() = default;
    ~E2D_ND_PR() override = default;

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;

    std::shared_ptr<Elastic2D_NodeDefinition> m_data;
};

} // namespace Velmora
