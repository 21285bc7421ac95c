#pragma once

// The model of a running layered inversion as velocity-depth staircases: S always, P on request.
// Only pri_WorldBounds and pri_RenderBase draw; the owner sets the data and the settings.

#include "Graphics/PRInterface.h"

#include <QColor>

#include <memory>

namespace Velmora {

class SWI_Inversion;

class SWI_Inversion_PR : public PRInterface {
    Q_OBJECT
public:
    SWI_Inversion_PR() = default;
    ~SWI_Inversion_PR() override = default;

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    QColor m_vs_color = QColor(255, 0, 0);
    QColor m_vp_color = QColor(0, 0, 255);
    float m_pen_width = 4;
    bool m_show_vp = false;
    // Project units from metres: every velocity and depth is multiplied by it.
    double m_factor = 1;
    std::shared_ptr<SWI_Inversion> m_data;
};

} // namespace Velmora
