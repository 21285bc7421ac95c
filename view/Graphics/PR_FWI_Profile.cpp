/*
 * Paints a wave-propagation grid in three passes, each over the one before: cells, elevation line,
 * then the model box. columnX() and rowZ() place all three, and they dereference the profile
 * unchecked, so ready() has to pass first. World bounds cover the whole grid with its buffer,
 * whereas the colour range comes from the values of the named array.
 */
#include "Graphics/PR_FWI_Profile.h"

#include "FWI/FWI_Profile.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/KeyNames.h"

#include <QPainter>

#include <algorithm>

namespace Velmora {

PR_FWI_Profile::PR_FWI_Profile() = default;

bool PR_FWI_Profile::ready() const
{
    return m_profile && m_profile->m_valid;
}

// With a buffer of 20 and size 10, column 0 lies at -200, column 20 at 0 and column 25 at 50.
double PR_FWI_Profile::columnX(int i) const
{
    return double(i - m_profile->m_buffer) * m_profile->m_size;
}

// Rows count downward from the top: with maximum z 300 and size 10, row 4 lies at 260.
double PR_FWI_Profile::rowZ(int j) const
{
    return double(m_profile->m_maximumZ) - double(j) * m_profile->m_size;
}

void PR_FWI_Profile::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!ready() || !x || !y)
        return;
    const double spacing = m_profile->m_size;
    const int buffer = m_profile->m_buffer;
    const int nx = m_profile->m_numNodesX_withbuffer;
    const int nz = m_profile->m_numNodesZ_withbuffer;
    // One cell of margin on every side.
    x->expand(-buffer * spacing - spacing);
    // The last column plus one cell: 140 columns, buffer 20 and spacing 10 give 1190 + 10 = 1200.
    x->expand(spacing + (nx - 1 - buffer) * spacing);
    const double maxZ = m_profile->m_maximumZ;
    const double minZ = maxZ - (nz - 1) * spacing;
    y->expand(maxZ + spacing);
    y->expand(minZ - spacing);
}

void PR_FWI_Profile::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (!ready() || !values)
        return;
    auto array = m_profile->array_f2d_get(m_arrayName);
    // Both the grid's count and the array's own size limit the loop, so an array smaller than the
    // grid is read only where it has values.
    const int nx = std::min(m_profile->m_numNodesX_withbuffer, array->m_length1);
    const int nz = std::min(m_profile->m_numNodesZ_withbuffer, array->m_length2);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < nz; ++j) {
            const double v = array->m_data[i][j];
            values->expand(v);
            // Mirroring each value keeps zero in the middle of what this array adds to the range.
            if (m_symmetric)
                values->expand(-v);
        }
}

void PR_FWI_Profile::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                    std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!ready() || !viewport || !viewport->m_Valid || !colors)
        return;
    const Viewport2D& v = *viewport;
    const double spacing = m_profile->m_size;
    const int width = int(v.m_ScaleX * spacing) + 1;
    // World z grows upward, so the y scale is negative and the minus sign makes the height
    // positive. Spacing 10 at scale -0.5 gives 1 + 5 = 6 pixels; the extra pixel closes gaps left
    // by rounding.
    const int height = 1 - int(spacing * v.m_ScaleY);
    auto array = m_profile->array_f2d_get(m_arrayName);
    const int nx = std::min(m_profile->m_numNodesX_withbuffer, array->m_length1);
    const int nz = std::min(m_profile->m_numNodesZ_withbuffer, array->m_length2);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < nx; ++i) {
        // Half a cell left of the node, and half a cell up for the top edge below, puts the node
        // at the cell's centre.
        const int left = PR_Pixels::x(v, columnX(i) - 0.5 * spacing);
        for (int j = 0; j < nz; ++j) {
            bool drawn = false;
            const QBrush* brush = colors->brush(double(array->m_data[i][j]), &drawn);
            if (drawn && brush)
                painter.fillRect(left, PR_Pixels::y(v, rowZ(j) + 0.5 * spacing), width, height, *brush);
        }
    }

    painter.setPen(QPen(QColor(0, 0, 0)));
    painter.setBrush(Qt::NoBrush);
    auto elevation = m_profile->array_f1d_get(FWI::Elevation);
    const int columns = m_profile->m_numNodesX_withbuffer;
    // Starts at 1 because each segment joins a column to the one before it; a grid of one column
    // draws no line. Buffer columns are included.
    for (int i = 1; i < columns; ++i)
        painter.drawLine(PR_Pixels::x(v, columnX(i - 1)), PR_Pixels::y(v, elevation->get(uint64_t(i - 1))),
                         PR_Pixels::x(v, columnX(i)), PR_Pixels::y(v, elevation->get(uint64_t(i))));

    // The sides run along the outer edges of the first and last model columns, hence half a cell
    // outward from each node.
    const int left = PR_Pixels::x(v, columnX(m_profile->m_modelIndex_minx) - 0.5 * spacing);
    const int right = PR_Pixels::x(v, columnX(m_profile->m_modelIndex_maxx) + 0.5 * spacing);
    const int top = PR_Pixels::y(v, rowZ(m_profile->m_modelIndex_minz) - 0.5 * spacing);
    const int bottom = PR_Pixels::y(v, rowZ(m_profile->m_modelIndex_maxz) + 0.5 * spacing);
    painter.drawLine(left, top, left, bottom);
    painter.drawLine(right, top, right, bottom);
    painter.drawLine(left, top, right, top);
    painter.drawLine(left, bottom, right, bottom);
}

} // namespace Velmora
