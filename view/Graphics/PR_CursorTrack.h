#pragma once

// The cross-hair of a plot at a world position, moved by the plot frame.

#include "Graphics/PRInterface.h"

#include <QPen>

namespace Velmora {

class PR_CursorTrack : public PRInterface {
    Q_OBJECT
public:
    PR_CursorTrack();

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    bool m_drawHorizontal = true;
    bool m_drawVertical = true;
    QPen m_pen;
    double m_x = 0.0;
    double m_y = 0.0;
};

} // namespace Velmora
