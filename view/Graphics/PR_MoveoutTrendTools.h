#pragma once

// What the moveout-trend renderables share: their colours, the filled squares they mark with and
// the choice between a merge's trend and their own.

#include "Graphics/PR_Pixels.h"
#include "ProgramLogic/Program_Merge.h"

#include <QBrush>
#include <QPainter>

#include <cmath>
#include <limits>
#include <memory>

namespace Velmora {

class MoveoutTrendData;
class MoveoutTrend_Azimuth;

namespace PR_MoveoutTrendTools {

inline const QColor Green(0, 255, 0), Yellow(255, 255, 0), Red(255, 0, 0), Blue(0, 0, 255), Magenta(255, 0, 255);
constexpr double Pi = 3.1415926;

// An azimuth as the plots draw it, in [0, π): a direction and its opposite are one line. A
// negative azimuth is folded in one step at any size, as adding π until it is not negative did
// where that ended (a negative too small to change π gives π); a non-negative one stays as it
// is; one that is not finite has no place (NaN).
inline double foldAzimuth(double a)
{
    if (!std::isfinite(a))
        return std::numeric_limits<double>::quiet_NaN();
    if (!(a < 0))
        return a;
    const double r = std::fmod(a, Pi); // in (−π, 0], exactly
    return r < 0 ? r + Pi : 0.0;
}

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
