#pragma once

// The locations of an azimuthal moveout trend on a map: green squares where a location has
// entries, yellow where it has none. The merge's trend, when a merge is held, wins.

#include "Graphics/PRInterface.h"

#include <QColor>

#include <memory>

namespace Velmora {

class MoveoutTrend_Azimuth;
class Program_Merge;

class PR_MoveoutTrendAzimuthLocations : public PRInterface {
    Q_OBJECT
public:
    explicit PR_MoveoutTrendAzimuthLocations(std::shared_ptr<Program_Merge> merge);
    explicit PR_MoveoutTrendAzimuthLocations(std::shared_ptr<MoveoutTrend_Azimuth> trend);

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    QColor m_color;
    float m_width = 3;
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<MoveoutTrend_Azimuth> m_trend;
};

} // namespace Velmora
