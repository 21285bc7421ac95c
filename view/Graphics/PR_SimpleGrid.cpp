#include "Graphics/PR_SimpleGrid.h"

#include "Graphics/DensityRaster.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Volumes/Grid3D.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velmora {

PR_SimpleGrid::PR_SimpleGrid() = default;

PR_SimpleGrid::PR_SimpleGrid(std::shared_ptr<Grid3D> grid, std::shared_ptr<Array_Float_2D> values,
                             std::shared_ptr<Array_Bool_2D> mask)
    : m_values(std::move(values)), m_mask(std::move(mask))
{
    m_drawAll = true;
    if (grid) {
        m_i0 = grid->m_inlineMin;
        m_j0 = grid->m_crosslineMin;
        m_x0 = grid->worldX(m_i0, m_j0);
        m_y0 = grid->worldY(m_i0, m_j0);
        m_d1 = grid->m_binSizeInline;
        m_d2 = grid->m_binSizeCrossline;
        m_angle = std::atan2(grid->worldY(m_i0 + 1, m_j0) - m_y0, grid->worldX(m_i0 + 1, m_j0) - m_x0);
    }
    if (m_values) {
        m_n1 = m_values->m_length1;
        m_n2 = m_values->m_length2;
    }
}

void PR_SimpleGrid::insertArray(std::shared_ptr<Array_Float_2D> values)
{
    m_values = std::move(values);
    if (!m_values)
        return;
    m_n1 = m_values->m_length1;
    m_n2 = m_values->m_length2;
    m_values->m_rangeStale = true;
}

bool PR_SimpleGrid::limitOK() const
{
    return m_values && m_limit && m_values->m_length1 == m_limit->m_length1 &&
           m_values->m_length2 == m_limit->m_length2;
}

double PR_SimpleGrid::computeX(double a, double b) const
{
    return m_d1 * (a - m_i0) * std::cos(m_angle) + m_x0 - m_d2 * (b - m_j0) * std::sin(m_angle);
}

double PR_SimpleGrid::computeY(double a, double b) const
{
    return m_d1 * (a - m_i0) * std::sin(m_angle) + m_y0 + m_d2 * (b - m_j0) * std::cos(m_angle);
}

bool PR_SimpleGrid::maskPasses(int k, int l) const
{
    if (!m_mask)
        return true;
    return k < m_mask->m_length1 && l < m_mask->m_length2 && m_mask->get(k, l);
}

bool PR_SimpleGrid::nodePasses(int k, int l) const
{
    const bool masked = maskPasses(k, l);
    if (!m_limit)
        return masked;
    const float v = m_limit->get(k, l);
    return masked && m_limitMin <= v && v <= m_limitMax;
}

bool PR_SimpleGrid::prepPath(std::shared_ptr<Viewport2D> viewport, QPainterPath& path)
{
    if (!viewport)
        return false;
    m_scaleX = viewport->m_ScaleX;
    m_offsetX = viewport->m_OffsetX;
    m_scaleY = viewport->m_ScaleY;
    m_offsetY = viewport->m_OffsetY;
    m_a0 = m_i0 - 0.5;
    m_b0 = m_j0 - 0.5;
    m_cornerWorldX = computeX(m_a0, m_b0);
    m_cornerWorldY = computeY(m_a0, m_b0);
    m_cornerX = m_cornerWorldX * m_scaleX + m_offsetX;
    m_cornerY = m_cornerWorldY * m_scaleY + m_offsetY;
    m_step1X = (computeX(m_a0 + 1, m_b0) - m_cornerWorldX) * m_scaleX;
    m_step1Y = (computeY(m_a0 + 1, m_b0) - m_cornerWorldY) * m_scaleY;
    m_step2X = (computeX(m_a0, m_b0 + 1) - m_cornerWorldX) * m_scaleX;
    m_step2Y = (computeY(m_a0, m_b0 + 1) - m_cornerWorldY) * m_scaleY;
    const double dx = m_step1X + m_step2X, dy = m_step1Y + m_step2Y;
    const double diagonal = std::sqrt(dx * dx + dy * dy + 1e-20);
    const double f = std::max(1.0, 3.0 / diagonal);
    path = QPainterPath();
    path.moveTo(m_cornerX, m_cornerY);
    path.lineTo(m_cornerX + f * m_step1X, m_cornerY + f * m_step1Y);
    path.lineTo(m_cornerX + f * (m_step1X + m_step2X), m_cornerY + f * (m_step1Y + m_step2Y));
    path.lineTo(m_cornerX + f * m_step2X, m_cornerY + f * m_step2Y);
    path.lineTo(m_cornerX, m_cornerY);
    return true;
}

void PR_SimpleGrid::drawArray_Float_(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                     std::shared_ptr<Painter_ColorArray> colors)
{
    if (!m_values || !viewport || !viewport->m_Valid || !colors)
        return;
    QPainterPath path;
    prepPath(viewport, path);
    painter.setPen(Qt::NoPen);
    if (m_cellsAsImage && drawCellsAsImage(painter, path, *colors))
        return;
    // Each cell from the shape's own coordinates, so that its place does not hang on the cells
    // drawn before it.
    eachDrawnNode(*colors, [&](int k, int l, const QBrush& brush) {
        const double tx = k * m_step1X + l * m_step2X, ty = k * m_step1Y + l * m_step2Y;
        painter.fillPath(path.translated(tx, ty), brush);
    });
}

namespace {
// The device pixels from lo to hi that the raster painter fills for an edge pair at lo and hi
// without antialiasing: the coordinate in 1/64 pixel, and the pixels whose centres lie after the
// first and up to the second. Far coordinates are held where the painter's own limit holds them,
// well outside any device.
std::pair<int, int> pixelSpan(double lo, double hi, double shift)
{
    const auto fixed = [shift](double v) { return qRound(std::clamp(v + shift, -1.0e6, 1.0e6) * 64); };
    const auto first = [](int f) { return (f + 32) >> 6; };
    return {first(fixed(lo)), first(fixed(hi))};
}
} // namespace

bool PR_SimpleGrid::drawCellsAsImage(QPainter& painter, const QPainterPath& path, Painter_ColorArray& colors)
{
    if (!DensityRaster::usable(painter) || painter.testRenderHint(QPainter::Antialiasing) ||
        !DensityRaster::tableUsable(colors) || path.elementCount() != 5)
        return false;
    // The cell must be a rectangle of the axes: corner, along x, across, back along x, corner.
    const QPainterPath::Element e[5] = {path.elementAt(0), path.elementAt(1), path.elementAt(2), path.elementAt(3),
                                        path.elementAt(4)};
    if (!(e[0].x == e[3].x && e[0].x == e[4].x && e[1].x == e[2].x && e[0].y == e[1].y && e[0].y == e[4].y &&
          e[2].y == e[3].y))
        return false;
    // The path's own coordinates, moved to each node as drawing the paths moves them, so that
    // each cell is rounded from the very same numbers.
    const double xa = e[0].x, xb = e[1].x, ya = e[0].y, yb = e[2].y;
    const QTransform& t = painter.deviceTransform();
    const double dx = t.dx(), dy = t.dy();
    const int deviceDx = static_cast<int>(dx), deviceDy = static_cast<int>(dy);
    DensityRaster raster(painter, m_raster, DensityRaster::Uncleared{});
    const int n1 = m_values->m_length1, n2 = m_values->m_length2;
    // A cell's place across hangs on one index only where the steps are those of the axes
    // exactly: the spans of every column and every row then serve all cells.
    if (m_step2X == 0 && m_step1Y == 0 && n1 > 0 && n2 > 0) {
        m_lefts.resize(size_t(n1));
        m_rights.resize(size_t(n1));
        m_tops.resize(size_t(n2));
        m_bottoms.resize(size_t(n2));
        // The node's shift k · step1 + l · step2 as the path is moved, its other term 0.
        for (int k = 0; k < n1; ++k) {
            const double tx = k * m_step1X;
            const auto [x0, x1] = pixelSpan(std::min(xa + tx, xb + tx), std::max(xa + tx, xb + tx), dx);
            m_lefts[size_t(k)] = x0 - deviceDx;
            m_rights[size_t(k)] = x1 - deviceDx;
        }
        for (int l = 0; l < n2; ++l) {
            const double ty = l * m_step2Y;
            const auto [y0, y1] = pixelSpan(std::min(ya + ty, yb + ty), std::max(ya + ty, yb + ty), dy);
            m_tops[size_t(l)] = y0 - deviceDy;
            m_bottoms[size_t(l)] = y1 - deviceDy;
        }
        const bool grid = raster.fillGrid(
            m_lefts.data(), m_rights.data(), n1, m_tops.data(), m_bottoms.data(), n2,
            [&](int i0, int count, uint32_t* out, size_t stride) {
                for (int c = 0; c < count; ++c)
                    colors.drawnColors(m_values->m_data[i0 + c], keptRow(i0 + c), n2, out + c, stride);
            },
            [&](int k, int l) { return colors.drawnColor(m_values->m_data[k][l], nodeKept(k, l)); }, m_gridScratch);
        if (grid) {
            raster.drawOn(painter);
            return true;
        }
    }
    eachDrawnNode(colors, [&](int k, int l, const QBrush& brush) {
        const double tx = k * m_step1X + l * m_step2X, ty = k * m_step1Y + l * m_step2Y;
        const auto [x0, x1] = pixelSpan(std::min(xa + tx, xb + tx), std::max(xa + tx, xb + tx), dx);
        const auto [y0, y1] = pixelSpan(std::min(ya + ty, yb + ty), std::max(ya + ty, yb + ty), dy);
        if (x0 < x1 && y0 < y1)
            raster.fill(x0 - deviceDx, y0 - deviceDy, x1 - x0, y1 - y0, brush);
    });
    raster.drawOn(painter);
    return true;
}

const bool* PR_SimpleGrid::passingRow(int k)
{
    const int n2 = m_values->m_length2;
    // The mask's own row where it covers the row and nothing else filters.
    if (!m_mask && !m_limit)
        return nullptr;
    if (!m_limit && k < m_mask->m_length1 && m_mask->m_length2 >= n2)
        return m_mask->m_data[k];
    if (m_keepRowLength < n2) {
        m_keepRow = std::make_unique<bool[]>(size_t(n2));
        m_keepRowLength = n2;
    }
    for (int l = 0; l < n2; ++l)
        m_keepRow[size_t(l)] = nodePasses(k, l);
    return m_keepRow.get();
}

void PR_SimpleGrid::eachDrawnNode(Painter_ColorArray& colors, const std::function<void(int, int, const QBrush&)>& node)
{
    if (!m_values)
        return;
    for (int k = 0; k < m_values->m_length1; ++k) {
        const float* row = m_values->m_data[k];
        for (int l = 0; l < m_values->m_length2; ++l) {
            if (!m_drawAll && !nodePasses(k, l))
                continue;
            bool drawn = false;
            const QBrush* brush = colors.brush(double(row[l]), &drawn);
            if (drawn && brush)
                node(k, l, *brush);
        }
    }
}

void PR_SimpleGrid::countColors(Painter_ColorArray& colors)
{
    if (!m_values)
        return;
    // The colour look-up counts a node as the brush look-up of drawing does.
    const int n2 = m_values->m_length2;
    m_countScratch.resize(size_t(std::max(n2, 0)));
    for (int k = 0; k < m_values->m_length1; ++k)
        if (!colors.drawnColors(m_values->m_data[k], keptRow(k), n2, m_countScratch.data()))
            return;
}

void PR_SimpleGrid::drawBareGrid(QPainter& painter, const Viewport2D& v)
{
    painter.setPen(PR_Pixels::pen(QColor(100, 100, 100), 1));
    const auto line = [&](double a1, double b1, double a2, double b2) {
        painter.drawLine(PR_Pixels::x(v, computeX(a1, b1)), PR_Pixels::y(v, computeY(a1, b1)),
                         PR_Pixels::x(v, computeX(a2, b2)), PR_Pixels::y(v, computeY(a2, b2)));
    };
    for (double b = m_j0 - 0.5; b <= m_j0 + m_n2 + 0.5; b += 1)
        line(m_i0 - 0.5, b, m_i0 + m_n1 + 0.5, b);
    for (double a = m_i0 - 0.5; a <= m_i0 + m_n1 + 0.5; a += 1)
        line(a, m_j0 - 0.5, a, m_j0 + m_n2 + 0.5);
}

void PR_SimpleGrid::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                   std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (m_values)
        drawArray_Float_(painter, viewport, colors);
    else if (viewport && viewport->m_Valid)
        drawBareGrid(painter, *viewport);
}

void PR_SimpleGrid::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                      std::shared_ptr<Painter_ColorArray>, int)
{
    // The vectors follow the values' nodes: without values there are none to draw.
    if (!m_drawVectors || !m_magnitude || !m_direction || !m_values || !viewport)
        return;
    const Viewport2D& v = *viewport;
    const double s = 0.5 * m_vectorLength / (0.01 + m_magnitude->max());
    painter.setPen(PR_Pixels::pen(QColor(0, 0, 0), 1));
    for (int k = 0; k < m_values->m_length1; k += 4)
        for (int l = 0; l < m_values->m_length2; l += 4) {
            if (!maskPasses(k, l))
                continue;
            const double d = m_magnitude->get(k, l) * s;
            if (d <= 0)
                continue;
            const double theta = m_direction->get(k, l) + m_directionOffset;
            const int px = PR_Pixels::x(v, computeX(m_i0 + k, m_j0 + l));
            const int py = PR_Pixels::y(v, computeY(m_i0 + k, m_j0 + l));
            const int cx = int(d * std::cos(theta)), cy = int(d * std::sin(theta));
            painter.drawLine(px - cx, py + cy, px + cx, py - cy);
        }
}

void PR_SimpleGrid::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!x || !y)
        return;
    const double a1 = m_i0 + m_n1 - 1, b1 = m_j0 + m_n2 - 1;
    for (auto [a, b] : {std::pair<double, double>{m_i0, m_j0}, {a1, m_j0}, {a1, b1}, {m_i0, b1}}) {
        x->expand(computeX(a, b));
        y->expand(computeY(a, b));
    }
}

void PR_SimpleGrid::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (!values || !m_values)
        return;
    // As Bounds::expand node by node over the nodes that pass the mask and the limit (whatever
    // m_drawAll draws): the first value sets both ends, a value that is not a number too, and
    // afterwards such a value moves nothing. So only the numbers count once the bounds hold one:
    // their least and largest, a row at a time, in float (exact for float values).
    const int n1 = m_values->m_length1, n2 = m_values->m_length2;
    int k = 0, l = 0;
    if (!values->m_valid) {
        // The first value passing.
        bool found = false;
        for (; k < n1 && !found; ++k) {
            const bool* keep = passingRow(k);
            for (l = 0; l < n2; ++l)
                if (!keep || keep[l]) {
                    values->expand(double(m_values->m_data[k][l]));
                    found = true;
                    break;
                }
        }
        if (!found)
            return;
        --k;
        ++l;
    }
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    bool any = false;
    for (; k < n1; ++k, l = 0) {
        const float* row = m_values->m_data[k];
        const bool* keep = passingRow(k);
        for (; l < n2; ++l) {
            const float v = row[l];
            const bool number = (!keep || keep[l]) && v == v;
            lo = number && v < lo ? v : lo;
            hi = number && v > hi ? v : hi;
            any = any || number;
        }
    }
    if (any) {
        values->m_min = std::min(values->m_min, double(lo));
        values->m_max = std::max(values->m_max, double(hi));
    }
}

} // namespace Velmora
