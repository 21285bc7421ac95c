#pragma once

// A velocity-by-sample semblance panel as coloured cells in the base layer: cell (i, j) centred
// at (xStart + i·xStep, yStart + j·yStep), coloured through the plot's colour array over the
// panel's value range. Every cell is filled, at least one pixel each way.

#include "Graphics/PRInterface.h"

namespace Velmora {

class Array_Float_2D;

class PR_Semblance : public PRInterface {
    Q_OBJECT
public:
    PR_Semblance(std::shared_ptr<Array_Float_2D> semblance, float yStart, float yStep, float xStart, float xStep);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    std::shared_ptr<Array_Float_2D> m_semblance;
    float m_yStart = 0;
    float m_yStep = 1;
    float m_xStart = 0;
    float m_xStep = 1;
};

} // namespace Velmora
