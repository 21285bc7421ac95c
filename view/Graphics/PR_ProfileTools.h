#pragma once

// Pixel mapping and colour-range rules shared by the tomography section renderables.

#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

#include <cmath>

namespace Velmora::ProfileTools {

// The renderables' own world-to-pixel mapping, under short names for the long cell expressions.
inline int px(const Viewport2D& v, double x)
{
    return PR_Pixels::x(v, x);
}

inline int py(const Viewport2D& v, double y)
{
    return PR_Pixels::y(v, y);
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
