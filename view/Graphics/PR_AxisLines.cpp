#include "Graphics/PR_AxisLines.h"

#include "Graphics/PR_Pixels.h"
#include "Shared/Tools_Qt.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
// Lines per axis at most: a step below the spacing of doubles near the view must not hang a paint.
constexpr int MaxLines = 1000;
}

PR_AxisLines::PR_AxisLines(bool horizontal, bool vertical)
    : m_horizontalLines(horizontal), m_verticalLines(vertical), m_pen(PR_Pixels::pen(QColor(222, 222, 222, 200), 1)),
      m_pen2(PR_Pixels::pen(QColor(222, 222, 222), 1)), m_pen3(PR_Pixels::pen(QColor(0, 0, 0), 2))
{
}

PR_AxisLines::PR_AxisLines(bool horizontal, bool vertical, float width, QColor colour)
    : PR_AxisLines(horizontal, vertical)
{
    m_pen = PR_Pixels::pen(colour, width);
    m_pen2 = m_pen;
}

PR_AxisLines::PR_AxisLines(bool horizontal, bool vertical, QColor colour, int tickCount)
    : PR_AxisLines(horizontal, vertical)
{
    m_pen = PR_Pixels::pen(colour, 1);
    m_pen2 = m_pen;
    m_tickCount = tickCount;
}

std::shared_ptr<PR_AxisLines> PR_AxisLines::instance(bool horizontal, bool vertical)
{
    return std::make_shared<PR_AxisLines>(horizontal, vertical);
}

void PR_AxisLines::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                     std::shared_ptr<Painter_ColorArray>, int)
{
    if (!viewport || !viewport->m_Valid)
        return;
    const Viewport2D& v = *viewport;
    painter.setPen(m_pen);
    auto ticks = [this](double a, double b, auto&& draw) {
        const double lo = std::min(a, b), hi = std::max(a, b);
        const double d = Tools_Qt::axisMajorTick(m_tickCount, hi - lo);
        double t = (std::trunc(lo / d) - 2) * d;
        for (int k = 0; t <= hi && k < MaxLines; ++k, t += d)
            draw(t);
    };
    if (m_verticalLines)
        ticks(v.m_ViewXMin, v.m_ViewXMax, [&](double t) {
            const int px = PR_Pixels::x(v, t);
            painter.drawLine(px, 0, px, v.m_Height);
        });
    if (m_horizontalLines)
        ticks(v.viewTop(), v.viewBottom(), [&](double t) {
            const int py = PR_Pixels::y(v, t);
            painter.drawLine(0, py, v.m_Width, py);
        });
}

} // namespace Velmora
