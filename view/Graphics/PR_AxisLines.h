#pragma once

// Grid lines at the major ticks of either axis, in the overlay.

#include "Graphics/PRInterface.h"

#include <QColor>
#include <QPen>

namespace Velmora {

class PR_AxisLines : public PRInterface {
    Q_OBJECT
public:
    PR_AxisLines(bool horizontal, bool vertical);
    PR_AxisLines(bool horizontal, bool vertical, float width, QColor colour);
    PR_AxisLines(bool horizontal, bool vertical, QColor colour, int tickCount);
    static std::shared_ptr<PR_AxisLines> instance(bool horizontal, bool vertical);

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    bool m_horizontalLines;
    bool m_flagA = true;
    bool m_verticalLines;
    bool m_flagB = false;
    int m_tickCount = 20;
    QPen m_pen;
    QPen m_pen2;
    QPen m_pen3;
};

} // namespace Velmora
