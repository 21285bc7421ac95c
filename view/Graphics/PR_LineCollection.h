#pragma once

// Many independent world segments in the overlay.

#include "Graphics/PRInterface.h"

#include <QPen>

#include <vector>

namespace Velmora {

class Array_Float_1D;
class Line;

class PR_LineCollection : public PRInterface {
    Q_OBJECT
public:
    PR_LineCollection();

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    // A curve sampled every dx from x = 0, one segment per pair of samples.
    void add(double dx, std::shared_ptr<Array_Float_1D> y);
    void add(std::shared_ptr<Array_Float_1D> x, std::shared_ptr<Array_Float_1D> y);

    QPen m_pen;
    std::vector<std::shared_ptr<Line>> m_lines;
};

} // namespace Velmora
