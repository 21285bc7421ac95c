#pragma once

// The occupied cells of an offset-vector (dx, dy) sort, cell (ix, iy) a square centred at
// (ix·bin, iy·bin) coloured by its trace count through the plot's colour array.

#include "Graphics/PRInterface.h"

#include <memory>

namespace Velmora {

class DeltaX_DeltaY_Sort_Map;

class PR_DeltaX_DeltaY_Sort_Map : public PRInterface {
    Q_OBJECT
public:
    explicit PR_DeltaX_DeltaY_Sort_Map(std::shared_ptr<DeltaX_DeltaY_Sort_Map> sortMap);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    std::shared_ptr<DeltaX_DeltaY_Sort_Map> m_sortMap;
};

} // namespace Velmora
