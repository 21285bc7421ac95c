#pragma once

// A horizontal grid of a density model (measured component, computed response, difference or
// correlation) as coloured node squares, with the outline of its valid area in the overlay.
// Node (i, j) lies at origin + (i, j) × spacing, as the creator gives them. Every node is
// coloured, valid or not; a cleared visible flag leaves the outline alone.

#include "Graphics/PRInterface.h"

#include <QPen>

#include <memory>

namespace Velmora {

class GravityModel_Grid;

class PR_GravityModel_Grid : public PRInterface {
    Q_OBJECT
public:
    PR_GravityModel_Grid(std::shared_ptr<GravityModel_Grid> grid, double originX, double originY, double spacing);
    static std::shared_ptr<PR_GravityModel_Grid> instance(std::shared_ptr<GravityModel_Grid> grid, double originX,
                                                          double originY, double spacing);

    // Side of the node squares in pixels: trunc(spacing × scale) + 1.
    int cellSize(double scaleX) const;

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    std::shared_ptr<GravityModel_Grid> m_grid;
    double m_originX = 0;
    double m_originY = 0;
    double m_spacing = 100;
    QPen m_outlinePen;
    bool m_outline = true;
    bool m_visible = true;
};

} // namespace Velmora
