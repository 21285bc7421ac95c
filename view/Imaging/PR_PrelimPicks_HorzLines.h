#pragma once

// The preliminary picks of one image location as horizontal lines across the gather plot, one at
// each pick's depth, drawn in the overlay with a half-transparent red pen.

#include "Graphics/PRInterface.h"

#include <QPen>

#include <memory>

namespace Velmora {

class Image_Trace_Picks;

class PR_PrelimPicks_HorzLines : public PRInterface {
    Q_OBJECT
public:
    PR_PrelimPicks_HorzLines();

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    std::shared_ptr<Image_Trace_Picks> m_picks;
    QPen m_pen;
};

} // namespace Velmora
