#pragma once

// The label box that names the mode being picked, on the mode's colour lightened (black for a
// negative mode): in the top left corner of a display, or wherever paintBox is asked to put it.

#include "Graphics/PRInterface.h"

#include <QPoint>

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
    // The box with its text, its top left corner at the given point, the given height.
    void paintBox(QPainter& painter, QPoint topLeft, int height) const;

    int m_mode = 0;
};

} // namespace Velmora
