#pragma once

// A binned gravity grid of a project as coloured cells, one filled square per valid cell centred
// on it (true width, or 3 pixels without fill), and optionally the outline of the valid cells in
// the overlay. The owner sets m_grid before adding it to a plot; the grid is read on every call.

#include "Graphics/PRInterface.h"

#include <QPen>

#include <memory>

namespace Velmora {

class GravityGrid;

class PR_GravityGrid : public PRInterface {
    Q_OBJECT
public:
    PR_GravityGrid();

    // Side of the cell squares in pixels at the given x-scale: with fill, the larger of 3 and
    // trunc(bin size × scale) + 2, raised to odd; without, 3.
    int cellSize(double scaleX) const;

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    std::shared_ptr<GravityGrid> m_grid;
    bool m_fillCells = true;
    QPen m_outlinePen;
    bool m_outline = false;
    bool m_visible = true;
};

} // namespace Velmora
