#pragma once

#include "Graphics/PRInterface.h"

namespace Velmora {

class BranchLocation;

// One control location's branches on a gather plot (offset, time): each enabled branch's offset
// range as a band, and its travel-time line labelled with velocity and delay time.
class PR_BranchLocation : public PRInterface {
    Q_OBJECT
public:
    PR_BranchLocation() = default;

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    // Milliseconds at an offset for a velocity (floored at 100) and delay time.
    double time(double offset, double velocity, double delayTime) const;

    std::shared_ptr<BranchLocation> m_location;
    bool m_reduce = false;
    double m_reductionVelocity = 1000;
};

} // namespace Velmora
