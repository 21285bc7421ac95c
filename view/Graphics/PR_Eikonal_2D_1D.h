#pragma once

// The 1-D velocity model of the eikonal solver as a step profile of velocity against elevation,
// cells downward from the solver's top; only cells that rays crossed at the last update are drawn.

#include "Graphics/PRInterface.h"

#include <QColor>

#include <memory>

namespace Velmora {

class Eikonal_2D_1D;

class PR_Eikonal_2D_1D : public PRInterface {
    Q_OBJECT
public:
    explicit PR_Eikonal_2D_1D(std::shared_ptr<Eikonal_2D_1D> model);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    QColor m_color;
    float m_width = 2;
    std::shared_ptr<Eikonal_2D_1D> m_model;
    // Unset until the owner sets all three: no fixed range enters the bounds.
    double m_velocityMin = 0;
    double m_velocityMax = 0;
    bool m_useVelocityRange = false;
};

} // namespace Velmora
