#include "Graphics/PR_Grid3D.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Grid3D.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Velmora {

PR_Grid3D::PR_Grid3D(std::shared_ptr<Grid3D> grid)
    : m_grid(std::move(grid)), m_gridLineColor(200, 200, 200), m_pen(PR_Pixels::pen(QColor(0, 0, 0), 2))
{
}

std::shared_ptr<PR_Grid3D> PR_Grid3D::instance(std::shared_ptr<Grid3D> grid)
{
    return std::make_shared<PR_Grid3D>(grid);
}

std::shared_ptr<Array_Float_2D> PR_Grid3D::cells(std::shared_ptr<Array_Bool_2D>& mask)
{
    mask.reset();
    if (!m_grid || !m_grid->m_arraysFloat.count(m_arrayName))
        return nullptr;
    if (m_useMask && m_grid->m_arraysBool.count(m_maskName))
        mask = m_grid->arrayBool2D_get(m_maskName, false);
    return m_grid->arrayFloat2D_get(m_arrayName, 0);
}

bool PR_Grid3D::allowed(const Array_Bool_2D* mask, int i, int j)
{
    return !mask || (i < mask->m_length1 && j < mask->m_length2 && mask->get(i, j));
}

QPointF PR_Grid3D::pixel(double inlineNumber, double crossline) const
{
    return QPointF(m_grid->worldX(inlineNumber, crossline) * m_scaleX + m_offsetX,
                   m_grid->worldY(inlineNumber, crossline) * m_scaleY + m_offsetY);
}

void PR_Grid3D::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!x || !y || !m_grid)
        return;
    const Grid3D& g = *m_grid;
    for (int il : {g.m_inlineMin, g.m_inlineMax})
        for (int xl : {g.m_crosslineMin, g.m_crosslineMax}) {
            x->expand(g.worldX(il, xl));
            y->expand(g.worldY(il, xl));
        }
}

void PR_Grid3D::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (!values || !m_drawCells)
        return;
    std::shared_ptr<Array_Bool_2D> mask;
    const auto array = cells(mask);
    if (!array)
        return;
    for (int i = 0; i < array->m_length1; ++i)
        for (int j = 0; j < array->m_length2; ++j)
            if (allowed(mask.get(), i, j))
                values->expand(double(array->m_data[i][j]));
}

std::vector<QLine> PR_Grid3D::gridLines() const
{
    const Grid3D& g = *m_grid;
    const auto toInt = [](const QPointF& p) { return QPoint(int(p.x()), int(p.y())); };
    std::vector<QLine> lines;
    // Just under 1, so that rounding never drops the last line.
    const double step = 0.999999999;
    for (double il = g.m_inlineMin - 0.5; il <= g.m_inlineMax + 0.5; il += step)
        lines.emplace_back(toInt(pixel(il, g.m_crosslineMin - 0.5)), toInt(pixel(il, g.m_crosslineMax + 0.5)));
    for (double xl = g.m_crosslineMin - 0.5; xl <= g.m_crosslineMax + 0.5; xl += step)
        lines.emplace_back(toInt(pixel(g.m_inlineMin - 0.5, xl)), toInt(pixel(g.m_inlineMax + 0.5, xl)));
    return lines;
}

void PR_Grid3D::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                               std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!m_drawCells || !viewport || !colors)
        return;
    std::shared_ptr<Array_Bool_2D> mask;
    const auto array = cells(mask);
    if (!array)
        return;
    m_scaleX = viewport->m_ScaleX;
    m_offsetX = viewport->m_OffsetX;
    m_scaleY = viewport->m_ScaleY;
    m_offsetY = viewport->m_OffsetY;
    const Grid3D& g = *m_grid;
    const std::vector<QLine> lines = m_drawGridLines ? gridLines() : std::vector<QLine>();
    // A bin of under four pixels: the cells are sampled once per pixel into one image, so that a
    // dense grid costs its pixels rather than a path per bin.
    const double binPixels = std::abs(m_scaleX * m_scaleY *
                                      (g.m_xPerInline * g.m_yPerCrossline - g.m_xPerCrossline * g.m_yPerInline));
    if (binPixels < 4 && binPixels > 0) {
        renderDense(painter, *viewport, *colors, *array, mask.get(), lines);
        painter.setPen(Qt::NoPen);
        return;
    }
    if (!lines.empty()) {
        painter.setPen(PR_Pixels::pen(m_gridLineColor, 1));
        for (const QLine& line : lines)
            painter.drawLine(line.p1(), line.p2());
    }
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < array->m_length1; ++i)
        for (int j = 0; j < array->m_length2; ++j) {
            if (!allowed(mask.get(), i, j))
                continue;
            bool drawn = false;
            const QBrush* brush = colors->brush(double(array->m_data[i][j]), &drawn);
            if (!brush)
                continue;
            const double I = g.m_inlineMin + i, X = g.m_crosslineMin + j;
            QPainterPath path;
            path.moveTo(pixel(I - 0.5, X - 0.5));
            path.lineTo(pixel(I + 0.5, X - 0.5));
            path.lineTo(pixel(I + 0.5, X + 0.5));
            path.lineTo(pixel(I - 0.5, X + 0.5));
            painter.fillPath(path, *brush);
        }
}

namespace {

// True when a one-pixel line between whole pixels lands on the device as exactly the pixels from
// one end to the other, both included, and an opaque image pixel replaces whatever is under it:
// a raster image of 32-bit pixels, no antialiasing, no scaling, plain source-over.
bool linesArePixelRuns(QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    if (painter.renderHints() & QPainter::Antialiasing)
        return false;
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform& t = painter.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::trunc(t.dx()) || t.dy() != std::trunc(t.dy()))
        return false;
    const QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return false;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

// Qt's raster routines may return with the upper halves of the wide vector registers still in use,
// and then, on some processors, every plain SSE instruction after them pays for it (here three
// times the time of the per-bin and per-pixel loops). Clearing them is free where it is not needed.
void clearUpperVectorHalves()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        __asm__ volatile("vzeroupper");
#endif
}

// One line as a run of pixels: column `at` from row lo to hi (vertical), or row `at` from column
// lo to hi.
struct PixelRun {
    int at, lo, hi;
};

} // namespace

void PR_Grid3D::renderDense(QPainter& painter, const Viewport2D& viewport, Painter_ColorArray& colors,
                            const Array_Float_2D& array, const Array_Bool_2D* mask,
                            const std::vector<QLine>& lines)
{
    const Grid3D& g = *m_grid;
    const int ni = array.m_length1;
    const int nc = array.m_length2;
    const int width = viewport.m_Width;
    const int height = viewport.m_Height;

    // The grid lines go under the cells. Where the painter draws a line between whole pixels as
    // exactly those pixels, the parts of vertical and horizontal lines inside the plot are put
    // into the cells' image, under the cells, instead of being drawn pixel by pixel and then
    // covered; every other line, and the parts outside the plot, the painter draws as it always
    // did.
    const uint32_t lineColour = m_gridLineColor.rgba();
    const bool runs = !lines.empty() && m_gridLineColor.alpha() == 255 && linesArePixelRuns(painter);
    // Beyond this the painter's own clipping of a line is not relied upon to match.
    constexpr int Far = 1 << 22;
    std::vector<PixelRun> vertical, horizontal;
    std::vector<QLine> painted;
    for (const QLine& line : lines) {
        const QPoint a = line.p1(), b = line.p2();
        const bool far = std::abs(a.x()) > Far || std::abs(a.y()) > Far || std::abs(b.x()) > Far ||
                         std::abs(b.y()) > Far;
        const bool isVertical = a.x() == b.x();
        if (!runs || far || (!isVertical && a.y() != b.y())) {
            painted.push_back(line);
            continue;
        }
        const int at = isVertical ? a.x() : a.y();
        const int lo = isVertical ? std::min(a.y(), b.y()) : std::min(a.x(), b.x());
        const int hi = isVertical ? std::max(a.y(), b.y()) : std::max(a.x(), b.x());
        const int across = isVertical ? width : height; // the plot's size across the line
        const int along = isVertical ? height : width;  // and along it
        const auto piece = [&](int from, int to) {
            painted.push_back(isVertical ? QLine(at, from, at, to) : QLine(from, at, to, at));
        };
        if (at < 0 || at >= across || hi < 0 || lo >= along) {
            piece(lo, hi);
            continue;
        }
        if (lo < 0)
            piece(lo, -1);
        if (hi >= along)
            piece(along, hi);
        (isVertical ? vertical : horizontal).push_back({at, std::max(lo, 0), std::min(hi, along - 1)});
    }
    if (!painted.empty()) {
        painter.setPen(PR_Pixels::pen(m_gridLineColor, 1));
        for (const QLine& line : painted)
            painter.drawLine(line.p1(), line.p2());
        painter.setPen(Qt::NoPen);
    }

    // No painter call from here until the picture is drawn.
    clearUpperVectorHalves();

    // The pixel rectangle of the grid's outer edges, within the plot.
    double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
    for (double il : {g.m_inlineMin - 0.5, g.m_inlineMax + 0.5})
        for (double xl : {g.m_crosslineMin - 0.5, g.m_crosslineMax + 0.5}) {
            const QPointF p = pixel(il, xl);
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
    const int x0 = std::max(0, static_cast<int>(std::floor(left)));
    const int x1 = std::min(width, static_cast<int>(std::ceil(right)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int y1 = std::min(height, static_cast<int>(std::ceil(bottom)));
    const bool cellsShown = x1 > x0 && y1 > y0;
    // The image: the cells' rectangle and the line runs.
    int X0 = cellsShown ? x0 : width, X1 = cellsShown ? x1 : 0;
    int Y0 = cellsShown ? y0 : height, Y1 = cellsShown ? y1 : 0;
    for (const PixelRun& r : vertical) {
        X0 = std::min(X0, r.at), X1 = std::max(X1, r.at + 1);
        Y0 = std::min(Y0, r.lo), Y1 = std::max(Y1, r.hi + 1);
    }
    for (const PixelRun& r : horizontal) {
        Y0 = std::min(Y0, r.at), Y1 = std::max(Y1, r.at + 1);
        X0 = std::min(X0, r.lo), X1 = std::max(X1, r.hi + 1);
    }
    // The colour of every bin, taken once per bin as the path fill takes it (the colour table
    // counts each bin once, seen or not, in inline order); 0 where nothing is drawn. Kept between
    // repaints, so that a repaint does not pay for fresh pages. Crossline-major ("across") when
    // the inline runs across the picture, so that a row of pixels reads its bins in a row.
    const size_t binCount = static_cast<size_t>(ni) * static_cast<size_t>(nc);
    const auto binColours = [&](bool across) {
        m_binColours.resize(binCount);
        uint32_t* colours = m_binColours.data();
        for (int i = 0; i < ni; ++i) {
            uint32_t* out = across ? colours + i : colours + static_cast<size_t>(i) * nc;
            const size_t stride = across ? static_cast<size_t>(ni) : 1;
            const bool* keep = nullptr;
            int n = nc;
            if (mask) {
                keep = i < mask->m_length1 ? mask->m_data[i] : nullptr;
                n = keep ? std::min(nc, mask->m_length2) : 0;
            }
            if (n > 0 && !colors.opaqueColors(array.m_data[i], keep, n, out, stride))
                n = 0; // an empty colour table: nothing is drawn
            for (int j = n; j < nc; ++j)
                out[static_cast<size_t>(j) * stride] = 0;
        }
    };
    if (X1 <= X0 || Y1 <= Y0) {
        binColours(false);
        return;
    }
    const int w = X1 - X0, h = Y1 - Y0;

    // Pixel centres to bins as Grid3D::inlineAt and crosslineAt compute them, with the terms of one
    // column and of one row worked out once: the sums are the same, term for term.
    std::vector<double> colInline(w), colCrossline(w), rowInline(h), rowCrossline(h);
    for (int u = 0; u < w; ++u) {
        const double wx = (X0 + u + 0.5 - m_offsetX) / m_scaleX;
        colInline[u] = g.m_inlinePerX * wx + g.m_inlineOrigin;
        colCrossline[u] = g.m_crosslinePerX * wx + g.m_crosslineOrigin;
    }
    for (int v = 0; v < h; ++v) {
        const double wy = (Y0 + v + 0.5 - m_offsetY) / m_scaleY;
        rowInline[v] = g.m_inlinePerY * wy;
        rowCrossline[v] = g.m_crosslinePerY * wy;
    }
    const auto constant = [](const std::vector<double>& terms) {
        return std::all_of(terms.begin(), terms.end(), [&](double t) { return t == terms.front(); });
    };
    const auto inlineIndex = [&](int u, int v) -> int64_t {
        return int64_t(ModelGrid::truncate(colInline[u] + rowInline[v] + 0.5)) - g.m_inlineMin;
    };
    const auto crosslineIndex = [&](int u, int v) -> int64_t {
        return int64_t(ModelGrid::truncate(colCrossline[u] + rowCrossline[v] + 0.5)) - g.m_crosslineMin;
    };
    // Only pixels of the cells' rectangle show cells.
    const auto cellColumn = [&](int u) { return cellsShown && X0 + u >= x0 && X0 + u < x1; };
    const auto cellRow = [&](int v) { return cellsShown && Y0 + v >= y0 && Y0 + v < y1; };
    // An axis-aligned grid has its inline fixed by the column and its crossline by the row (or
    // the other way round): a bin is then a column term plus a row term, -1 where outside.
    const bool inlineByColumn = constant(rowInline) && constant(colCrossline);
    const bool inlineByRow = !inlineByColumn && constant(colInline) && constant(rowCrossline);
    binColours(inlineByColumn);
    const uint32_t* binColour = m_binColours.data();
    // The bin of a pixel is then colBin[u] + rowBin[v], into the colours as they are laid out;
    // -1 where the column or row shows no bin.
    std::vector<int32_t> colBin(w, -1);
    std::vector<int64_t> rowBin(h, -1);
    if (inlineByColumn || inlineByRow) {
        for (int u = 0; u < w; ++u) {
            if (!cellColumn(u))
                continue;
            if (inlineByColumn) {
                const int64_t i = inlineIndex(u, 0);
                colBin[u] = i >= 0 && i < ni ? int32_t(i) : -1;
            } else {
                const int64_t j = crosslineIndex(u, 0);
                colBin[u] = j >= 0 && j < nc ? int32_t(j) : -1;
            }
        }
        for (int v = 0; v < h; ++v) {
            if (!cellRow(v))
                continue;
            if (inlineByColumn) {
                const int64_t j = crosslineIndex(0, v);
                rowBin[v] = j >= 0 && j < nc ? j * ni : -1;
            } else {
                const int64_t i = inlineIndex(0, v);
                rowBin[v] = i >= 0 && i < ni ? i * nc : -1;
            }
        }
    }

    // The grid line runs in image coordinates, sorted as the rows meet them: vertical ones switch
    // their column on at their first row and off after their last.
    for (PixelRun& r : vertical)
        r.at -= X0, r.lo -= Y0, r.hi -= Y0;
    for (PixelRun& r : horizontal)
        r.at -= Y0, r.lo -= X0, r.hi -= X0;
    std::vector<PixelRun> ending = vertical;
    std::sort(vertical.begin(), vertical.end(), [](const PixelRun& a, const PixelRun& b) { return a.lo < b.lo; });
    std::sort(ending.begin(), ending.end(), [](const PixelRun& a, const PixelRun& b) { return a.hi < b.hi; });
    std::sort(horizontal.begin(), horizontal.end(), [](const PixelRun& a, const PixelRun& b) { return a.at < b.at; });
    std::vector<int> columnRuns(w, 0);
    std::vector<uint32_t> under(static_cast<size_t>(w), 0u); // what a row shows where it has no cell
    size_t starting = 0, ended = 0, across = 0;

    if (m_denseImage.width() != w || m_denseImage.height() != h ||
        m_denseImage.format() != QImage::Format_ARGB32_Premultiplied)
        m_denseImage = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    uchar* bits = m_denseImage.bits();
    const qsizetype stride = m_denseImage.bytesPerLine();
    // Each row whole at once: its cells, and where it has none what lies under them (the vertical
    // runs through the row and its horizontal runs) or nothing.
    std::vector<uint32_t> background(static_cast<size_t>(w), 0u);
    std::vector<uint32_t> wholeLine; // made when first needed
    for (int v = 0; v < h; ++v) {
        for (; starting < vertical.size() && vertical[starting].lo <= v; ++starting)
            if (columnRuns[vertical[starting].at]++ == 0)
                under[vertical[starting].at] = lineColour;
        for (; ended < ending.size() && ending[ended].hi < v; ++ended)
            if (--columnRuns[ending[ended].at] == 0)
                under[ending[ended].at] = 0;
        const uint32_t* below = under.data();
        if (across < horizontal.size() && horizontal[across].at == v) {
            const size_t first = across;
            bool whole = false; // a run across the whole row, as where the grid is wider than the plot
            for (; across < horizontal.size() && horizontal[across].at == v; ++across)
                whole = whole || (horizontal[across].lo == 0 && horizontal[across].hi == w - 1);
            if (whole) {
                if (wholeLine.empty())
                    wholeLine.assign(static_cast<size_t>(w), lineColour);
                below = wholeLine.data();
            } else {
                std::copy(under.begin(), under.end(), background.begin());
                for (size_t k = first; k < across; ++k)
                    std::fill(background.begin() + horizontal[k].lo, background.begin() + horizontal[k].hi + 1,
                              lineColour);
                below = background.data();
            }
        }
        auto* row = reinterpret_cast<uint32_t*>(bits + v * stride);
        if (inlineByColumn || inlineByRow) {
            const int64_t r = rowBin[v];
            if (r < 0) {
                std::copy(below, below + w, row);
            } else {
                const uint32_t* line = binColour + r;
                const int32_t* column = colBin.data();
                for (int u = 0; u < w; ++u) {
                    const uint32_t cell = column[u] >= 0 ? line[column[u]] : 0u;
                    row[u] = cell ? cell : below[u];
                }
            }
        } else {
            for (int u = 0; u < w; ++u) {
                uint32_t cell = 0;
                if (cellRow(v) && cellColumn(u)) {
                    const int64_t i = inlineIndex(u, v), j = crosslineIndex(u, v);
                    if (i >= 0 && i < ni && j >= 0 && j < nc)
                        cell = binColour[i * nc + j];
                }
                row[u] = cell ? cell : below[u];
            }
        }
    }
    painter.drawImage(X0, Y0, m_denseImage);
}

void PR_Grid3D::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                  std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_grid || !m_drawSelection || !viewport)
        return;
    const Grid3D& g = *m_grid;
    const Viewport2D& v = *viewport;
    const auto line = [&](double il1, double xl1, double il2, double xl2) {
        painter.drawLine(PR_Pixels::x(v, g.worldX(il1, xl1)), PR_Pixels::y(v, g.worldY(il1, xl1)),
                         PR_Pixels::x(v, g.worldX(il2, xl2)), PR_Pixels::y(v, g.worldY(il2, xl2)));
    };
    painter.setPen(m_pen);
    const int il = g.inlineAt(m_selectionX, m_selectionY);
    if (il >= g.m_inlineMin && il <= g.m_inlineMax)
        line(il, g.m_crosslineMin, il, g.m_crosslineMax);
    const int xl = g.crosslineAt(m_selectionX, m_selectionY);
    if (xl >= g.m_crosslineMin && xl <= g.m_crosslineMax)
        line(g.m_inlineMin, xl, g.m_inlineMax, xl);
}

} // namespace Velmora
