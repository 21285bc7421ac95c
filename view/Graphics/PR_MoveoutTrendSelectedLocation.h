#pragma once

// The current location of a moveout trend: its interval-velocity and delay-time step curves in
// the base layer and its picks (optionally at reduced time or flattened) in the overlay. The
// location's velocities and delay times are recomputed at every bounds and base call.

#include "Graphics/PRInterface.h"

#include <QColor>

#include <memory>
#include <vector>

namespace Velmora {

class MoveoutTrendData;
class MoveoutTrendData_Location;
class Program_Merge;

class PR_MoveoutTrendSelectedLocation : public PRInterface {
    Q_OBJECT
public:
    PR_MoveoutTrendSelectedLocation(std::shared_ptr<Program_Merge> merge, bool delayTime, bool velocity, bool picks);
    PR_MoveoutTrendSelectedLocation(std::shared_ptr<MoveoutTrendData> trend, bool delayTime, bool velocity,
                                    bool picks);
    static std::shared_ptr<PR_MoveoutTrendSelectedLocation> instance(std::shared_ptr<Program_Merge> merge,
                                                                     bool delayTime, bool velocity, bool picks);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    QColor m_color;
    float m_width = 3;
    bool m_drawVelocity = false;
    bool m_drawDelayTime = false;
    bool m_drawPicks = false;
    bool m_reducedTime = false;
    bool m_flatten = false;
    double m_reductionVelocity = 10000;
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<MoveoutTrendData> m_trend;

private:
    // The current location when it has picks, else null.
    std::shared_ptr<MoveoutTrendData_Location> location() const;
    // Horizontal steps at each value from the previous distance (0 first), joined by verticals.
    static void drawSteps(QPainter& painter, const Viewport2D& v, const std::vector<double>& d,
                          const std::vector<double>& values);
};

} // namespace Velmora
