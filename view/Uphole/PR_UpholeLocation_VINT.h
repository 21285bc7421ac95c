#pragma once

// One uphole location's interval velocities against depth as a staircase (a vertical segment per
// interval at its velocity, a step at each interval's base), and for a depth-time location the
// smoothed method-1 velocity curve in blue when the location holds one. Velocities outside
// (10, 30000), such as the -9999 of an interval without a time increase, leave gaps.

#include "Graphics/PRInterface.h"

#include <memory>

namespace Velmora {

class UpholeSurvey_Location;

class PR_UpholeLocation_VINT : public PRInterface {
    Q_OBJECT
public:
    PR_UpholeLocation_VINT() = default;
    ~PR_UpholeLocation_VINT() override = default;

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    // Empty: nothing is drawn.
    std::shared_ptr<UpholeSurvey_Location> m_location;

private:
    // The drawn velocity of sample i: entered for a depth-interval-velocity location, derived
    // from time and depth otherwise.
    double velocity(int i) const;
    static bool valid(double v) { return v > 10 && v < 30000; }
};

} // namespace Velmora
