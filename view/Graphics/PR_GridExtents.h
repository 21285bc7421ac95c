#pragma once

// The nodes of a proposed model grid as points; the bounds reach one node beyond the last drawn
// node in each direction.

#include "Graphics/PRInterface.h"

#include <QColor>

#include <memory>

namespace Velmora {

class GridExtents;

class PR_GridExtents : public PRInterface {
    Q_OBJECT
public:
    PR_GridExtents();

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    QColor m_color;
    int m_unusedWidth = 1;
    double m_unusedSize = 100;
    std::shared_ptr<GridExtents> m_extents;

private:
    bool usable() const;
};

} // namespace Velmora
