#include "Graphics/DensityRaster.h"

#include "Graphics/Painter_ColorArray.h"

#include <QBrush>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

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

bool DensityRaster::tableUsable(Painter_ColorArray& colors, bool* opaque)
{
    if (colors.count() == 0)
        return false;
    bool allOpaque = true;
    for (int i = 0; i < colors.count(); ++i) {
        const QBrush* brush = colors.brush(i, false);
        if (!brush || !brushUsable(*brush))
            return false;
        allOpaque = allOpaque && brush->color().alpha() == 255;
    }
    if (opaque)
        *opaque = allOpaque;
    return true;
}

DensityRaster::DensityRaster(const QPainter& painter) : DensityRaster(painter, m_own) {}

DensityRaster::DensityRaster(const QPainter& painter, QImage& buffer) : DensityRaster(painter, buffer, Uncleared{})
{
    m_image.fill(Qt::transparent);
    m_uncleared = false;
}

DensityRaster::DensityRaster(const QPainter& painter, QImage& buffer, Uncleared)
    : m_image(buffer),
      m_dx(static_cast<int>(painter.deviceTransform().dx())),
      m_dy(static_cast<int>(painter.deviceTransform().dy())),
      m_uncleared(true)
{
    const int width = painter.device()->width(), height = painter.device()->height();
    if (m_image.width() != width || m_image.height() != height ||
        m_image.format() != QImage::Format_ARGB32_Premultiplied)
        m_image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    m_bits = m_image.bits();
    m_stride = m_image.bytesPerLine();
    m_width = width;
    m_height = height;
    // An unclipped image of 32-bit pixels that the painter draws on itself (not through a
    // redirection) takes opaque cells straight into its pixels, as drawing them would leave them.
    if (painter.device()->devType() != QInternal::Image || painter.paintEngine()->paintDevice() != painter.device() ||
        painter.hasClipping() || !painter.paintEngine()->systemClip().isEmpty())
        return;
    auto* target = static_cast<QImage*>(painter.device());
    if ((target->format() == QImage::Format_ARGB32_Premultiplied || target->format() == QImage::Format_RGB32) &&
        target->isDetached() && target->width() == width && target->height() == height)
        m_target = target;
}

void DensityRaster::clearOnce()
{
    if (!m_uncleared)
        return;
    m_image.fill(Qt::transparent);
    m_uncleared = false;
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
    clearOnce();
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
    clearOnce();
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
    clearOnce();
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

namespace {

// 1 where v[0] … v[n − 1] never fall, −1 where they never rise (and do fall), 0 otherwise.
int orderOf(const int* v, int n)
{
    bool rising = true, falling = true;
    for (int k = 1; k < n; ++k) {
        rising = rising && v[k] >= v[k - 1];
        falling = falling && v[k] <= v[k - 1];
    }
    return rising ? 1 : falling ? -1 : 0;
}

// For every device position p in 0 … size − 1, the first and last of the n spans
// starts[k] + shift … ends[k] + shift − 1 (starts and ends in the given order) that hold it, in
// lo[p] and hi[p]; lo[p] > hi[p] where none does.
void spansOver(const int* starts, const int* ends, int n, int order, long long shift, int size, std::vector<int>& lo,
               std::vector<int>& hi)
{
    lo.resize(static_cast<size_t>(size));
    hi.resize(static_cast<size_t>(size));
    for (int p = 0; p < size; ++p) {
        const auto begun = [&](int s) { return s + shift <= p; };
        const auto ended = [&](int e) { return e + shift <= p; };
        int first, last;
        if (order > 0) {
            first = int(std::partition_point(ends, ends + n, ended) - ends);
            last = int(std::partition_point(starts, starts + n, begun) - starts) - 1;
        } else {
            first = int(std::partition_point(starts, starts + n, [&](int s) { return !begun(s); }) - starts);
            last = int(std::partition_point(ends, ends + n, [&](int e) { return !ended(e); }) - ends) - 1;
        }
        lo[size_t(p)] = first;
        hi[size_t(p)] = last;
    }
}

} // namespace

bool DensityRaster::fillGrid(const int* lefts, int columns, int width, const int* tops, int n, int height,
                             const BlockColours& blockColours, const CellColour& cellColour, GridScratch& scratch,
                             bool opaqueCells)
{
    if (!m_uncleared || columns <= 0 || n <= 0 || width <= 0 || height <= 0)
        return false;
    std::vector<int>&rights = scratch.rights, &bottoms = scratch.bottoms;
    rights.resize(size_t(columns));
    bottoms.resize(size_t(n));
    for (int c = 0; c < columns; ++c)
        rights[size_t(c)] = lefts[c] + width;
    for (int k = 0; k < n; ++k)
        bottoms[size_t(k)] = tops[k] + height;
    return fillGrid(lefts, rights.data(), columns, tops, bottoms.data(), n, blockColours, cellColour, scratch,
                    opaqueCells);
}

bool DensityRaster::fillGrid(const int* lefts, const int* rights, int columns, const int* tops, const int* bottoms,
                             int n, const BlockColours& blockColours, const CellColour& cellColour,
                             GridScratch& scratch, bool opaqueCells)
{
    if (!m_uncleared || columns <= 0 || n <= 0)
        return false;
    // The spans of each axis are runs in index order only where starts and ends go the same way.
    const int columnOrder = orderOf(lefts, columns), rowOrder = orderOf(tops, n);
    if (columnOrder == 0 || rowOrder == 0 || orderOf(rights, columns) != columnOrder || orderOf(bottoms, n) != rowOrder)
        return false;
    m_uncleared = false;
    if (opaqueCells && m_target) {
        // Every pixel that a cell reaches is written opaque; the others keep what they hold.
        m_direct = true;
        m_bits = m_target->bits();
        m_stride = m_target->bytesPerLine();
    }
    // Each device pixel holds a run of columns and a run of cells of each column (spans of one
    // length in order); the last drawn, the last column's last cell, is the one that shows unless
    // it is transparent.
    std::vector<int>&columnLo = scratch.columnLo, &columnHi = scratch.columnHi;
    std::vector<int>&rowLo = scratch.rowLo, &rowHi = scratch.rowHi;
    spansOver(lefts, rights, columns, columnOrder, m_dx, m_width, columnLo, columnHi);
    spansOver(tops, bottoms, n, rowOrder, m_dy, m_height, rowLo, rowHi);
    // The rows and the pixel columns that no cell reaches stay transparent; the others, where
    // they are one run each, are the rectangle that may be all opaque.
    int rowsCovered = 0, columnsCovered = 0;
    QRect covered;
    for (int y = 0; y < m_height; ++y) {
        if (rowLo[size_t(y)] > rowHi[size_t(y)]) {
            if (!m_direct)
                std::fill_n(reinterpret_cast<QRgb*>(m_bits + y * m_stride), m_width, 0u);
            continue;
        }
        ++rowsCovered;
        covered.setTop(rowsCovered == 1 ? y : covered.top());
        covered.setBottom(y);
    }
    for (int x = 0; x < m_width; ++x) {
        if (columnLo[size_t(x)] > columnHi[size_t(x)]) {
            columnHi[size_t(x)] = -1; // written here, by no block
            for (int y = 0; y < m_height && !m_direct; ++y)
                reinterpret_cast<QRgb*>(m_bits + y * m_stride)[x] = 0;
            continue;
        }
        ++columnsCovered;
        covered.setLeft(columnsCovered == 1 ? x : covered.left());
        covered.setRight(x);
    }
    bool opaque = rowsCovered > 0 && columnsCovered > 0 && rowsCovered == covered.height() &&
                  columnsCovered == covered.width();
    // A block of columns at a time, their colours by cell rows; each pixel written by the block
    // of the last column over it, a row of the block's pixels at a time.
    // Wide blocks leave fewer cache lines shared by two blocks' pixels, within a bounded buffer.
    const int Block = static_cast<int>(std::clamp<long long>((1LL << 18) / n, 16, 64));
    scratch.colours.resize(size_t(n) * size_t(Block));
    uint32_t* const colours = scratch.colours.data();
    // The runs of pixel columns whose last column lies in one block, in the blocks' order.
    std::vector<std::array<int, 3>>& runs = scratch.runs;
    runs.clear();
    for (int x = 0; x < m_width; ++x) {
        const int c = columnHi[size_t(x)];
        if (c < 0)
            continue;
        if (!runs.empty() && runs.back()[0] == c / Block && runs.back()[2] == x)
            runs.back()[2] = x + 1;
        else
            runs.push_back({c / Block, x, x + 1});
    }
    if (columnOrder < 0)
        std::reverse(runs.begin(), runs.end());
    size_t run = 0;
    for (int i0 = 0; i0 < columns; i0 += Block) {
        const int count = std::min(Block, columns - i0);
        blockColours(i0, count, colours, Block);
        for (; run < runs.size() && runs[run][0] == i0 / Block; ++run)
            blockRun(runs[run][1], runs[run][2], i0, colours, Block, scratch, cellColour, opaque);
    }
    m_opaque = opaque ? covered : QRect();
    return true;
}

void DensityRaster::blockRun(int xa, int xb, int i0, const uint32_t* colours, int block, const GridScratch& scratch,
                             const CellColour& cellColour, bool& opaque)
{
    const int* const hi = scratch.columnHi.data();
    for (int y = 0; y < m_height; ++y) {
        const int k = scratch.rowHi[size_t(y)], kLo = scratch.rowLo[size_t(y)];
        if (kLo > k)
            continue;
        QRgb* const row = reinterpret_cast<QRgb*>(m_bits + y * m_stride);
        const uint32_t* const cells = colours + size_t(k) * size_t(block);
        uint32_t low = 0xffffffffu;
        for (int x = xa; x < xb; ++x) {
            const uint32_t pixel = cells[hi[x] - i0];
            row[x] = pixel;
            low = std::min(low, pixel);
        }
        if (qAlpha(low) != 0)
            continue;
        // A transparent last cell: the last one drawn before it that is not shows, or none.
        for (int x = xa; x < xb; ++x) {
            if (qAlpha(row[x]) != 0)
                continue;
            uint32_t pixel = 0;
            for (int c = hi[x]; c >= scratch.columnLo[size_t(x)] && qAlpha(pixel) == 0; --c)
                for (int l = k; l >= kLo && qAlpha(pixel) == 0; --l)
                    pixel = c >= i0 ? colours[size_t(l) * size_t(block) + size_t(c - i0)] : cellColour(c, l);
            row[x] = qAlpha(pixel) != 0 ? pixel : 0u;
            opaque = opaque && qAlpha(pixel) != 0;
        }
    }
}

void DensityRaster::drawOn(QPainter& painter) const
{
    if (m_uncleared || m_direct)
        return; // nothing written, or written on the device already
    // Opaque where it is not empty, the same pixels as an image without alpha, which the raster painter
    // copies into an image of 32-bit pixels rather than blending it.
    const QPaintDevice* target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    if (!m_opaque.isEmpty() && target && target->devType() == QInternal::Image) {
        const QImage::Format format = static_cast<const QImage*>(target)->format();
        if (format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32) {
            const QImage solid(std::as_const(m_image).constBits(), m_width, m_height, m_stride, QImage::Format_RGB32);
            // Outside the rectangle the image is transparent: nothing to draw there.
            painter.drawImage(m_opaque.topLeft() - QPoint(m_dx, m_dy), solid, m_opaque);
            return;
        }
    }
    painter.drawImage(QPoint(-m_dx, -m_dy), m_image);
}

} // namespace Velmora
