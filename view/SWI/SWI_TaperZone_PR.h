#pragma once

// The muted parts of a shot's taper zone on a gather (offset across, time in ms down): red
// shading before the fast line and after the slow line, each only when its velocity is set.

#include "Graphics/PRInterface.h"

#include <memory>

namespace Velmora {

class SWI_SimpleTaperZone;

class SWI_TaperZone_PR : public PRInterface {
    Q_OBJECT
public:
    SWI_TaperZone_PR() = default;

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    std::shared_ptr<SWI_SimpleTaperZone> m_taper_zone;
};

} // namespace Velmora
