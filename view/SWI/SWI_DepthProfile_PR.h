#pragma once

// What the velocity-depth profile renderables share: the look their owner sets before painting
// (colours, pen width, the P profile on request, the unit factor), no value range and no overlay,
// and the layered staircase of SWI_LayerProfile drawn with those settings.

#include "Graphics/PRInterface.h"
#include "SWI/SWI_LayerProfile.h"

#include <QColor>

#include <memory>

namespace Velmora {

class SWI_DepthProfile_PR : public PRInterface {
    Q_OBJECT
public:
    SWI_DepthProfile_PR() = default;
    ~SWI_DepthProfile_PR() override = default;

    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    QColor m_vs_color = QColor(255, 0, 0);
    QColor m_vp_color = QColor(0, 0, 255);
    float m_pen_width = 4;
    bool m_show_vp = false;
    // Project units from metres: every velocity and depth is multiplied by it.
    double m_factor = 1;

protected:
    // The layers of a model that holds N, H, Vp and Vs.
    template <class Model>
    static SWI_LayerProfile::Layers layersOf(const Model& model)
    {
        return {model.N, model.H, model.Vp, model.Vs};
    }
    void layerBounds(const SWI_LayerProfile::Layers& layers, Bounds& x, Bounds& y) const;
    void drawLayers(const SWI_LayerProfile::Layers& layers, QPainter& painter, const Viewport2D& viewport) const;
};

} // namespace Velmora
