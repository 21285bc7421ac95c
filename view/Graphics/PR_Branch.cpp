#include "Graphics/PR_Branch.h"

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"

#include <QPainter>


namespace Velmora {

namespace {

void circle(QPainter& painter, const Viewport2D& v, double x, double y)
{
    const int px = PR_Pixels::x(v, x), py = PR_Pixels::y(v, y);
    painter.drawEllipse(QRect(QPoint(px - 7, py - 7), QPoint(px + 7, py + 7)));
}

} // namespace

PR_Branch::PR_Branch()
    : m_pen(PR_Pixels::pen(QColor(0, 0, 255), 4))
    , m_penCurrent(PR_Pixels::pen(QColor(0, 255, 0), 4))
{
}

void PR_Branch::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                  std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_branch || !viewport || !viewport->m_Valid)
        return;
    painter.setPen(m_pen);
    painter.setBrush(Qt::NoBrush);
    for (size_t i = 0; i < m_branch->m_list.size(); ++i)
        if (auto location = m_branch->get(static_cast<int32_t>(i)))
            circle(painter, *viewport, location->X, location->Y);
    if (m_showCurrent && m_currentLocation) {
        painter.setPen(m_penCurrent);
        circle(painter, *viewport, m_currentLocation->X, m_currentLocation->Y);
    }
}

} // namespace Velmora
