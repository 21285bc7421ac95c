#pragma once

// Pixel mapping, pens and colour-range rules shared by the tomography section renderables.

#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"

#include <QBrush>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace Velmora::ProfileTools {

inline int px(const Viewport2D& v, double x)
{
    return static_cast<int>(x * v.m_ScaleX + v.m_OffsetX);
}

inline int py(const Viewport2D& v, double y)
{
    return static_cast<int>(y * v.m_ScaleY + v.m_OffsetY);
}

inline QPen blackPen2()
{
    return QPen(QBrush(Qt::black), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// A value into the colour range: itself, or with the log scale its logarithm for values above
// 1 only.
inline void growColour(Bounds& b, double value, bool logScale)
{
    if (!logScale)
        b.expand(value);
    else if (value > 1)
        b.expand(std::log10(value));
}

inline void nodeSquare(QPainter& painter, const Viewport2D& v, double x, double y)
{
    painter.fillRect(QRect(px(v, x) - 1, py(v, y) - 1, 3, 3), Qt::black);
}

} // namespace Velmora::ProfileTools
