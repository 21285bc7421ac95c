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

inline QPen pen(const QColor& colour, double width)
{
    return QPen(QBrush(colour, Qt::SolidPattern), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace Velmora::PR_Pixels
