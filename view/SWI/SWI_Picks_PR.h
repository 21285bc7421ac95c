#pragma once

// The picks of one shot on a frequency-velocity display, or at level 500 on a
// frequency-wavenumber display (drawn at f / v less the display's linear moveout). Warns when a
// shot has picks of higher modes but none of mode 0.

#include "Graphics/PRInterface.h"

#include <memory>

namespace Velmora {

class SWI_PickList;

class SWI_Picks_PR : public PRInterface {
    Q_OBJECT
public:
    SWI_Picks_PR() = default;

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    // The level that marks a frequency-wavenumber display.
    static constexpr int WavenumberLevel = 500;

    std::shared_ptr<SWI_PickList> m_picks;
    double m_lmo_slope = 0;
    double m_lmo_intercept = 0;
    bool m_show_curves = false;
    bool m_show_dots = false;
};

} // namespace Velmora
