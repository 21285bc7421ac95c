#pragma once

// World to pixel for the renderables: world × scale + offset, truncated toward zero, and the pens
// they build (solid, square caps, bevel joins).

#include "Graphics/Viewport2D.h"

#include <QColor>
#include <QPen>

namespace Velmora::PR_Pixels {

inline int x(const Viewport2D& v, double wx)
{
    return int(v.m_ScaleX * wx + v.m_OffsetX);
}

inline int y(const Viewport2D& v, double wy)
{
    return int(v.m_ScaleY * wy + v.m_OffsetY);
}

// A marker side held within [lowest, highest] (both odd), an even size made the next odd one, so
// that a marker has a centre pixel.
inline int oddSize(int size, int lowest, int highest)
{
    if (size > highest)
        return highest;
    if (size <= lowest)
        return lowest;
    return size % 2 == 0 ? size + 1 : size;
}

// Marker sides as the gather and table markers draw them: above 25 → 25, 3 or less → 3, an even
// size → the next odd one, so a marker has a centre pixel.
inline int markerSize(int size)
{
    return oddSize(size, 3, 25);
}

inline QPen pen(const QColor& colour, double width)
{
    return QPen(QBrush(colour, Qt::SolidPattern), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace Velmora::PR_Pixels
