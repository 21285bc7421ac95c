/*
 * Paints the cells first, then the links between edge nodes, then the grid, so that the lines stay
 * visible over the colours. All three share one geometry: cell (c, r) is centred at x = c·h and
 * elevation BottomZ + r·h, and its edges lie half a cell away. The bounds methods and the paint
 * all begin with usable, and the colour range is grown from the same cell array that the paint
 * reads.
 */
#include "Graphics/PR_TomoCellProfile.h"

#include "Graphics/PR_ProfileTools.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_I32_2D.h"
#include "Shared/Base/Bounds.h"
#include "VNS/TomoCellProfile.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Velmora {

using namespace ProfileTools;

PR_TomoCellProfile::PR_TomoCellProfile()
    : m_penBlack(QBrush(Qt::black), 1)
    , m_penWhite(QBrush(Qt::white), 1)
    , m_font("Courier", 11)
{
}

// Guards the data_2d_get calls, whose result is used without a null check.
bool PR_TomoCellProfile::usable() const
{
    // "Velocity" is derived from "Slowness".
    return m_profile && m_profile->Data2D.count(m_attribute == "Velocity" ? "Slowness" : m_attribute) > 0;
}

void PR_TomoCellProfile::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!usable())
        return;
    // Leaves half a cell of margin beyond the outer cell edges in x: 5 cells of size 10 cover −5
    // to 45, and adding (5 + 1)·10 = 60 and −10 keeps both ends inside.
    const double h = m_profile->CellSize;
    x->expand(-h);
    x->expand((m_profile->CellCountX + 1) * h);
    y->expand(m_profile->TopZ + h);
    y->expand(m_profile->BottomZ - h);
}

void PR_TomoCellProfile::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (!usable())
        return;
    // Zero is log10(1), the lower limit of what the logarithmic paint draws.
    if (m_logScale)
        values->expand(0.0);
    auto cells = m_profile->data_2d_get(m_attribute);
    // Only cells the array holds: a column past its end would be reported on every repaint.
    for (int c = 0; c < std::min(m_profile->CellCountX, cells->m_length1); ++c)
        for (int r = 0; r < std::min(m_profile->CellCountZ, cells->m_length2); ++r)
            growColour(*values, cells->m_data[c][r], m_logScale);
}

void PR_TomoCellProfile::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                        std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!usable() || !viewport || !viewport->m_Valid || !colors)
        return;
    const Viewport2D& v = *viewport;
    TomoCellProfile& p = *m_profile;
    const double h = p.CellSize, bottom = p.BottomZ;
    const int C = p.CellCountX, R = p.CellCountZ, N = p.NodesPerEdge;
    auto cells = p.data_2d_get(m_attribute);
    // The extra pixel closes the gaps that rounding would leave between neighbouring columns: 12.7
    // pixels give 13.
    const int w = static_cast<int>(v.m_ScaleX * h) + 1;
    for (int c = 0; c < std::min(C, cells->m_length1); ++c)
        for (int r = 0; r < std::min(R, cells->m_length2); ++r) {
            double value = cells->m_data[c][r];
            if (m_logScale) {
                // Keeps zero and negative values away from log10; 100 becomes 2, while 1 or less
                // stays blank.
                if (value <= 1)
                    continue;
                value = std::log10(value);
            }
            bool drawn = false;
            // The rectangle grows downwards from its top left corner, so it starts at the cell's
            // upper edge, r + 0.5, not at its centre.
            if (QBrush* brush = colors->brush(value, &drawn))
                painter.fillRect(QRect(px(v, (c - 0.5) * h), py(v, bottom + (r + 0.5) * h), w, w), *brush);
        }
    if (w <= 16)
        return;
    // Nodes sit in the middle of N equal parts of an edge: h = 10 and N = 5 put them 1, 3, 5, 7
    // and 9 from its start. The index runs on across cells, so node 7 is the third of cell 1.
    const double step = h / N;
    auto horizontal = [&](int e, int i) { return QPoint(px(v, -h / 2 + (i + 0.5) * step), py(v, bottom - h / 2 + e * h)); };
    auto vertical = [&](int e, int k) { return QPoint(px(v, -h / 2 + e * h), py(v, bottom - h / 2 + (k + 0.5) * step)); };
    // kind tells which sort of edge the source node lies on, 0 horizontal and 1 vertical. Other
    // values draw no link.
    auto link = [&](const QPoint& from, int kind, int along, int edge) {
        if (kind == 0)
            painter.drawLine(from, horizontal(edge, along));
        else if (kind == 1)
            painter.drawLine(from, vertical(edge, along));
    };
    painter.setPen(QPen(QBrush(Qt::black), 1));
    // Starting at N leaves out the first column of cells. Only the type array's size is tested, so
    // the node and line arrays must be at least as large.
    for (int e = 0; e < R && e < p.FromTypeH->m_length1; ++e)
        for (int i = N; i < N * C && i < p.FromTypeH->m_length2; ++i)
            link(horizontal(e, i), p.FromTypeH->m_data[e][i], p.FromNodeH->m_data[e][i], p.FromLineH->m_data[e][i]);
    for (int e = 1; e <= C && e < p.FromTypeV->m_length1; ++e)
        for (int k = 0; k < N * R && k < p.FromTypeV->m_length2; ++k)
            link(vertical(e, k), p.FromTypeV->m_data[e][k], p.FromNodeV->m_data[e][k], p.FromLineV->m_data[e][k]);
    painter.setPen(QPen(QBrush(QColor(222, 222, 222)), 1));
    for (int c = 0; c <= C; ++c)
        painter.drawLine(px(v, (c - 0.5) * h), py(v, bottom - h / 2), px(v, (c - 0.5) * h), py(v, p.TopZ + h / 2));
    for (int r = 0; r <= R; ++r)
        painter.drawLine(px(v, -h / 2), py(v, bottom + (r - 0.5) * h), px(v, (C + 0.5) * h), py(v, bottom + (r - 0.5) * h));
}

} // namespace Velmora
