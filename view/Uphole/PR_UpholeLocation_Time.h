#pragma once

// One uphole location's samples as corrected time (horizontal) against depth (vertical): a small
// black circle per sample. The bounds always hold time 0 and depth 0.

#include "Graphics/PRInterface.h"

#include <memory>

namespace Velmora {

class UpholeSurvey_Location;

class PR_UpholeLocation_Time : public PRInterface {
    Q_OBJECT
public:
    PR_UpholeLocation_Time() = default;
    ~PR_UpholeLocation_Time() override = default;

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    // Empty: nothing is drawn.
    std::shared_ptr<UpholeSurvey_Location> m_location;
    float m_penWidth = 3;
};

} // namespace Velmora
