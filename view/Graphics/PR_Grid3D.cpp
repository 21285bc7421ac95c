#include "Graphics/PR_Grid3D.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Volumes/Grid3D.h"

#include <QPainter>
#include <QImage>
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
    const auto toInt = [](const QPointF& p) { return QPoint(int(p.x()), int(p.y())); };
    if (m_drawGridLines) {
        painter.setPen(PR_Pixels::pen(m_gridLineColor, 1));
        // Just under 1, so that rounding never drops the last line.
        const double step = 0.999999999;
        for (double il = g.m_inlineMin - 0.5; il <= g.m_inlineMax + 0.5; il += step)
            painter.drawLine(toInt(pixel(il, g.m_crosslineMin - 0.5)), toInt(pixel(il, g.m_crosslineMax + 0.5)));
        for (double xl = g.m_crosslineMin - 0.5; xl <= g.m_crosslineMax + 0.5; xl += step)
            painter.drawLine(toInt(pixel(g.m_inlineMin - 0.5, xl)), toInt(pixel(g.m_inlineMax + 0.5, xl)));
    }
    painter.setPen(Qt::NoPen);
    // A bin of under four pixels: the cells are sampled once per pixel into one image, so that a
    // dense grid costs its pixels rather than a path per bin.
    const double binPixels = std::abs(m_scaleX * m_scaleY *
                                      (g.m_xPerInline * g.m_yPerCrossline - g.m_xPerCrossline * g.m_yPerInline));
    if (binPixels < 4 && binPixels > 0) {
        renderDense(painter, *viewport, *colors, *array, mask.get());
        return;
    }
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

void PR_Grid3D::renderDense(QPainter& painter, const Viewport2D& viewport, Painter_ColorArray& colors,
                            const Array_Float_2D& array, const Array_Bool_2D* mask)
{
    const Grid3D& g = *m_grid;
    const int ni = array.m_length1;
    const int nc = array.m_length2;
    // The colour of every bin, taken once per bin as the path fill takes it (the colour table
    // counts each bin once); 0 where nothing is drawn.
    std::vector<QRgb> binColour(static_cast<size_t>(ni) * static_cast<size_t>(nc), 0);
    for (int i = 0; i < ni; ++i)
        for (int j = 0; j < nc; ++j) {
            if (!allowed(mask, i, j))
                continue;
            bool drawn = false;
            const QBrush* brush = colors.brush(double(array.m_data[i][j]), &drawn);
            if (brush)
                binColour[static_cast<size_t>(i) * nc + j] = brush->color().rgba() | 0xff000000u;
        }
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
    const int x1 = std::min(viewport.m_Width, static_cast<int>(std::ceil(right)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int y1 = std::min(viewport.m_Height, static_cast<int>(std::ceil(bottom)));
    if (x1 <= x0 || y1 <= y0)
        return;
    QImage image(x1 - x0, y1 - y0, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int py = y0; py < y1; ++py) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(py - y0));
        const double wy = (py + 0.5 - m_offsetY) / m_scaleY;
        for (int px = x0; px < x1; ++px) {
            const double wx = (px + 0.5 - m_offsetX) / m_scaleX;
            const int i = g.inlineAt(wx, wy) - g.m_inlineMin;
            const int j = g.crosslineAt(wx, wy) - g.m_crosslineMin;
            if (i >= 0 && i < ni && j >= 0 && j < nc)
                row[px - x0] = binColour[static_cast<size_t>(i) * nc + j];
        }
    }
    painter.drawImage(x0, y0, image);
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
