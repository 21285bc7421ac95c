#include "Graphics/DensityRaster.h"

#include <QBrush>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Velmora {

bool DensityRaster::usable(const QPainter& painter)
{
    if (!painter.isActive() || !painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster ||
        !painter.device())
        return false;
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform& t = painter.deviceTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

bool DensityRaster::brushUsable(const QBrush& brush)
{
    if (brush.style() != Qt::SolidPattern)
        return false;
    const int alpha = brush.color().alpha();
    return alpha == 0 || alpha == 255;
}

DensityRaster::DensityRaster(const QPainter& painter)
    : m_image(painter.device()->width(), painter.device()->height(), QImage::Format_ARGB32_Premultiplied),
      m_dx(static_cast<int>(painter.deviceTransform().dx())),
      m_dy(static_cast<int>(painter.deviceTransform().dy()))
{
    m_image.fill(Qt::transparent);
}

void DensityRaster::fill(int left, int top, int width, int height, const QBrush& brush)
{
    if (&brush != m_lastBrush) {
        m_lastBrush = &brush;
        m_lastPixel = brush.color().rgba();
    }
    if (qAlpha(m_lastPixel) == 0)
        return;
    // 64-bit sums: a cell far off screen must not wrap into it.
    const int x0 = static_cast<int>(std::max<long long>(0, static_cast<long long>(left) + m_dx));
    const int x1 = static_cast<int>(std::min<long long>(m_image.width(), static_cast<long long>(left) + m_dx + width));
    const int y0 = static_cast<int>(std::max<long long>(0, static_cast<long long>(top) + m_dy));
    const int y1 = static_cast<int>(std::min<long long>(m_image.height(), static_cast<long long>(top) + m_dy + height));
    if (x0 >= x1 || y0 >= y1)
        return;
    uchar* bits = m_image.bits();
    const qptrdiff stride = m_image.bytesPerLine();
    for (int y = y0; y < y1; ++y)
        std::fill(reinterpret_cast<QRgb*>(bits + y * stride) + x0, reinterpret_cast<QRgb*>(bits + y * stride) + x1,
                  m_lastPixel);
}

void DensityRaster::drawOn(QPainter& painter) const
{
    painter.drawImage(QPoint(-m_dx, -m_dy), m_image);
}

} // namespace Velmora
