/*
 * Declares an overlay item that keeps the merge rather than the grid, so a grid replaced in the
 * merge is picked up without rebuilding the item.
 */
#pragma once

// Every m_lineStep-th line of a merge's model grid, fetched at each paint, in the overlay.

#include "Graphics/PRInterface.h"

#include <QColor>

#include <memory>

namespace Velmora {

class Program_Merge;

class PR_ModelGrid : public PRInterface {
    Q_OBJECT
public:
    explicit PR_ModelGrid(std::shared_ptr<Program_Merge> merge);

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    QColor m_color;
    float m_width = 2;
    // When false, nothing is painted, whatever the grid holds.
    bool m_drawLines = true;
    // Counted in nodes; values below 1 are drawn as 1.
    int m_lineStep = 20;
    // May be null, in which case nothing is painted.
    std::shared_ptr<Program_Merge> m_merge;
};

} // namespace Velmora
