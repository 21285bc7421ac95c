#pragma once

// A float array drawn as a curve, sample i at x = i·m_dx + m_x0.

#include "Graphics/PRInterface.h"

#include <QPen>

#include <memory>

namespace Velmora {

class Array_Float_1D;

class PR_Array_Float_1D : public PRInterface {
    Q_OBJECT
public:
    PR_Array_Float_1D();
    static std::shared_ptr<PR_Array_Float_1D> instance();

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    QPen m_pen;
    std::shared_ptr<Array_Float_1D> m_values;
    double m_x0 = 0;
    double m_dx = 1;
};

} // namespace Velmora
