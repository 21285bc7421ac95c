#include "Graphics/PR_Array2D.h"

#include "Graphics/DensityRaster.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Velmora {

PR_Array2D::PR_Array2D(std::shared_ptr<Array_Float_2D> values, double x0, double y0, double dx, double dy)
    : m_x0(x0), m_y0(y0), m_dx(dx), m_dy(dy), m_values(std::move(values))
{
    if (m_values)
        m_values->m_rangeStale = true;
}

bool PR_Array2D::maskUsable() const
{
    return m_mask && m_values && m_mask->m_length1 == m_values->m_length1 && m_mask->m_length2 == m_values->m_length2;
}

void PR_Array2D::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!x || !y || !m_values)
        return;
    x->expand(m_x0 - m_dx);
    x->expand(m_values->m_length1 * m_dx + m_x0);
    y->expand(m_y0 - m_dy);
    y->expand(m_values->m_length2 * m_dy + m_y0);
}

void PR_Array2D::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (!values || !m_values)
        return;
    const auto add = [&](double v) {
        values->expand(v);
        if (m_symmetric)
            values->expand(-v);
    };
    if (maskUsable()) {
        for (int i = 0; i < m_values->m_length1; ++i)
            for (int j = 0; j < m_values->m_length2; ++j)
                if (m_mask->get(i, j))
                    add(m_values->m_data[i][j]);
        return;
    }
    add(m_values->min());
    add(m_values->max());
}

void PR_Array2D::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!viewport || !colors || !m_values)
        return;
    const Viewport2D& v = *viewport;
    const int w = int(std::fabs(v.m_ScaleX * m_dx)) + 1, h = int(std::fabs(v.m_ScaleY * m_dy)) + 1;
    const bool masked = maskUsable();
    bool opaqueColours = false;
    if (DensityRaster::usable(painter) && DensityRaster::tableUsable(*colors, &opaqueColours)) {
        // The same cells through a table of the colours' pixel values, into an image drawn once:
        // a block of columns at a time, so that the image is written by rows; the cell tops are
        // those of every column.
        const int n1 = m_values->m_length1, n2 = m_values->m_length2;
        DensityRaster raster(painter, m_raster, DensityRaster::Uncleared{});
        m_tops.resize(static_cast<size_t>(std::max(n2, 0)));
        m_lefts.resize(static_cast<size_t>(std::max(n1, 0)));
        for (int j = 0; j < n2; ++j)
            m_tops[size_t(j)] = PR_Pixels::y(v, m_y0 + j * m_dy) - h / 2;
        for (int i = 0; i < n1; ++i)
            m_lefts[size_t(i)] = PR_Pixels::x(v, m_x0 + i * m_dx) - w / 2;
        const auto keep = [&](int i) { return masked ? m_mask->m_data[i] : nullptr; };
        // Each pixel worked out once from the last cell over it; where the cells are out of order,
        // a block of columns at a time written by rows.
        const bool grid = raster.fillGrid(
            m_lefts.data(), n1, w, m_tops.data(), n2, h,
            [&](int i0, int count, uint32_t* out, size_t stride) {
                for (int c = 0; c < count; ++c)
                    colors->paintedColors(m_values->m_data[i0 + c], keep(i0 + c), n2, out + c, stride);
            },
            [&](int i, int k) { return colors->paintedColor(m_values->m_data[i][k], !masked || m_mask->m_data[i][k]); },
            m_gridScratch, !masked && opaqueColours);
        constexpr int Block = 16;
        m_pixels.resize(grid ? 0 : m_tops.size() * Block);
        for (int i0 = 0; !grid && i0 < n1 && n2 > 0; i0 += Block) {
            const int columns = std::min(Block, n1 - i0);
            for (int c = 0; c < columns; ++c)
                colors->paintedColors(m_values->m_data[i0 + c], keep(i0 + c), n2,
                                      m_pixels.data() + size_t(c) * size_t(n2));
            raster.fillColumns(m_lefts.data() + i0, w, m_tops.data(), h, m_pixels.data(), columns, n2);
        }
        raster.drawOn(painter);
        return;
    }
    for (int i = 0; i < m_values->m_length1; ++i) {
        const float* row = m_values->m_data[i];
        const int left = PR_Pixels::x(v, m_x0 + i * m_dx) - w / 2;
        for (int j = 0; j < m_values->m_length2; ++j) {
            if (masked && !m_mask->get(i, j))
                continue;
            bool drawn = false;
            const QBrush* brush = colors->brush(double(row[j]), &drawn);
            if (brush)
                painter.fillRect(left, PR_Pixels::y(v, m_y0 + j * m_dy) - h / 2, w, h, *brush);
        }
    }
}

} // namespace Velmora
