#pragma once

// A fixed illustration of two tomography node layouts below one undulating surface: in the upper
// panel the variable-spacing columns hanging from the surface down to a common bottom, in the
// lower panel flat node layers at fixed elevations. Everything is computed once when it is made;
// it takes no input and its drawing never changes.

#include "Graphics/PRInterface.h"

#include <memory>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Double_1D;

class PR_TomoExample : public PRInterface {
    Q_OBJECT
public:
    PR_TomoExample();
    static std::shared_ptr<PR_TomoExample> instance();

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>,
                           int) override
    {
    }

    // ---- the fixed layout
    double m_depthBelowMax = 3000; // the common bottom lies this far below the surface maximum
    int m_nodeCount = 16;          // nodes per column
    double m_marginX = 600;
    double m_marginY = 1000;
    int m_sampleCount = 4000; // surface samples, one per unit of x

    // ---- computed by the constructor
    std::shared_ptr<Array_Double_1D> m_surface;
    double m_min = 0;
    double m_max = 0;
    double m_bottom = 0;      // lowest node elevation of both layouts
    double m_topLayer = 0;    // elevation of the highest flat layer
    double m_panelOffset = 0; // added to every elevation drawn in the lower panel
    std::vector<std::pair<double, double>> m_vnsNodes;  // (x, elevation), upper panel
    std::vector<std::pair<double, double>> m_flatNodes; // (x, elevation), lower panel before the offset
};

} // namespace Velmora
