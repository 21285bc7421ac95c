/*
 * Turns sampled curves into separate line segments and draws them with one pen in the overlay.
 * Both add() forms append to m_lines, so curves accumulate, and no segment joins the end of one
 * curve to the start of the next.
 */
#include "Graphics/PR_LineCollection.h"

#include "Graphics/PR_Pixels.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Geometry/Line.h"

#include <QPainter>

namespace Velmora {

PR_LineCollection::PR_LineCollection() : m_pen(PR_Pixels::pen(QColor(0, 0, 0), 2)) {}

void PR_LineCollection::add(double dx, std::shared_ptr<Array_Float_1D> y)
{
    if (!y || y->length() < 2)
        return;
    double x = 0;
    // With dx = 4 and samples 1, 3, 2 this adds (0, 1) to (4, 3) and (4, 3) to (8, 2).
    for (uint64_t i = 0; i + 1 < y->length(); ++i) {
        m_lines.push_back(std::make_shared<Line>(x, y->get(i), x + dx, y->get(i + 1)));
        x += dx;
    }
}

void PR_LineCollection::add(std::shared_ptr<Array_Float_1D> x, std::shared_ptr<Array_Float_1D> y)
{
    // Arrays of unequal length add nothing; they are not cut to the shorter one.
    if (!x || !y || x->length() != y->length() || y->length() < 2)
        return;
    for (uint64_t i = 0; i + 1 < y->length(); ++i)
        m_lines.push_back(std::make_shared<Line>(x->get(i), y->get(i), x->get(i + 1), y->get(i + 1)));
}

void PR_LineCollection::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                          std::shared_ptr<Painter_ColorArray>, int)
{
    if (!viewport || !viewport->m_Valid)
        return;
    const Viewport2D& v = *viewport;
    painter.setPen(m_pen);
    for (const auto& l : m_lines)
        painter.drawLine(PR_Pixels::x(v, l->m_x1), PR_Pixels::y(v, l->m_y1), PR_Pixels::x(v, l->m_x2),
                         PR_Pixels::y(v, l->m_y2));
}

} // namespace Velmora
