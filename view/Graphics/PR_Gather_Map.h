#pragma once

// The shot (red X) and station (blue +) positions of every trace of one gather. A trace without
// station coordinates is drawn and bounded at (−9999, −9999), as its iterator reports it.

#include "Graphics/PRInterface.h"

#include <memory>

namespace Velmora {

class Gather;

class PR_Gather_Map : public PRInterface {
    Q_OBJECT
public:
    explicit PR_Gather_Map(std::shared_ptr<Gather> gather);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    std::shared_ptr<Gather> m_gather;
    double m_scaleX = 1, m_offsetX = 0, m_scaleY = 1, m_offsetY = 0;
};

} // namespace Velmora
