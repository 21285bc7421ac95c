#pragma once

// Major ticks with numeric labels along world x, and the cursor's value; labels that would crowd
// the cursor label or the previous label are left out, their ticks stay.

#include "Graphics/Painter_HorizontalWidgetInterface.h"

#include <QFont>
#include <QPen>

namespace Velmora {

class HorizontalAxisPHI : public Painter_HorizontalWidgetInterface {
    Q_OBJECT
public:
    HorizontalAxisPHI();

    int phi_MaximumRenderLevelNeeded() override { return 0; }
    void phi_Render(int level, QPainter& painter, std::shared_ptr<Viewport2D> viewport, int width, int height) override;

    QPen m_pen;
    QFont m_font;
    double m_cursor = 1e50;
};

} // namespace Velmora
