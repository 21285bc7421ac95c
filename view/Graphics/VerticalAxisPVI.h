#pragma once

// Major ticks with rotated numeric labels along world y, and the cursor's value.

#include "Graphics/Painter_VerticalWidgetInterface.h"

#include <QFont>
#include <QPen>

namespace Velmora {

class VerticalAxisPVI : public Painter_VerticalWidgetInterface {
    Q_OBJECT
public:
    VerticalAxisPVI();

    int pvi_MaximumRenderLevelNeeded() override { return 0; }
    void pvi_Render(int level, QPainter& painter, std::shared_ptr<Viewport2D> viewport, int width, int height) override;

    QPen m_pen;
    QFont m_font;
    double m_cursor = 1e50;
    // Off: neighbouring labels may overlap by up to 6 pixels and run past the band's ends. On:
    // they keep 4 pixels apart and only whole labels are drawn, for short plots where touching
    // or cut labels read as other numbers.
    bool m_keepLabelsApart = false;
};

} // namespace Velmora
