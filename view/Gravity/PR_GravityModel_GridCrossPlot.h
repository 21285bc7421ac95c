#pragma once

// The node values of two model grids against each other, first grid on x and second on y, as
// black 7-pixel squares, over the nodes within a half-width of the node nearest a chosen point
// that are valid in both grids. The selection is fixed at construction; values are read on
// every call. Uses no colour scale.

#include "Graphics/PRInterface.h"

#include <memory>
#include <utility>
#include <vector>

namespace Velmora {

class GravityModel_Grid;

class PR_GravityModel_GridCrossPlot : public PRInterface {
    Q_OBJECT
public:
    PR_GravityModel_GridCrossPlot(std::shared_ptr<GravityModel_Grid> first, std::shared_ptr<GravityModel_Grid> second,
                                  double originX, double originY, double spacing, double centreX, double centreY,
                                  int halfWidth);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override
    {
    }

    std::shared_ptr<GravityModel_Grid> m_first;
    std::shared_ptr<GravityModel_Grid> m_second;
    double m_originX = 0;
    double m_originY = 0;
    double m_spacing = 100;
    double m_centreX = 0;
    double m_centreY = 0;
    int m_halfWidth = 0;
    int m_centreColumn = 0;
    int m_centreRow = 0;
    std::vector<std::pair<int, int>> m_nodes;
};

} // namespace Velmora
