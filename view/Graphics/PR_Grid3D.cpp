#include "Graphics/PR_Grid3D.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Volumes/Grid3D.h"

#include <QPainter>
#include <QPainterPath>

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
