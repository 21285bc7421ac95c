#pragma once

// The label box in the top left corner of a dispersion display that names the mode being picked,
// on the mode's colour lightened (black for a negative mode).

#include "Graphics/PRInterface.h"

namespace Velmora {

class SWI_PickMode_PR : public PRInterface {
    Q_OBJECT
public:
    explicit SWI_PickMode_PR(int mode) : m_mode(mode) {}

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    QString text() const;

    int m_mode = 0;
};

} // namespace Velmora
