#pragma once

// A rose plot of one per-trace value list: a coloured dot of 10 pixels per entry at (radius,
// bearing in degrees clockwise from north). The plot spans a square about the origin of
// half-width max(1, largest radius); a list of fewer than two entries draws nothing and gives no
// colour range. The colour range is either fixed, or the values (with their negations when
// symmetric, and 0 when asked).

#include "Graphics/PRInterface.h"

#include <memory>

namespace Velmora {

class IGT_Entry_List;

class PR_Image_Value_Slice : public PRInterface {
    Q_OBJECT
public:
    PR_Image_Value_Slice() = default;
    static std::shared_ptr<PR_Image_Value_Slice> instance();

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override
    {
    }

    bool m_symmetric = true;
    bool m_includeZero = false;
    bool m_fixedRange = false;
    double m_fixedMin = 0;
    double m_fixedMax = 0;
    std::shared_ptr<IGT_Entry_List> m_entries;
};

} // namespace Velmora
