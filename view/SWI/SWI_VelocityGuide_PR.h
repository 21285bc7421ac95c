#pragma once

// Translucent bands on a gather (offset across, time in ms down) one period thick and one period
// apart, sloping with the moveout of the given velocity; hidden until m_visible is set.

#include "Graphics/PRInterface.h"

namespace Velmora {

class SWI_VelocityGuide_PR : public PRInterface {
    Q_OBJECT
public:
    SWI_VelocityGuide_PR(double frequency, double velocity) : m_frequency(frequency), m_velocity(velocity) {}

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    double m_frequency = 1;
    double m_velocity = 1;
    bool m_visible = false;
};

} // namespace Velmora
