#pragma once

// The entries of the current location of a merge's azimuthal moveout trend in (distance,
// azimuth) space, coloured by their time through the plot's colour array. Each entry's pixel is
// written back into it at every base paint, for the window to find the entry under the mouse.

#include "Graphics/PRInterface.h"

#include <memory>

namespace Velmora {

class Gather;
class MoveoutTrend_Azimuth_Location;
class Program_Merge;

class PR_MoveoutTrendAzimuthPicks : public PRInterface {
    Q_OBJECT
public:
    explicit PR_MoveoutTrendAzimuthPicks(std::shared_ptr<Program_Merge> merge);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Gather> m_unusedGather;
    std::shared_ptr<Gather> m_gather;
    std::shared_ptr<Gather> m_unusedSecondGather;

private:
    std::shared_ptr<MoveoutTrend_Azimuth_Location> current() const;
};

} // namespace Velmora
