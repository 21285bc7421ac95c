#pragma once

// The control locations of a refractor branch definition marked on a map, and the location
// being edited in another colour.

#include "Graphics/PRInterface.h"

#include <QPen>

namespace Velmora {

class Branch;
class BranchLocation;

class PR_Branch : public PRInterface {
    Q_OBJECT
public:
    PR_Branch();

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    std::shared_ptr<Branch> m_branch;
    bool m_showCurrent = false;
    std::shared_ptr<BranchLocation> m_currentLocation;
    QPen m_pen;
    QPen m_penCurrent;
};

} // namespace Velmora
