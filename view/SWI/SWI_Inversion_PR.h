#pragma once

// The model of a layered inversion as velocity-depth staircases: S always, P on request. It is
// read while it is drawn, so the owner hands it one that no run is changing.
// Only pri_WorldBounds and pri_RenderBase draw; the owner sets the data and the settings.

#include "SWI/SWI_DepthProfile_PR.h"

#include <memory>

namespace Velmora {

class SWI_Inversion;

class SWI_Inversion_PR : public SWI_DepthProfile_PR {
    Q_OBJECT
public:
    SWI_Inversion_PR() = default;
    ~SWI_Inversion_PR() override = default;

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;

    std::shared_ptr<SWI_Inversion> m_data;
};

} // namespace Velmora
