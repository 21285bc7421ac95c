#include "Graphics/PR_BranchLocation.h"

#include "DelayTime/BranchLocation.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include <QPainter>

#include <algorithm>

namespace Velmora {

namespace {

// The branches 1 … 5 that the location enables.
template <class F>
void forEnabled(BranchLocation& location, F&& draw)
{
    for (int b = 1; b <= 5; ++b)
        if (location.m_enabled && location.m_enabled->get(b))
            draw(b);
}

} // namespace

void PR_BranchLocation::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                       std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_location || !viewport || !viewport->m_Valid)
        return;
    static const QColor bands[4] = {QColor(255, 120, 255), QColor(255, 120, 120), QColor(120, 255, 120),
                                    QColor(120, 120, 255)};
    const Viewport2D& v = *viewport;
    forEnabled(*m_location, [&](int b) {
        const int x1 = PR_Pixels::x(v, m_location->m_minOffsets->get(static_cast<uint64_t>(b)));
        const int x2 = PR_Pixels::x(v, m_location->m_maxOffsets->get(static_cast<uint64_t>(b)));
        painter.fillRect(QRect(QPoint(std::min(x1, x2), 0), QPoint(std::max(x1, x2), v.m_Height - 1)), bands[b % 4]);
    });
}

double PR_BranchLocation::time(double offset, double velocity, double delayTime) const
{
    const double v = velocity > 100 ? velocity : 100;
    double t = 1000 * offset / v + 2 * delayTime;
    if (m_reduce)
        t -= 1000 * offset / m_reductionVelocity;
    return t;
}

void PR_BranchLocation::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                          std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_location || !viewport || !viewport->m_Valid)
        return;
    static const QColor lines[4] = {QColor(255, 0, 255), QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
    const Viewport2D& v = *viewport;
    forEnabled(*m_location, [&](int b) {
        const auto k = static_cast<uint64_t>(b);
        const double v0 = m_location->m_velocities->get(k);
        const double dt = m_location->m_delayTimes->get(k);
        const double o1 = m_location->m_minOffsets->get(k), o2 = m_location->m_maxOffsets->get(k);
        const int x1 = PR_Pixels::x(v, o1), x2 = PR_Pixels::x(v, o2);
        const int y1 = PR_Pixels::y(v, time(o1, v0, dt)), y2 = PR_Pixels::y(v, time(o2, v0, dt));
        painter.setPen(QPen(QBrush(lines[b % 4]), 5));
        painter.drawLine(x1, y1, x2, y2);
        painter.setPen(QPen(QBrush(Qt::black), 1));
        const int used = static_cast<int>(v0 > 100 ? v0 : 100);
        painter.drawText(QPoint((x1 + x2) / 2, (y1 + y2) / 2),
                         QString("V = %1  DT = %2").arg(used).arg(static_cast<int>(dt)));
    });
}

} // namespace Velmora
