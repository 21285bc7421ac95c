#pragma once

// What the moveout-trend renderables share: their colours, the filled squares they mark with and
// the choice between a merge's trend and their own.

#include "Graphics/PR_Pixels.h"
#include "ProgramLogic/Program_Merge.h"

#include <QBrush>
#include <QPainter>

#include <memory>

namespace Velmora {

class MoveoutTrendData;
class MoveoutTrend_Azimuth;

namespace PR_MoveoutTrendTools {

inline const QColor Green(0, 255, 0), Yellow(255, 255, 0), Red(255, 0, 0), Blue(0, 0, 255), Magenta(255, 0, 255);
constexpr double Pi = 3.1415926;

// The square from (px − k, py − k) to (px + k, py + k) inclusive.
inline void square(QPainter& painter, const Viewport2D& v, double x, double y, int k, const QBrush& brush)
{
    const int px = PR_Pixels::x(v, x), py = PR_Pixels::y(v, y);
    painter.fillRect(QRect(QPoint(px - k, py - k), QPoint(px + k, py + k)), brush);
}

inline std::shared_ptr<MoveoutTrendData> trendOf(const std::shared_ptr<Program_Merge>& merge,
                                                 const std::shared_ptr<MoveoutTrendData>& own)
{
    return merge ? merge->m_moveoutTrend : own;
}

inline std::shared_ptr<MoveoutTrend_Azimuth> trendOf(const std::shared_ptr<Program_Merge>& merge,
                                                     const std::shared_ptr<MoveoutTrend_Azimuth>& own)
{
    return merge ? merge->m_moveoutTrendAzimuth : own;
}

} // namespace PR_MoveoutTrendTools

} // namespace Velmora
