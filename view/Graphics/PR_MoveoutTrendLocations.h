#pragma once

// The locations of a moveout trend on a map: green squares where a location has picks, yellow
// where it has none, and a magenta cross on the current location. The merge's trend, when a
// merge is held, wins over m_trend; both are read at every paint.

#include "Graphics/PRInterface.h"

#include <QColor>

#include <memory>

namespace Velmora {

class MoveoutTrendData;
class Program_Merge;

class PR_MoveoutTrendLocations : public PRInterface {
    Q_OBJECT
public:
    explicit PR_MoveoutTrendLocations(std::shared_ptr<Program_Merge> merge);
    explicit PR_MoveoutTrendLocations(std::shared_ptr<MoveoutTrendData> trend);

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    QColor m_color;
    float m_width = 3;
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<MoveoutTrendData> m_trend;
};

} // namespace Velmora
