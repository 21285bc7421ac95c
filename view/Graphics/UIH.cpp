/*
 * Supplies the handlers' default pen and translucent brush, and maps world coordinates to pixels
 * as coordinate times scale plus offset, truncated toward zero.
 */
#include "Graphics/UIH.h"

#include "Graphics/Viewport2D.h"

namespace Velmora {

UIH::UIH() : m_Pen(QBrush(Qt::black), 1, Qt::SolidLine), m_Brush(QColor(255, 255, 255, 104), Qt::SolidPattern) {}

UIH::~UIH() = default;

void UIH::text(QPainter&, std::shared_ptr<Viewport2D>, double, double) {}

int UIH::pixelX(const Viewport2D& v, double x)
{
    return int(x * v.m_ScaleX + v.m_OffsetX);
}

int UIH::pixelY(const Viewport2D& v, double y)
{
    return int(y * v.m_ScaleY + v.m_OffsetY);
}

} // namespace Velmora
