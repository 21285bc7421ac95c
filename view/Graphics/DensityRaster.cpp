#include "Graphics/DensityRaster.h"

#include "Graphics/Painter_ColorArray.h"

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

bool DensityRaster::tableUsable(Painter_ColorArray& colors)
{
    if (colors.count() == 0)
        return false;
    for (int i = 0; i < colors.count(); ++i)
        if (const QBrush* brush = colors.brush(i, false); !brush || !brushUsable(*brush))
            return false;
    return true;
}

DensityRaster::DensityRaster(const QPainter& painter) : DensityRaster(painter, m_own) {}

DensityRaster::DensityRaster(const QPainter& painter, QImage& buffer)
    : m_image(buffer),
      m_dx(static_cast<int>(painter.deviceTransform().dx())),
      m_dy(static_cast<int>(painter.deviceTransform().dy()))
{
    const int width = painter.device()->width(), height = painter.device()->height();
    if (m_image.width() != width || m_image.height() != height ||
        m_image.format() != QImage::Format_ARGB32_Premultiplied)
        m_image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    m_bits = m_image.bits();
    m_stride = m_image.bytesPerLine();
    m_width = width;
    m_height = height;
}

void DensityRaster::fill(int left, int top, int width, int height, const QBrush& brush)
{
    if (&brush != m_lastBrush) {
        m_lastBrush = &brush;
        m_lastPixel = brush.color().rgba();
    }
    fill(left, top, width, height, m_lastPixel);
}

void DensityRaster::fill(int left, int top, int width, int height, QRgb pixel)
{
    if (qAlpha(pixel) == 0)
        return;
    // 64-bit sums: a cell far off screen must not wrap into it.
    const int x0 = static_cast<int>(std::max<long long>(0, static_cast<long long>(left) + m_dx));
    const int x1 = static_cast<int>(std::min<long long>(m_width, static_cast<long long>(left) + m_dx + width));
    const int y0 = static_cast<int>(std::max<long long>(0, static_cast<long long>(top) + m_dy));
    const int y1 = static_cast<int>(std::min<long long>(m_height, static_cast<long long>(top) + m_dy + height));
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int y = y0; y < y1; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(m_bits + y * m_stride);
        std::fill(row + x0, row + x1, pixel);
    }
}

void DensityRaster::fillColumn(int left, int width, const int* tops, int height, const uint32_t* pixels, int n)
{
    if (n > 0)
        cellsOfColumn(left, width, tops, height, pixels, n, 0, n, 0, m_height);
}

void DensityRaster::cellsOfColumn(int left, int width, const int* tops, int height, const uint32_t* pixels, int n,
                                  int kLo, int kHi, int b0, int b1)
{
    // The columns of fill, worked out once for the whole column.
    const int x0 = static_cast<int>(std::max<long long>(0, static_cast<long long>(left) + m_dx));
    const int x1 = static_cast<int>(std::min<long long>(m_width, static_cast<long long>(left) + m_dx + width));
    if (x0 >= x1)
        return;
    // Cells are a few pixels wide: a plain loop over the span beats a fill call per row.
    const int span = x1 - x0;
    const qsizetype pitch = m_stride / qsizetype(sizeof(QRgb));
    QRgb* const column = reinterpret_cast<QRgb*>(m_bits) + x0;
    for (int k = kLo; k < kHi; ++k) {
        const QRgb pixel = pixels[k];
        if (qAlpha(pixel) == 0)
            continue;
        // The next cell paints over the same rows: this one would not show.
        if (k + 1 < n && tops[k + 1] == tops[k] && qAlpha(pixels[k + 1]) != 0)
            continue;
        const long long first = static_cast<long long>(tops[k]) + m_dy;
        const int y0 = static_cast<int>(std::max<long long>(b0, first));
        const int y1 = static_cast<int>(std::min<long long>(b1, first + height));
        QRgb* row = column + y0 * pitch;
        for (int y = y0; y < y1; ++y, row += pitch)
            for (int x = 0; x < span; ++x)
                row[x] = pixel;
    }
}

void DensityRaster::fillColumns(const int* lefts, int width, const int* tops, int height, const uint32_t* pixels,
                                int columns, int n)
{
    if (columns <= 0 || n <= 0 || height <= 0)
        return;
    // Tops in order (they are, for a regular axis) give each band its cells as one run of k;
    // otherwise column after column.
    bool rising = true, falling = true;
    for (int k = 1; k < n; ++k) {
        rising = rising && tops[k] >= tops[k - 1];
        falling = falling && tops[k] <= tops[k - 1];
    }
    if (!rising && !falling) {
        for (int c = 0; c < columns; ++c)
            fillColumn(lefts[c], width, tops, height, pixels + qsizetype(c) * n, n);
        return;
    }
    const long long dy = m_dy;
    // 32 rows of a few hundred pixels stay in the first-level cache and its page table entries.
    constexpr int Band = 32;
    for (int b0 = 0; b0 < m_height; b0 += Band) {
        const int b1 = std::min(m_height, b0 + Band);
        // The cells whose rows top + dy … top + dy + height − 1 meet b0 … b1 − 1.
        const auto above = [&](int t) { return t + dy + height <= b0; };
        const auto below = [&](int t) { return t + dy >= b1; };
        int kLo = 0, kHi = 0;
        if (rising) {
            kLo = int(std::partition_point(tops, tops + n, above) - tops);
            kHi = int(std::partition_point(tops, tops + n, [&](int t) { return !below(t); }) - tops);
        } else {
            kLo = int(std::partition_point(tops, tops + n, below) - tops);
            kHi = int(std::partition_point(tops, tops + n, [&](int t) { return !above(t); }) - tops);
        }
        if (kLo >= kHi)
            continue;
        for (int c = 0; c < columns; ++c)
            cellsOfColumn(lefts[c], width, tops, height, pixels + qsizetype(c) * n, n, kLo, kHi, b0, b1);
    }
}

void DensityRaster::drawOn(QPainter& painter) const
{
    painter.drawImage(QPoint(-m_dx, -m_dy), m_image);
}

} // namespace Velmora
